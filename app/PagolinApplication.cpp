/*
 * Sets the application's name, version, desktop file name and icon when it is constructed. It also
 * wraps the delivery of every event, so an exception that escapes a handler is shown in the error
 * box instead of ending the program.
 */
#include "app/PagolinApplication.h"

#include "app/AppImages.h"
#include "app/MessageBoxes.h"
#include "book/Book.h"
#include "util/Error.h"
#include "viewer/EngineStart.h"

PagolinApplication::PagolinApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(Book::AppTitle);
    setApplicationDisplayName(Book::AppTitle);
    setApplicationVersion(QStringLiteral("1.0"));
    // Desktops find the window's entry and icon by this name.
    setDesktopFileName(QStringLiteral("org.pagolin.Pagolin"));
    setWindowIcon(applicationIcon());
    forgetStartupChoices();
}

bool PagolinApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const Error& e) {
        showErrorBox(e.message());
    } catch (const std::exception& e) {
        showErrorBox(QString::fromUtf8(e.what()));
    }
    // An event whose handler threw counts as not handled.
    return false;
}
