// SPDX-License-Identifier: MIT
// The environment Qt needs for the pictures; each picture is drawn in a file of its own.
#include "Plot.h"

#include <QtGui/QGuiApplication>

#include <cstdio>

namespace vostrel::sim {

namespace {
// Qt's notes about the environment (no runtime directory and the like) are no concern of a
// command-line run; only its real errors reach stderr.
void QuietMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg) {
        std::fprintf(stderr, "vostrel-sim: %s\n", message.toLocal8Bit().constData());
    }
}
} // namespace

bool PlotsAvailable() {
    return true;
}

PlotEnvironment::PlotEnvironment() {
    qInstallMessageHandler(QuietMessages);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    if (QGuiApplication::instance() == nullptr) {
        app_ = std::make_shared<QGuiApplication>(argc_, argv_);
    }
}

PlotEnvironment::~PlotEnvironment() = default;

} // namespace vostrel::sim
