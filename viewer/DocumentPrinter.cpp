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
    : QObject(parent), FView(view), FPrinterSource(&DocumentPrinter::defaultPrinter) {
    connect(view, &HtmlView::printFinished, this, [this](bool ok) {
        if (!FPrinter)
            return;
        FPrinter.reset();
        emit finished(ok);
    });
}

DocumentPrinter::~DocumentPrinter() {
    // The engine draws the pages on the printer from a thread of its own and gives no way to
    // stop it; while it runs, the printer must outlive this object (it is freed with the process).
    if (FPrinter)
        (void)FPrinter.release();
}

void DocumentPrinter::setPrinterSource(PrinterSource source) {
    FPrinterSource = std::move(source);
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

PrintStart DocumentPrinter::PrintDocument() {
    if (FPrinter || !FView || !FView->HasDocument())
        return PrintStart::NoDocument;
    try {
        std::unique_ptr<QPrinter> printer = FPrinterSource ? FPrinterSource() : nullptr;
        if (!printer)
            return PrintStart::NoPrinter;
        if (!printer->isValid())
            return PrintStart::Failed;
        // The view keeps the printer until it reports the end of the print.
        QPrinter* target = printer.get();
        FPrinter = std::move(printer);
        if (!FView->print(target)) {
            FPrinter.reset();
            return PrintStart::Failed;
        }
        return PrintStart::Started;
    } catch (const std::exception&) {
        // A failure leaves the document as it is.
        FPrinter.reset();
        return PrintStart::Failed;
    }
}
