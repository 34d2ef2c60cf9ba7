#include "viewer/DocumentPrinter.h"

#include "viewer/HtmlView.h"

#include <QPrinter>
#include <QPrinterInfo>

namespace {

// The engine renders the pages as images at the printer's resolution; this keeps text sharp
// without the memory a 1200 dpi page image would take.
constexpr int PrintResolution = 300;

} // namespace

DocumentPrinter::DocumentPrinter(HtmlView* view, QObject* parent)
    : QObject(parent), m_view(view), m_printerSource(&DocumentPrinter::defaultPrinter) {
    connect(view, &HtmlView::printFinished, this, [this](bool ok) {
        if (!m_printer)
            return;
        m_printer.reset();
        emit finished(ok);
    });
}

DocumentPrinter::~DocumentPrinter() {
    // The engine draws the pages on the printer from a thread of its own and gives no way to
    // stop it; while it runs, the printer must outlive this object (it is freed with the process).
    if (m_printer)
        (void)m_printer.release();
}

void DocumentPrinter::setPrinterSource(PrinterSource source) {
    m_printerSource = std::move(source);
}

std::unique_ptr<QPrinter> DocumentPrinter::defaultPrinter() {
    QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) {
        const QList<QPrinterInfo> all = QPrinterInfo::availablePrinters();
        if (all.isEmpty())
            return nullptr;
        info = all.first();
    }
    auto printer = std::make_unique<QPrinter>(info, QPrinter::ScreenResolution);
    printer->setResolution(PrintResolution);
    return printer;
}

PrintStart DocumentPrinter::printDocument() {
    if (m_printer || !m_view || !m_view->hasDocument())
        return PrintStart::NoDocument;
    try {
        std::unique_ptr<QPrinter> printer = m_printerSource ? m_printerSource() : nullptr;
        if (!printer)
            return PrintStart::NoPrinter;
        if (!printer->isValid())
            return PrintStart::Failed;
        // The view keeps the printer until it reports the end of the print.
        QPrinter* target = printer.get();
        m_printer = std::move(printer);
        if (!m_view->print(target)) {
            m_printer.reset();
            return PrintStart::Failed;
        }
        return PrintStart::Started;
    } catch (const std::exception&) {
        // A failure leaves the document as it is.
        m_printer.reset();
        return PrintStart::Failed;
    }
}
