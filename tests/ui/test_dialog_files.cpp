// SPDX-License-Identifier: MIT
// The statistics window's file dialogs: the windows' font, file types from names alone (no file
// is opened to show a folder, so a FIFO or a file under /proc cannot block the window), and no
// completion list left behind.
#include "Unit2.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIcon>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <set>
#include <string>

#include "Engine.h"
#include "WindowLook.h"

namespace {

// Counts the turns of the event loop while it lives.
struct LoopTurns {
    int turns = 0;
    QTimer timer;
    LoopTurns() {
        QObject::connect(&timer, &QTimer::timeout, [this] { ++turns; });
        // A zero interval makes the timer fire on each pass of the event loop, so a count that
        // keeps rising shows that the loop is not blocked.
        timer.start(0);
    }
};

// The names of the files (not folders) in dir that anyone opened while it watched.
class OpenWatch {
  public:
    explicit OpenWatch(const QString& dir) {
        // Without IN_NONBLOCK the read in OpenedFiles would wait for another event once the queue
        // is empty, and its loop would never end.
        fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ >= 0) {
            // A watch on a folder also reports events on the files directly inside it, with their
            // names, but not on those in its subfolders.
            inotify_add_watch(fd_, QFile::encodeName(dir).constData(), IN_OPEN | IN_ACCESS);
        }
    }
    ~OpenWatch() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    // A copy would share the descriptor and close it a second time.
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;
    bool Watching() const { return fd_ >= 0; }
    // Drains the queue of events gathered so far, so a second call reports only what happened
    // since the first. The set folds repeated events on one file into one name.
    std::set<std::string> OpenedFiles() {
        std::set<std::string> names;
        // The records are read in place through an inotify_event pointer, so the buffer needs that
        // type's alignment.
        alignas(inotify_event) std::array<char, 8192> buffer{};
        for (;;) {
            const ssize_t n = read(fd_, buffer.data(), buffer.size());
            // An empty queue makes the non-blocking read return -1, which is the normal way out.
            if (n <= 0) {
                break;
            }
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer.data() + at);
                // Events on the watched folder itself carry no name, and those on folders have
                // IN_ISDIR set; both are passed over.
                if ((e->mask & IN_ISDIR) == 0 && e->len > 0) {
                    names.insert(e->name);
                }
                // Records vary in length: len counts the name with its padding. A 16-byte header
                // with a len of 16 puts the next record 32 bytes on.
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        }
        return names;
    }

  private:
    int fd_ = -1;
};

// Finds the box by the object name that Qt's own widget dialog gives it; the result is null when
// the dialog has no such child, so callers check it.
QLineEdit* NameBox(QFileDialog* dialog) {
    return dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

// Every cell of every row under the folder, as the dialog's views would ask for them.
int AskForEveryCell(QFileSystemModel* model, const QString& folder) {
    const QModelIndex parent = model->index(folder);
    int cells = 0;
    // rowCount covers the rows loaded so far, and the model fills a folder in the background, so
    // callers wait for rows before they call this.
    for (int row = 0; row < model->rowCount(parent); ++row) {
        for (int col = 0; col < model->columnCount(parent); ++col) {
            const QModelIndex i = model->index(row, col, parent);
            model->data(i, Qt::DisplayRole);
            // The icon is asked for as well as the text, since choosing an icon is a step at which
            // a file's contents might be looked at.
            model->data(i, Qt::DecorationRole);
            ++cells;
        }
    }
    return cells;
}

class StatsDialogs : public ::testing::Test {
  protected:
    // Declared before the form, which is constructed with it: the engine must exist first and be
    // destroyed last.
    vostrel::Engine engine;
    TForm2 form{engine};
};

TEST_F(StatsDialogs, DialogsAndTheErrorBoxTakeTheWindowsFont) {
    const QFont font = WindowFont();
    EXPECT_EQ(form.font().family(), font.family());
    for (QFileDialog* dialog : {form.OpenDialog1, form.SaveDialog1}) {
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->font().family(), font.family());
        EXPECT_EQ(dialog->font().pixelSize(), 11);
        ASSERT_NE(NameBox(dialog), nullptr);
        EXPECT_EQ(NameBox(dialog)->font().pixelSize(), 11);
        QCompleter* completer = NameBox(dialog)->completer();
        ASSERT_NE(completer, nullptr);
        // The completion list is a popup window of its own, so its font is checked apart from that
        // of the name box.
        EXPECT_EQ(completer->popup()->font().pixelSize(), 11);
    }
}

