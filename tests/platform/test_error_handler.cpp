// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <stdexcept>
#include <string>
#include <vector>

#include "Convert.h"
#include "ErrorHandler.h"
#include "Errors.h"

namespace {

// Checks how errors thrown in handlers end up in the error box. RunHandler and Guard catch what a
// handler throws and pass it to ErrorBox, and the fixture's recorder takes the place of the real
// box, storing caption and text in shown. Some tests put in a recorder of their own, and one
// clears it to look at the real message box. The recorder and the application's display name are
// shared by the whole process, so tests have to put them back.
struct Shown {
    QString caption;
    QString text;
};

class ErrorHandlerTest : public testing::Test {
  protected:
    void SetUp() override {
        QGuiApplication::setApplicationDisplayName(QStringLiteral("Vostrel"));
        ErrorBox::SetRecorder([this](const QString& caption, const QString& text) {
            shown.push_back({caption, text});
        });
    }
    // The recorder holds a pointer to this fixture, so it has to go before the fixture does.
    void TearDown() override { ErrorBox::SetRecorder({}); }

    std::vector<Shown> shown;
};

} // namespace

TEST_F(ErrorHandlerTest, FullStopAddedOnlyWhenMissing) {
    // Only the last character decides: three dots stay three, and an empty message becomes a
    // single full stop.
    const struct {
        const char* message;
        const char* text;
    } cases[] = {{"'' is not a valid integer value", "'' is not a valid integer value."},
                 {"Disk full", "Disk full."},
                 {"Already ends.", "Already ends."},
                 {"Ellipsis...", "Ellipsis..."},
                 {"Ünïcode kept", "Ünïcode kept."},
                 {"", "."}};
    for (const auto& c : cases) {
        EXPECT_EQ(ErrorBox::BoxText(QString::fromUtf8(c.message)), QString::fromUtf8(c.text));
    }
}

TEST_F(ErrorHandlerTest, ConversionErrorReachesTheBoxAndTheProgramGoesOn) {
    int reached = 0;
    // StrToInt throws, so the third statement is skipped and RunHandler returns false instead of
    // letting the exception out.
    const bool ok = RunHandler([&] {
        reached = 1;
        vostrel::StrToInt("abc");
        reached = 2;
    });
    EXPECT_FALSE(ok);
    EXPECT_EQ(reached, 1); // the state the handler reached stays
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, QStringLiteral("Vostrel"));
    EXPECT_EQ(shown[0].text, QStringLiteral("'abc' is not a valid integer value."));

    // The next handler runs normally.
    EXPECT_TRUE(RunHandler([&] { reached = 3; }));
    EXPECT_EQ(reached, 3);
    EXPECT_EQ(shown.size(), 1u);
}

TEST_F(ErrorHandlerTest, AnyExceptionIsCaught) {
    // Three kinds of throw: a standard exception whose text already ends in a full stop, the
    // program's own error, which makes its text from the code, and an int, which carries no text
    // and gets the general message.
    RunHandler([] { throw std::out_of_range("index 40 out of range."); });
    RunHandler([] { throw vostrel::FileError(2); });
    RunHandler([] { throw 42; });
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].text, QStringLiteral("index 40 out of range."));
    EXPECT_EQ(shown[1].text, QStringLiteral("File not found."));
    EXPECT_EQ(shown[2].text, QStringLiteral("Unknown error."));
}

TEST_F(ErrorHandlerTest, ShowOnErrorShowsTheReachedStateBeforeTheBox) {
    std::vector<std::string> order;
    // Replaces the fixture's recorder, so shown stays empty here and order holds the sequence of
    // steps instead.
    ErrorBox::SetRecorder(
        [&](const QString&, const QString& text) { order.push_back("box " + text.toStdString()); });
    auto show = [&] { order.push_back("shown"); };
    // Without an error the show step is not called, so order ends up with "done" alone.
    EXPECT_TRUE(RunHandler([&] { ShowOnError([&] { order.push_back("done"); }, show); }));
    EXPECT_EQ(order, (std::vector<std::string>{"done"}));
    order.clear();
    EXPECT_FALSE(RunHandler([&] {
        // ShowOnError calls show and then lets the exception go on. That is why "never" is not
        // reached, and why RunHandler still puts up the box, after "shown".
        ShowOnError(
            [&] {
                order.push_back("half");
                throw vostrel::FileError(2);
            },
            show);
        order.push_back("never");
    }));
    EXPECT_EQ(order, (std::vector<std::string>{"half", "shown", "box File not found."}));
}

