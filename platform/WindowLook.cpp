// SPDX-License-Identifier: MIT
#include "WindowLook.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeDatabase>
#include <QWidget>

#include <array>
#include <cstdint>
#include <cstdlib>

#if VOSTREL_WITH_XCB
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif

QFont WindowFont() {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(11);
    return font;
}

NameOnlyIconProvider::NameOnlyIconProvider() {
    setOptions(DontUseCustomDirectoryIcons);
}

QIcon NameOnlyIconProvider::icon(const QFileInfo& info) const {
    if (info.isRoot()) {
        return icon(Drive);
    }
    return icon(info.isDir() ? Folder : File);
}

QString NameOnlyIconProvider::type(const QFileInfo& info) const {
    if (info.isRoot()) {
        return QFileDialog::tr("Drive");
    }
    if (info.isDir()) {
        return QFileDialog::tr("Folder");
    }
    if (!info.isFile() && info.exists()) {
        return QFileDialog::tr("Special file");
    }
    static const QMimeDatabase mimes;
    const QMimeType mime = mimes.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    if (!mime.isDefault()) {
        return mime.comment();
    }
    const QString suffix = info.suffix();
    return suffix.isEmpty() ? QFileDialog::tr("File") : QFileDialog::tr("%1 File").arg(suffix);
}

void PrepareFileDialog(QFileDialog* dialog) {
    // Lives as long as the program (dialogs keep a plain pointer to it) and is never destroyed:
    // its cached icons must not outlive the application object.
    static NameOnlyIconProvider* const provider = new NameOnlyIconProvider;
    dialog->setIconProvider(provider);
    dialog->setOption(QFileDialog::DontResolveSymlinks, true);
    dialog->setFont(WindowFont());
    // The completion list is a window of its own; it goes with the dialog.
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog] {
        for (QCompleter* completer : dialog->findChildren<QCompleter*>()) {
            if (QAbstractItemView* popup = completer->popup(); popup != nullptr) {
                popup->hide();
            }
        }
    });
    for (QCompleter* completer : dialog->findChildren<QCompleter*>()) {
        if (QAbstractItemView* popup = completer->popup(); popup != nullptr) {
            popup->setFont(WindowFont());
        }
    }
}

#if VOSTREL_WITH_XCB
namespace {

constexpr std::uint32_t kMwmHintsFunctions = 1;
constexpr std::uint32_t kMwmHintsDecorations = 2;
constexpr std::uint32_t kMwmFuncAll = 1;
constexpr std::uint32_t kMwmFuncResize = 2;
constexpr std::uint32_t kMwmFuncMaximize = 16;
constexpr std::uint32_t kMwmDecorAll = 1;
constexpr std::uint32_t kMwmDecorResizeHandles = 4;
constexpr std::uint32_t kMwmDecorMaximize = 64;

xcb_connection_t* Connection() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        return nullptr;
    }
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 == nullptr ? nullptr : x11->connection();
}

xcb_atom_t MotifAtom(xcb_connection_t* c) {
    static const char name[] = "_MOTIF_WM_HINTS";
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
    xcb_atom_t atom = XCB_ATOM_NONE;
    if (reply != nullptr) {
        atom = reply->atom;
    }
    std::free(reply);
    return atom;
}

// The five 32-bit values of the property: flags, functions, decorations, input mode, status.
bool ReadHints(xcb_connection_t* c, xcb_window_t w, xcb_atom_t atom,
               std::array<std::uint32_t, 5>& values) {
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, atom, atom, 0, 5), nullptr);
    bool ok = false;
    if (reply != nullptr && reply->format == 32 && xcb_get_property_value_length(reply) >= 20) {
        const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        for (std::size_t i = 0; i < values.size(); ++i) {
            values[i] = data[i];
        }
        ok = true;
    }
    std::free(reply);
    return ok;
}

} // namespace

void AdvertiseFixedSize(QWidget* window) {
    xcb_connection_t* c = Connection();
    if (c == nullptr || window == nullptr || window->minimumSize() != window->maximumSize()) {
        return;
    }
    const auto w = static_cast<xcb_window_t>(window->winId());
    const xcb_atom_t atom = MotifAtom(c);
    if (atom == XCB_ATOM_NONE) {
        return;
    }
    std::array<std::uint32_t, 5> values{};
    if (!ReadHints(c, w, atom, values)) {
        return;
    }
    if ((values[0] & kMwmHintsFunctions) != 0) {
        // "All" lists what is taken away; spell out what is left instead.
        if ((values[1] & kMwmFuncAll) != 0) {
            values[1] = 0x3Eu & ~values[1];
        }
        values[1] &= ~(kMwmFuncResize | kMwmFuncMaximize);
    }
    if ((values[0] & kMwmHintsDecorations) != 0) {
        if ((values[2] & kMwmDecorAll) != 0) {
            values[2] = 0x7Eu & ~values[2];
        }
        values[2] &= ~(kMwmDecorResizeHandles | kMwmDecorMaximize);
    }
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom, atom, 32, 5, values.data());
    xcb_flush(c);
}

bool ReadMotifHints(QWidget* window, MotifHints& hints) {
    xcb_connection_t* c = Connection();
    if (c == nullptr || window == nullptr || window->windowHandle() == nullptr) {
        return false;
    }
    const xcb_atom_t atom = MotifAtom(c);
    std::array<std::uint32_t, 5> values{};
    if (atom == XCB_ATOM_NONE ||
        !ReadHints(c, static_cast<xcb_window_t>(window->winId()), atom, values)) {
        return false;
    }
    hints = {values[0], values[1], values[2]};
    return true;
}

#else

void AdvertiseFixedSize(QWidget* /*window*/) {}

bool ReadMotifHints(QWidget* /*window*/, MotifHints& /*hints*/) {
    return false;
}

#endif
