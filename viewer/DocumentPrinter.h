#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class HtmlView;
class QPrinter;

/// How a print asked for began.
enum class PrintStart {
    Started,    ///< the pages go to the printer in the background
    NoDocument, ///< nothing is shown, or an earlier print still runs: nothing happens
    NoPrinter,  ///< the system has no printer set up
    Failed,     ///< the printer or the view refused the print
};

/// Prints the document shown in the book view without asking: to the default printer (else the
/// first one set up), with no header or footer on the pages. Printing runs in the background;
/// how it began is returned, so that the window can tell the user when there is no printer.
class DocumentPrinter : public QObject {
    Q_OBJECT
public:
    /// Gives the printer to print on, or null when there is none.
    using PrinterSource = std::function<std::unique_ptr<QPrinter>()>;

    explicit DocumentPrinter(HtmlView* view, QObject* parent = nullptr);
    ~DocumentPrinter() override;

    /// Replaces the default printer (used by tests to print to a file).
    void setPrinterSource(PrinterSource source);

    /// Prints the document shown. Does nothing without a document, without a printer, or while
    /// an earlier print is still running.
    PrintStart printDocument();

    /// True while a print runs.
    bool printing() const { return m_printer != nullptr; }

    /// The default printer at print resolution (the first printer set up when none is the
    /// default), or null when the system has no printer.
    static std::unique_ptr<QPrinter> defaultPrinter();

signals:
    /// A print started by printDocument has ended.
    void finished(bool ok);

private:
    QPointer<HtmlView> m_view;
    PrinterSource m_printerSource;
    std::unique_ptr<QPrinter> m_printer;
};
