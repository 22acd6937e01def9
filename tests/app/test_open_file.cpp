// SPDX-License-Identifier: MIT
// A statistics file named on the command line: the main window comes up with the statistics
// window showing the file's counts, exactly as "Statistics" and then "Load" with that file
// would; a file that cannot be loaded shows the same error box as Load does.
#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "Cologrid.h"
#include "ErrorHandler.h"
#include "Startup.h"
#include "Unit1.h"
#include "Unit2.h"

namespace {

// One block of a statistics file holding the given text.
QByteArray Block(const QByteArray& text) {
    const auto n = static_cast<char>(text.size());
    return QByteArray(1, n) + QByteArray(3, '\0') + QByteArray(1, n) + text;
}
QByteArray Counts(int first, int cells) {
    QByteArray text;
    for (int i = 0; i < cells; ++i) {
        text += QByteArray::number(first + i) + "\r\n";
    }
    return text;
}

// The program's two windows as start-up makes them, with the error box replaced by a recorder.
struct Windows {
    Windows() {
        form2 = new TForm2(&form1);
        form2->setAttribute(Qt::WA_QuitOnClose, false);
        form1.SetForm2(form2);
        ErrorBox::SetRecorder([this](const QString&, const QString& text) { boxes << text; });
        form1.show();
        // One spin, so that every case shows which rows a failed load left alone.
        form1.Game().SpinNumber(7);
        form1.Game().SpinNumber(30);
    }
    ~Windows() { ErrorBox::SetRecorder({}); }
    Windows(const Windows&) = delete;
    Windows& operator=(const Windows&) = delete;

    // Every cell of the three grids, headers and counts.
    QStringList Cells() const {
        QStringList cells;
        for (const vostrel::TMgrid* grid : {form2->Mgrid1(), form2->Mgrid2(), form2->Mgrid3()}) {
            for (int row = 0; row < 2; ++row) {
                for (int col = 0; col < grid->ColCount(); ++col) {
                    cells << grid->Cell(col, row);
                }
            }
        }
        return cells;
    }

    TForm1 form1;
    TForm2* form2 = nullptr;
    QStringList boxes;
};

// Once a file dialog is shown, types the name into it and presses Enter, as the user would.
void ChooseInDialog(const QString& name, int triesLeft = 500) {
    QTimer::singleShot(10, [name, triesLeft] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            auto* edit =
                dialog != nullptr ? dialog->findChild<QLineEdit*>("fileNameEdit") : nullptr;
            if (edit != nullptr && dialog->isVisible() && QTest::qWaitForWindowActive(dialog)) {
                edit->setFocus();
                QTest::keyClicks(edit, name);
                if (edit->completer() != nullptr) {
                    edit->completer()->popup()->hide();
                }
                QTest::keyClick(edit, Qt::Key_Return);
                return;
            }
        }
        if (triesLeft > 0) {
            ChooseInDialog(name, triesLeft - 1);
        } else {
            ADD_FAILURE() << "no file dialog was shown";
        }
    });
}

class OpenFromCommandLine : public ::testing::Test {
  protected:
    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    void Write(const char* name, const QByteArray& bytes) const {
        QFile f(Path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    QTemporaryDir dir;
};

TEST_F(OpenFromCommandLine, ShowsWhatLoadShowsForEveryKindOfFile) {
    ASSERT_TRUE(dir.isValid());
    const QByteArray good = Block(Counts(10, 6)) + Block(Counts(100, 19)) + Block(Counts(200, 18));
    Write("good.rdat", good);
    Write("short.rdat", good.chopped(1));
    Write("empty.rdat", {});
    Write("damaged.rdat", QByteArray::fromHex("2c01000012") + QByteArray(300, 'x'));
    ASSERT_EQ(::mkfifo(QFile::encodeName(Path("pipe.rdat")).constData(), 0600), 0);

    struct Case {
        const char* file;
        QStringList boxes;
    };
    const Case cases[] = {
        {"good.rdat", {}},
        {"short.rdat", {"Read beyond end of file."}},
        {"empty.rdat", {"Read beyond end of file."}},
        {"damaged.rdat", {"Damaged statistics file."}},
        {"missing.rdat", {"File not found."}},
        {"pipe.rdat", {"Not a regular file."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Windows opened;
        const QStringList before = opened.Cells();
        OpenStatisticsFile(opened.form1, Path(c.file));
        EXPECT_TRUE(opened.form2->isVisible());
        // A file named on the command line is named in the box too.
        QStringList named;
        for (const QString& box : c.boxes) {
            named << Path(c.file) + QStringLiteral(": ") + box;
        }
        EXPECT_EQ(opened.boxes, named);

        // The same file through the buttons and the open dialog: the same load, the message as
        // it is (the file was just chosen).
        Windows loaded;
        QTest::mouseClick(loaded.form1.findChild<QPushButton*>("Button2"), Qt::LeftButton);
        ASSERT_TRUE(loaded.form2->isVisible());
        ChooseInDialog(Path(c.file));
        QTest::mouseClick(loaded.form2->Button1(), Qt::LeftButton);
        EXPECT_EQ(loaded.boxes, c.boxes);
        EXPECT_EQ(loaded.Cells(), opened.Cells());
        if (c.boxes.isEmpty()) {
            EXPECT_NE(opened.Cells(), before);
            EXPECT_EQ(opened.form2->Mgrid1()->Cell(5, 1), "15");
            EXPECT_EQ(opened.form2->Mgrid2()->Cell(18, 1), "118");
            EXPECT_EQ(opened.form2->Mgrid3()->Cell(17, 1), "217");
        }
    }
}

// The file is read once the windows are shown; the main window is the program's window still.
TEST_F(OpenFromCommandLine, TheMainWindowStaysTheMainWindow) {
    ASSERT_TRUE(dir.isValid());
    Write("zeros.rdat", Block(Counts(0, 6)));
    Windows opened;
    OpenStatisticsFile(opened.form1, Path("zeros.rdat"));
    EXPECT_TRUE(opened.form1.isVisible());
    EXPECT_TRUE(opened.form2->isVisible());
    EXPECT_EQ(opened.form2->parentWidget(), &opened.form1);
    EXPECT_EQ(opened.boxes, QStringList{Path("zeros.rdat") + ": Read beyond end of file."});
    // The first row loaded before the failure, as Load leaves it.
    EXPECT_EQ(opened.form2->Mgrid1()->Cell(5, 1), "5");
}

} // namespace