TEST_F(StatsDialogs, NoFileIsOpenedToShowAFolderHoldingAFifo) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fifo = dir.filePath(QStringLiteral("pipe"));
    // Opening a FIFO for reading waits until a writer comes, and none does here, so a dialog that
    // opened it would hang.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // One name has no extension and the other has one, so both kinds of name are put to the
    // dialog.
    for (const char* name : {"notes", "counts.rdat"}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("0\r\n1\r\n");
    }
    // The watch starts after the files are written; otherwise the test's own opens would be
    // reported at the end.
    OpenWatch watch(dir.path());
    ASSERT_TRUE(watch.Watching());
    LoopTurns loop;

    for (QFileDialog* dialog : {form.OpenDialog1, form.SaveDialog1}) {
        dialog->setDirectory(dir.path());
        // Unlike exec, open returns at once, so the test can go on to drive the dialog itself.
        dialog->open();
        // Every file, chosen as the user would.
        auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        ASSERT_NE(types, nullptr);
        types->setFocus();
        // One step down has to reach the last filter, which the next assertion confirms before
        // anything relies on its being chosen.
        QTest::keyClick(types, Qt::Key_Down);
        ASSERT_EQ(dialog->selectedNameFilter(), dialog->nameFilters().back());
        auto* model = dialog->findChild<QFileSystemModel*>();
        ASSERT_NE(model, nullptr);
        // The FIFO is not listed (the dialog shows no system files), the two files are.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return model->rowCount(model->index(dir.path())) == 2; }));
        // Two rows are expected: with four columns, for example, that makes 8 cells. A smaller
        // count would mean that some were never asked for.
        EXPECT_EQ(AskForEveryCell(model, dir.path()), 2 * model->columnCount());
        // Typed, its name is looked up all the same.
        QLineEdit* edit = NameBox(dialog);
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        QTest::keyClicks(edit, dir.path() + QStringLiteral("/p"));
        QTest::keyClicks(edit, QStringLiteral("ipe"));
        // More than ten further turns give the work started by the typing time to run, and fail
        // the test if that work blocks the loop.
        const int before = loop.turns;
        EXPECT_TRUE(QTest::qWaitFor([&] { return loop.turns > before + 10; }));
        ASSERT_NE(dialog->iconProvider(), nullptr);
        EXPECT_EQ(dialog->iconProvider()->type(QFileInfo(fifo)), QFileDialog::tr("Special file"));
        EXPECT_EQ(dialog->iconProvider()->type(QFileInfo(dir.filePath(QStringLiteral("notes")))),
                  QFileDialog::tr("File"));
        dialog->reject();
    }
    // Events stay queued until they are read, so this one check covers what both dialogs did.
    EXPECT_EQ(watch.OpenedFiles(), std::set<std::string>{});
}

TEST_F(StatsDialogs, FoldersUnderProcAreListedWithoutReadingTheirFiles) {
    LoopTurns loop;
    QFileDialog* dialog = form.OpenDialog1;
    dialog->open();
    auto* model = dialog->findChild<QFileSystemModel*>();
    ASSERT_NE(model, nullptr);
    QLineEdit* edit = NameBox(dialog);
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    // Files under /proc read as empty regular files; some of them block a reader for good.
    QTest::keyClicks(edit, QStringLiteral("/proc/"));
    // The number of entries under /proc varies from moment to moment, so any row will do here,
    // where the test above can ask for an exact count.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->rowCount(model->index("/proc")) > 0; }));
    EXPECT_GT(AskForEveryCell(model, QStringLiteral("/proc")), 0);
    // The box now holds the start of /proc/kmsg, a file whose reader waits for new kernel
    // messages; the turns counted below show that nothing got stuck on it.
    QTest::keyClicks(edit, QStringLiteral("kms"));
    const int before = loop.turns;
    EXPECT_TRUE(QTest::qWaitFor([&] { return loop.turns > before + 10; }));
    dialog->reject();
}

