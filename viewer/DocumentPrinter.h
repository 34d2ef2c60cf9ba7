#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class HtmlView;
class QPrinter;

/// Prints the document shown in the book view without asking: to the default printer, with no
/// header or footer on the pages. Printing runs in the background; failures are not reported to
/// the user.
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
    void PrintDocument();

    /// True while a print runs.
    bool printing() const { return FPrinter != nullptr; }

    /// The default printer at print resolution, or null when the system has no printer.
    static std::unique_ptr<QPrinter> defaultPrinter();

signals:
    /// A print started by PrintDocument has ended.
    void finished(bool ok);

private:
    QPointer<HtmlView> FView;
    PrinterSource FPrinterSource;
    std::unique_ptr<QPrinter> FPrinter;
};
