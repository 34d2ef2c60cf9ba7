#pragma once

#include "app/MessageBoxes.h"

#include <QList>
#include <QStringList>

/// While it lives, answers every message box of the program as a user pressing `answer` would
/// (OK where the box has no such button) and keeps what each box showed.
class MessageBoxRecorder {
public:
    explicit MessageBoxRecorder(QMessageBox::StandardButton answer = QMessageBox::Ok) {
        setMessageBoxResponder([this, answer](const MessageBoxRequest& r) {
            shown << r;
            return r.buttons.testFlag(answer) ? answer : QMessageBox::Ok;
        });
    }
    ~MessageBoxRecorder() { setMessageBoxResponder(nullptr); }
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    /// The texts of the boxes shown, in order.
    QStringList texts() const {
        QStringList out;
        for (const MessageBoxRequest& r : shown)
            out << r.text;
        return out;
    }

    QList<MessageBoxRequest> shown;
};