// Two names that begin alike, so that typing their start opens a dialog's completion list.
void MakeNamesAlike(const QTemporaryDir& dir) {
    for (const char* name : {"alpha.rdat", "alpine.rdat"}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        // A failed assertion returns from this helper alone, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
}

// Opens the dialog and types the start of those names into its emptied name box, until the
// completion list shows; the name box, or null after a failure.
QLineEdit* TypeUntilCompletionShows(QFileDialog* dialog, const QString& folder) {
    dialog->open();
    QLineEdit* edit = NameBox(dialog);
    if (!QTest::qWaitForWindowExposed(dialog) || edit == nullptr) {
        // The ASSERT macros need a function that returns void, so a failure is recorded by hand
        // here and null tells the caller to stop.
        ADD_FAILURE() << "the dialog or its name box is not shown";
        return nullptr;
    }
    edit->setFocus();
    edit->clear();
    // Key events are sent because setText does not start a completion; a QLineEdit completes on
    // the user's edits.
    QTest::keyClicks(edit, folder + QStringLiteral("/al"));
    // The folder's names are loaded in the background, so the list may appear well after the last
    // key.
    if (!QTest::qWaitFor([&] { return edit->completer()->popup()->isVisible(); })) {
        ADD_FAILURE() << "no completion list";
        return nullptr;
    }
    return edit;
}

TEST_F(StatsDialogs, TheCompletionListGoesWithTheDialog) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_NO_FATAL_FAILURE(MakeNamesAlike(dir));
    form.show();
    for (QFileDialog* dialog : {form.OpenDialog1, form.SaveDialog1}) {
        QLineEdit* edit = TypeUntilCompletionShows(dialog, dir.path());
        ASSERT_NE(edit, nullptr);
        QAbstractItemView* popup = edit->completer()->popup();
        // QFileDialog makes done protected, while QDialog has it public and virtual: the call
        // through the base still reaches the dialog's override. Calling done directly also skips
        // accept, which would first judge the half-typed name.
        static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_FALSE(popup->isVisible());
    }
}

// Null when the dialog has no button box or the box has no Cancel button.
QAbstractButton* CancelButton(QFileDialog* dialog) {
    auto* box = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    return box == nullptr ? nullptr : box->button(QDialogButtonBox::Cancel);
}

TEST_F(StatsDialogs, OneClickOnCancelCancelsWithTheCompletionListOpen) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_NO_FATAL_FAILURE(MakeNamesAlike(dir));
    form.show();
    for (QFileDialog* dialog : {form.OpenDialog1, form.SaveDialog1}) {
        QLineEdit* edit = TypeUntilCompletionShows(dialog, dir.path());
        ASSERT_NE(edit, nullptr);
        QAbstractItemView* popup = edit->completer()->popup();
        QAbstractButton* cancel = CancelButton(dialog);
        ASSERT_NE(cancel, nullptr);
        // The click goes to the dialog's window, not straight to the button, so that it takes the
        // path of a real click, on which an open popup gets the mouse first. The button's centre
        // is therefore mapped into the dialog's coordinates.
        QTest::mouseClick(dialog->windowHandle(), Qt::LeftButton, {},
                          cancel->mapTo(dialog, cancel->rect().center()));
        QApplication::processEvents();
        EXPECT_FALSE(popup->isVisible());
        EXPECT_FALSE(dialog->isVisible()) << dialog->objectName().toStdString();
        // A hidden dialog alone would not tell a cancel from an accept; the result does.
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
        // A click elsewhere only closes the list.
        ASSERT_EQ(TypeUntilCompletionShows(dialog, dir.path()), edit);
        // The point is 2 pixels in from the name box's left edge at half its height, well away
        // from Cancel, so the dialog has to stay open.
        QTest::mouseClick(dialog->windowHandle(), Qt::LeftButton, {},
                          edit->mapTo(dialog, QPoint(2, edit->height() / 2)));
        EXPECT_FALSE(popup->isVisible());
        EXPECT_TRUE(dialog->isVisible());
        dialog->reject();
    }
}

