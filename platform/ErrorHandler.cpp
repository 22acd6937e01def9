// SPDX-License-Identifier: MIT
#include "ErrorHandler.h"

#include <QApplication>
#include <QMessageBox>

#include "Errors.h"
#include "WindowLook.h"

namespace {

ErrorBox::Recorder& RecorderSlot() {
    static ErrorBox::Recorder recorder;
    return recorder;
}

bool boxOpen = false;

} // namespace

void ErrorBox::SetRecorder(Recorder recorder) {
    RecorderSlot() = std::move(recorder);
}

QString ErrorBox::Caption() {
    QString title;
    if (QCoreApplication::instance() != nullptr) {
        title = QGuiApplication::applicationDisplayName();
    }
    return title.isEmpty() ? QStringLiteral("Vostrel") : title;
}

QString ErrorBox::BoxText(const QString& message) {
    return QString::fromStdString(vostrel::ErrorBoxText(message.toStdString()));
}

bool ErrorBox::IsOpen() {
    return boxOpen;
}

void ErrorBox::Show(const QString& message) {
    if (boxOpen) {
        return;
    }
    boxOpen = true;
    struct Close {
        ~Close() { boxOpen = false; }
    } close;
    const QString caption = Caption();
    const QString text = BoxText(message);
    // A copy, so that a recorder may replace itself while it runs.
    if (const Recorder recorder = RecorderSlot()) {
        recorder(caption, text);
        return;
    }
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setFont(WindowFont());
    box.exec();
}

void ShowException(const std::exception& error) {
    ErrorBox::Show(QString::fromUtf8(error.what()));
}

bool RunHandler(const std::function<void()>& handler) noexcept {
    // Showing the box can itself fail (out of memory, a throwing recorder); the error must still
    // not leave the handler, because Qt's event loop cannot carry exceptions.
    try {
        try {
            handler();
            return true;
        } catch (const std::exception& e) {
            ShowException(e);
        } catch (...) {
            ErrorBox::Show(QStringLiteral("Unknown error"));
        }
    } catch (...) {
    }
    return false;
}
