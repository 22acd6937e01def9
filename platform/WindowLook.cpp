// SPDX-License-Identifier: MIT
#include "WindowLook.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCompleter>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeDatabase>
#include <QMouseEvent>
#include <QPointer>
#include <QSplitter>
#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>

#if VOSTREL_WITH_XCB
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif

// Gives file dialogs a common font and behaviour, and edits the Motif window hints under X11.
// PrepareFileDialog sets the icon provider and font, then attaches one event filter to each
// completion popup and one to the dialog; the latter calls FitSidebar whenever the dialog is
// shown. The filters are owned through their QObject parents, so nothing deletes them by hand. The
// hint functions share Connection, MotifAtom and ReadHints and give up as soon as one of these
// yields nothing; builds without XCB get stubs.
QFont WindowFont() {
    QFont font(QStringLiteral("Liberation Sans"));
    // Pixels, not points, so the text size does not follow the screen's logical DPI.
    font.setPixelSize(11);
    return font;
}

NameOnlyIconProvider::NameOnlyIconProvider() {
    setOptions(DontUseCustomDirectoryIcons);
}

QIcon NameOnlyIconProvider::icon(const QFileInfo& info) const {
    // The root is also a directory, so it has to be tested before isDir().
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
    // Devices, FIFOs and sockets exist without being regular files. A path that does not exist
    // falls through and is typed by its name.
    if (!info.isFile() && info.exists()) {
        return QFileDialog::tr("Special file");
    }
    static const QMimeDatabase mimes;
    // MatchExtension looks at the name only. An unknown extension yields the default type, so
    // "data.qqq" ends up as "qqq File" and a name without a suffix as "File".
    const QMimeType mime = mimes.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    if (!mime.isDefault()) {
        return mime.comment();
    }
    const QString suffix = info.suffix();
    return suffix.isEmpty() ? QFileDialog::tr("File") : QFileDialog::tr("%1 File").arg(suffix);
}

namespace {

// A press outside the completion list closes the list and, on a button of the dialog, clicks
// that button too: one click on Cancel cancels, list or no list.
class PressThroughCompletionList : public QObject {
  public:
    // The popup is the parent, so popup_ stays valid for the filter's whole life. The dialog has
    // no such tie, hence the QPointer.
    PressThroughCompletionList(QWidget* popup, QFileDialog* dialog)
        : QObject(popup), popup_(popup), dialog_(dialog) {
        // The press is handled here; the platform must not deliver it a second time.
        popup->setAttribute(Qt::WA_NoMouseReplay, true);
        // Qt runs the newest filter first, so this one sees a press before the filters already on
        // the popup.
        popup->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != popup_ || event->type() != QEvent::MouseButtonPress) {
            return false;
        }
        const auto* press = static_cast<QMouseEvent*>(event);
        const QPoint global = press->globalPosition().toPoint();
        // An open popup also receives presses made outside it. With the list at (100, 200) and 80
        // pixels high, a press at (120, 300) maps to (20, 100), below its last row of pixels, and
        // counts as outside.
        if (popup_->rect().contains(popup_->mapFromGlobal(global))) {
            return false;
        }
        // Hidden before the click, because the click may run a handler that closes the dialog.
        popup_->hide();
        if (press->button() == Qt::LeftButton && dialog_ != nullptr) {
            QWidget* under = dialog_->childAt(dialog_->mapFromGlobal(global));
            auto* button = qobject_cast<QAbstractButton*>(under);
            // childAt() returns the innermost widget, which may sit inside a button, so its direct
            // parent is tried as well.
            if (button == nullptr && under != nullptr) {
                button = qobject_cast<QAbstractButton*>(under->parentWidget());
            }
            if (button != nullptr && button->isEnabled() && button->isVisible()) {
                button->click();
            }
        }
        // An outside press is consumed even when it hit no button, so it does nothing beyond
        // closing the list.
        return true;
    }

  private:
    QWidget* popup_;
    QPointer<QFileDialog> dialog_;
};

// Widens the side bar of places to its longest name whenever the dialog is shown.
class WholeSidebarNames : public QObject {
  public:
    explicit WholeSidebarNames(QFileDialog* dialog) : QObject(dialog), dialog_(dialog) {
        dialog->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == dialog_ && event->type() == QEvent::Show) {
            // Measured again at each show, as the places may have changed since the last one. The
            // event itself is passed on.
            FitSidebar(dialog_);
        }
        return false;
    }

  private:
    QFileDialog* dialog_;
};

} // namespace

int FitSidebar(QFileDialog* dialog) {
    // Relies on the object name that Qt's own dialog gives its side bar; a dialog without such a
    // child is left alone.
    auto* sidebar = dialog->findChild<QAbstractItemView*>(QStringLiteral("sidebar"));
    if (sidebar == nullptr || sidebar->model() == nullptr) {
        return 0;
    }
    const QFontMetrics fm(sidebar->font());
    int widest = 0;
    const QAbstractItemModel* model = sidebar->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QString name = model->index(row, 0).data(Qt::DisplayRole).toString();
        widest = std::max(widest, fm.horizontalAdvance(name));
    }
    // A view without an explicit icon size reports an invalid one; the font height stands in for
    // it.
    const int icon = sidebar->iconSize().isValid() ? sidebar->iconSize().width() : fm.height();
    // Icon, the gaps of the item, the frame and a scroll bar's room.
    const int width = widest + icon + 4 * fm.averageCharWidth() + 2 * sidebar->frameWidth() +
                      sidebar->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // Also keeps the user from dragging the splitter narrower than the names.
    sidebar->setMinimumWidth(width);
    if (auto* splitter = qobject_cast<QSplitter*>(sidebar->parentWidget())) {
        QList<int> sizes = splitter->sizes();
        const int at = splitter->indexOf(sidebar);
        // The extra width is taken from the pane to the right, so a side bar in the last place is
        // not resized here.
        if (at >= 0 && at + 1 < sizes.size() && sizes[at] < width) {
            // The total stays the same: with 90 and 400 pixels and a needed width of 130, the
            // panes become 130 and 360. The neighbour is never given a negative size.
            sizes[at + 1] = std::max(0, sizes[at + 1] - (width - sizes[at]));
            sizes[at] = width;
            splitter->setSizes(sizes);
        }
    }
    return width;
}