TEST_F(StatsDialogs, TheSidebarShowsWholeNames) {
    form.show();
    for (QFileDialog* dialog : {form.OpenDialog1, form.SaveDialog1}) {
        dialog->open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        auto* sidebar = dialog->findChild<QAbstractItemView*>(QStringLiteral("sidebar"));
        ASSERT_NE(sidebar, nullptr);
        ASSERT_GT(sidebar->model()->rowCount(), 0);
        for (int row = 0; row < sidebar->model()->rowCount(); ++row) {
            const QModelIndex index = sidebar->model()->index(row, 0);
            // Where the view draws the item's name, beside its icon: the whole name fits.
            QStyleOptionViewItem option;
            // The option is filled in by hand as a view would do before drawing, because the style
            // works out the text's place from the rectangle, font, icon and features together.
            option.initFrom(sidebar->viewport());
            option.rect = sidebar->visualRect(index);
            option.font = sidebar->font();
            option.text = index.data(Qt::DisplayRole).toString();
            option.icon = qvariant_cast<QIcon>(index.data(Qt::DecorationRole));
            const int small = sidebar->style()->pixelMetric(QStyle::PM_SmallIconSize);
            // A view without an icon size of its own falls back to the style's small size: a
            // metric of 16 gives 16 by 16.
            option.decorationSize =
                sidebar->iconSize().isValid() ? sidebar->iconSize() : QSize(small, small);
            // Without HasDecoration the style would leave no room for the icon, and the text would
            // seem to have more width than it gets.
            option.features =
                QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration;
            const QRect text =
                sidebar->style()->subElementRect(QStyle::SE_ItemViewItemText, &option, sidebar);
            // The text's rectangle must be at least as wide as the name drawn in the same font; a
            // narrower one would cut the name short.
            EXPECT_GE(text.width(), QFontMetrics(option.font).horizontalAdvance(option.text))
                << option.text.toStdString();
        }
        dialog->reject();
    }
}

TEST_F(StatsDialogs, EachDialogStartsInTheFolderLastUsed) {
    QTemporaryDir first, second;
    ASSERT_TRUE(first.isValid() && second.isValid());
    engine.SpinNumber(7);
    form.show();
    // Drives the dialog that the next button click opens: notes the folder it starts in, then
    // chooses path there (or cancels, for an empty path).
    QString startedIn;
    // Must be called before the button's click: it queues the steps, which then run in the event
    // loop while the dialog is open. The checks after each click count on the dialog having closed
    // by then.
    auto drive = [&](QFileDialog* dialog, const QString& path) {
        // The dialog and path are captured by value because drive has returned when the timer
        // fires; startedIn is captured by reference and outlives it. With the dialog as context,
        // the call is dropped if the dialog is destroyed.
        QTimer::singleShot(0, dialog, [&, dialog, path] {
            ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
            startedIn = dialog->directory().absolutePath();
            if (path.isEmpty()) {
                dialog->reject();
                return;
            }
            QLineEdit* edit = NameBox(dialog);
            // A full path replaces whatever the box holds, so the choice does not depend on the
            // folder shown, and Return then accepts it.
            edit->setText(path);
            QTest::keyClick(edit, Qt::Key_Return);
        });
    };
    drive(form.SaveDialog1, first.filePath(QStringLiteral("a.rdat")));
    form.Button2Click();
    ASSERT_TRUE(QFileInfo::exists(first.filePath(QStringLiteral("a.rdat"))));
    // The other dialog starts where the save went; a cancel keeps it.
    drive(form.OpenDialog1, QString());
    form.Button1Click();
    EXPECT_EQ(startedIn, QFileInfo(first.path()).absoluteFilePath());
    // This opening follows a cancelled one, so finding the first folder again shows that the
    // cancel did not change it.
    drive(form.OpenDialog1, first.filePath(QStringLiteral("a.rdat")));
    form.Button1Click();
    EXPECT_EQ(startedIn, QFileInfo(first.path()).absoluteFilePath());
    // Saving into the second folder moves the remembered place, which the open dialog must then
    // start in, although its own last choice was in the first.
    drive(form.SaveDialog1, second.filePath(QStringLiteral("b.rdat")));
    form.Button2Click();
    ASSERT_TRUE(QFileInfo::exists(second.filePath(QStringLiteral("b.rdat"))));
    drive(form.OpenDialog1, QString());
    form.Button1Click();
    EXPECT_EQ(startedIn, QFileInfo(second.path()).absoluteFilePath());
}

} // namespace
