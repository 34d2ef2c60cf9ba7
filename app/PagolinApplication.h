#pragma once

#include <QApplication>

/// The application object: an error that leaves a command or an event handler is shown in the
/// error box and the program goes on.
class PagolinApplication : public QApplication {
public:
    PagolinApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