// Call it once per dialog, since each call adds another set of filters and another connection to
// finished().
void PrepareFileDialog(QFileDialog* dialog) {
    // Lives as long as the program (dialogs keep a plain pointer to it) and is never destroyed:
    // its cached icons must not outlive the application object.
    static NameOnlyIconProvider* const provider = new NameOnlyIconProvider;
    dialog->setIconProvider(provider);
    dialog->setOption(QFileDialog::DontResolveSymlinks, true);
    dialog->setFont(WindowFont());
    // The completion list is a window of its own; it goes with the dialog.
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog] {
        // Searched anew at closing time, so completers created after the setup are covered too.
        for (QCompleter* completer : dialog->findChildren<QCompleter*>()) {
            if (QAbstractItemView* popup = completer->popup(); popup != nullptr) {
                popup->hide();
            }
        }
    });
    for (QCompleter* completer : dialog->findChildren<QCompleter*>()) {
        // popup() is null for a completer that completes inline.
        if (QAbstractItemView* popup = completer->popup(); popup != nullptr) {
            // A separate window does not inherit the dialog's font, so it is set here explicitly.
            popup->setFont(WindowFont());
            new PressThroughCompletionList(popup, dialog);
        }
    }
    new WholeSidebarNames(dialog);
}

#if VOSTREL_WITH_XCB
namespace {

// In the Motif hints, the two kMwmHints bits in flags tell which of the functions and decorations
// fields are valid. The "All" bit inverts its field: the other bits then name what is excluded.
constexpr std::uint32_t kMwmHintsFunctions = 1;
constexpr std::uint32_t kMwmHintsDecorations = 2;
constexpr std::uint32_t kMwmFuncAll = 1;
constexpr std::uint32_t kMwmFuncResize = 2;
constexpr std::uint32_t kMwmFuncMaximize = 16;
constexpr std::uint32_t kMwmDecorAll = 1;
constexpr std::uint32_t kMwmDecorResizeHandles = 4;
constexpr std::uint32_t kMwmDecorMaximize = 64;

// The connection belongs to Qt and must not be closed. Null means that the program is not running
// on the xcb platform.
xcb_connection_t* Connection() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        return nullptr;
    }
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 == nullptr ? nullptr : x11->connection();
}

xcb_atom_t MotifAtom(xcb_connection_t* c) {
    static const char name[] = "_MOTIF_WM_HINTS";
    // Waits for the server's answer. The 0 has the atom created if it does not exist yet, and the
    // length leaves out the terminating zero.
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
    // The request asks for five 32-bit units, 20 bytes. A missing property, one of another type or
    // a shorter one fails this test and leaves values untouched.
    if (reply != nullptr && reply->format == 32 && xcb_get_property_value_length(reply) >= 20) {
        const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        for (std::size_t i = 0; i < values.size(); ++i) {
            // Copied out because data points into the reply, which is freed below.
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
    // Equal minimum and maximum sizes are what counts as a fixed size here.
    if (c == nullptr || window == nullptr || window->minimumSize() != window->maximumSize()) {
        return;
    }
    const auto w = static_cast<xcb_window_t>(window->winId());
    const xcb_atom_t atom = MotifAtom(c);
    if (atom == XCB_ATOM_NONE) {
        return;
    }
    std::array<std::uint32_t, 5> values{};
    // Only hints already on the window are edited; none are created.
    if (!ReadHints(c, w, atom, values)) {
        return;
    }
    if ((values[0] & kMwmHintsFunctions) != 0) {
        // "All" lists what is taken away; spell out what is left instead.
        if ((values[1] & kMwmFuncAll) != 0) {
            // For example, 0x05 (all except bit 4) becomes 0x3A, and clearing resize and maximize
            // below leaves 0x28. Without this step, clearing those bits would permit the functions
            // instead of removing them.
            values[1] = 0x3Eu & ~values[1];
        }
        values[1] &= ~(kMwmFuncResize | kMwmFuncMaximize);
    }
    if ((values[0] & kMwmHintsDecorations) != 0) {
        if ((values[2] & kMwmDecorAll) != 0) {
            // The same inversion over the decoration bits: a plain 1 becomes 0x7E, then 0x3A after
            // the line below.
            values[2] = 0x7Eu & ~values[2];
        }
        values[2] &= ~(kMwmDecorResizeHandles | kMwmDecorMaximize);
    }
    // All five values are replaced together, so input mode and status go back as they were read.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom, atom, 32, 5, values.data());
    // XCB buffers requests; this sends the change now.
    xcb_flush(c);
}

bool ReadMotifHints(QWidget* window, MotifHints& hints) {
    xcb_connection_t* c = Connection();
    // winId() would create a native window if there were none, so a mere read stops here first.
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

// Same signatures as above, so callers need no platform checks.
void AdvertiseFixedSize(QWidget* /*window*/) {}

bool ReadMotifHints(QWidget* /*window*/, MotifHints& /*hints*/) {
    return false;
}

#endif