TEST_F(ErrorHandlerTest, CaptionFollowsTheApplicationTitle) {
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Other Title"));
    RunHandler([] { throw vostrel::Error("x"); });
    // Put back before the ASSERT, which would leave the test early and let later code see the
    // wrong title.
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Vostrel"));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, QStringLiteral("Other Title"));
}

TEST_F(ErrorHandlerTest, GuardedSignalHandlerReportsAndKeepsConnected) {
    QLineEdit edit;
    std::vector<int> values;
    // The typed text changes three times: "1" gives 1, "1x" throws and adds no value, and the
    // backspace gives "1" and 1 again. The third value arrives only if the connection outlives the
    // error.
    QObject::connect(&edit, &QLineEdit::textChanged, &edit, Guard([&](const QString& text) {
        values.push_back(vostrel::StrToInt(text.toStdString()));
    }));
    int changes = 0;
    // A second handler on the same signal: it counts 3, so the failure of the first at "1x" does
    // not keep it from running.
    QObject::connect(&edit, &QLineEdit::textChanged, &edit, Guard([&] { ++changes; }));
    edit.show();
    QTest::keyClicks(&edit, "1x");
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(values, (std::vector<int>{1, 1}));
    EXPECT_EQ(changes, 3);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, QStringLiteral("'1x' is not a valid integer value."));
}

TEST_F(ErrorHandlerTest, AnErrorWhileTheBoxIsOpenIsNotStacked) {
    int inner = 0;
    // The recorder runs while the box counts as open, so an error raised in here is one raised
    // under an open box.
    ErrorBox::SetRecorder([&](const QString& caption, const QString& text) {
        shown.push_back({caption, text});
        EXPECT_TRUE(ErrorBox::IsOpen());
        // Something that runs while the box is open fails as well.
        RunHandler([&] {
            ++inner;
            throw vostrel::Error("second");
        });
    });
    RunHandler([] { throw vostrel::Error("first"); });
    // The inner handler did run, but its error was dropped: it is neither shown at once nor kept
    // for later.
    EXPECT_EQ(inner, 1);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, QStringLiteral("first."));
    EXPECT_FALSE(ErrorBox::IsOpen());
    // Once the box is closed, errors are shown again.
    RunHandler([] { throw vostrel::Error("third"); });
    EXPECT_EQ(shown.size(), 2u);
}

TEST_F(ErrorHandlerTest, RealBoxHasErrorIconOkAndCaption) {
    ErrorBox::SetRecorder({});
    // Should the checks below fail, still close the box so that the run goes on.
    QTimer fallback;
    fallback.setSingleShot(true);
    QObject::connect(&fallback, &QTimer::timeout, [] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            w->close();
        }
    });
    fallback.start(5000);
    bool seen = false;
    // No event loop is running yet, so this fires in the one the box starts. The ASSERT leaves
    // just this lambda; seen stays false then and fails the test below.
    QTimer::singleShot(0, &fallback, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seen = true;
        EXPECT_EQ(box->icon(), QMessageBox::Critical);
        EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Vostrel"));
        EXPECT_EQ(box->text(), QStringLiteral("'' is not a valid integer value."));
        EXPECT_TRUE(ErrorBox::IsOpen());
        // Clicking OK ends the box's loop, and with it the RunHandler call below.
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
    RunHandler([] { vostrel::StrToInt(""); });
    EXPECT_TRUE(seen);
    EXPECT_FALSE(ErrorBox::IsOpen());
}
