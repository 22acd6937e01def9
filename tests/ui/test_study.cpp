// SPDX-License-Identifier: MIT
// The Study window as a player reaches it: from the main window by its key and its context
// menus, its answers held to vostrel-sim's own output for the same study, Cancel, the errors of
// settings out of range (held to vostrel-sim's), the files it saves, and what a screen reader
// and the keyboard reach.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCompleter>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "MainWindowTest.h"
#include "MonteCarlo.h"
#include "PlotInput.h"
#include "RunSettings.h"
#include "StudyPicture.h"
#include "StudyWindow.h"

using vostrel::sim::NumberText;

namespace {

// Expected figures go through the simulator's own NumberText, not Qt's number formatting. The
// second argument is 2 here, while the bankroll-needed figures are formatted with 0.
QString N(double v) {
    return QString::fromStdString(NumberText(v, 2));
}

// A cell's text as the window writes it: the value and, when given, its interval.
QString WithInterval(double v, double low, double high) {
    // The bounds are written in the order given, so a caller that negates a figure must swap them
    // first: WithInterval(2.5, 1, 4) puts 1 before "to" and 4 after it.
    return N(v) + QStringLiteral(" (") + N(low) + QStringLiteral(" to ") + N(high) +
           QLatin1Char(')');
}

// RunSim fills the members by position, so their order matters: exit code, then standard output,
// then standard error.
struct Sim {
    int code = -1;
    QByteArray out, err;
};

// Runs vostrel-sim to its end and keeps its two output streams apart, so that the JSON can be
// compared byte for byte while the messages are read separately. The arguments go over as a list
// without a shell, so nothing in them needs quoting.
Sim RunSim(const QStringList& args) {
    QProcess p;
    // QStringLiteral takes only a string literal, so the build has to define VOSTREL_SIM as a
    // quoted path.
    p.start(QStringLiteral(VOSTREL_SIM), args);
    // Two minutes at most. EXPECT is used because an ASSERT cannot leave a function that returns a
    // value; callers look at the exit code themselves.
    EXPECT_TRUE(p.waitForFinished(120000));
    return Sim{p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}

// The count of games whose value in a tally of a partial file is above, at or below 0.
std::array<std::uint64_t, 3> Signs(const QJsonArray& tally) {
    // The order above, at, below is also the order of the table's first three rows, so a row
    // number can index the result. A tally of [[5, 3], [0, 1], [-10, 4]] gives {3, 1, 4}.
    std::array<std::uint64_t, 3> n{0, 0, 0};
    for (const QJsonValue& pair : tally) {
        const double v = pair.toArray()[0].toDouble();
        // QJsonValue gives the count as a double, which holds whole numbers exactly up to 2^53.
        const auto count = static_cast<std::uint64_t>(pair.toArray()[1].toDouble());
        n[v > 0 ? 0 : v == 0 ? 1 : 2] += count;
    }
    return n;
}

// Adds to the main window's fixture the steps the tests share. Open gives the window, Type and
// RunAndWait work it through real key and mouse events, and In and Cell read it back. Widgets are
// found by object name, so renaming one in the window breaks the tests that ask for it.
class StudyTest : public MainWindowTest {
  protected:
    // Ctrl+T on the main window, as a player opens it.
    StudyWindow* Open() {
        // The key works in the active window, as the player's is.
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        QTest::keyClick(form.get(), Qt::Key_T, Qt::ControlModifier);
        // The study window is a child of the main window and is found whether this key press made
        // it or only showed it again. Open returns a value and so cannot use ASSERT; its callers
        // check for null.
        auto* study = form->findChild<StudyWindow*>();
        EXPECT_NE(study, nullptr);
        if (study != nullptr) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(study));
            EXPECT_TRUE(QTest::qWaitForWindowActive(study));
        }
        return study;
    }
    template <class T> static T* In(QWidget* w, const char* name) {
        // Searches children at any depth by both type and object name. A miss is reported with the
        // name asked for, which the line number alone would not tell, as many lookups pass through
        // here.
        T* child = w->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    // Types text into a field as a player does: everything in it selected, then the keys.
    static void Type(QWidget* study, const char* field, const QString& text) {
        auto* edit = In<QLineEdit>(study, field);
        edit->setFocus();
        edit->selectAll();
        // Delete is needed for an empty text: keyClicks then sends nothing, and the old content
        // would stay in the field.
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }
    static bool RunAndWait(StudyWindow* study) {
        // The spy has to exist before the click, or an end signalled during the click would be
        // missed.
        QSignalSpy ended(study, &StudyWindow::StudyEnded);
        QTest::mouseClick(In<QPushButton>(study, "run"), Qt::LeftButton);
        // The count is looked at first because wait() returns true only for a signal that comes
        // after it is called. False means that no study ended within two minutes.
        return ended.count() > 0 || ended.wait(120000);
    }
    static QString Cell(StudyWindow* study, int row, int col) {
        // A cell without an item reads as an empty text, so a missing answer fails the comparison
        // instead of crashing the test.
        auto* table = In<QTableWidget>(study, "answers");
        return table->item(row, col) != nullptr ? table->item(row, col)->text() : QString();
    }
};

TEST_F(StudyTest, OpensByItsKeyAndAnswersAsVostrelSimDoes) {
    // The main window's settings go over: Red - Black off, repeats 4, maximum 640.
    W<QCheckBox>("CheckBox1")->setChecked(false);
    // These are set before Open, because the study window takes the main window's settings when it
    // is opened.
    W<QLineEdit>("Edit5")->setText(QStringLiteral("4"));
    W<QLineEdit>("Edit3")->setText(QStringLiteral("640"));
    StudyWindow* study = Open();
    ASSERT_NE(study, nullptr);
    EXPECT_TRUE(study->isVisible());
    EXPECT_FALSE(In<QCheckBox>(study, "redBlack")->isChecked());
    EXPECT_TRUE(In<QCheckBox>(study, "lowHigh")->isChecked());
    EXPECT_EQ(In<QLineEdit>(study, "repeats")->text(), QStringLiteral("4"));
    EXPECT_EQ(In<QLineEdit>(study, "maxBet")->text(), QStringLiteral("640"));
    EXPECT_EQ(In<QLineEdit>(study, "startBet")->text(), QStringLiteral("10"));

    struct Case {
        // The settings are kept as the text to be typed; they are turned into numbers further
        // down, where the expected cells are worked out.
        QString spins, games, bankroll, target;
    };
    // Without limits, with a bankroll, with both.
    const Case cases[] = {
        {"200", "3000", "", ""}, {"300", "2000", "1000", ""}, {"150", "2500", "800", "60"}};
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spins.toStdString() + " spins, bankroll " + c.bankroll.toStdString());
        Type(study, "spins", c.spins);
        Type(study, "games", c.games);
        Type(study, "bankroll", c.bankroll);
        Type(study, "target", c.target);
        // With the seed fixed, every run of vostrel-sim below plays the same games as the window,
        // so the results can be compared exactly and not just within an error.
        Type(study, "seed", QStringLiteral("20270103"));
        ASSERT_TRUE(RunAndWait(study));
        ASSERT_NE(study->Shown(), nullptr);
        EXPECT_EQ(In<QProgressBar>(study, "progress")->value(), 1000);

        // The command line the window copies, run by vostrel-sim.
        QTest::mouseClick(In<QPushButton>(study, "copyCommand"), Qt::LeftButton);
        const QString line = QApplication::clipboard()->text();
        ASSERT_TRUE(line.startsWith(QStringLiteral("vostrel-sim --games ")));
        // Only two pairs are named, since Red - Black was switched off in the main window before
        // the study was opened.
        EXPECT_TRUE(line.contains(QStringLiteral("--pairs low-high,even-odd")));
        EXPECT_TRUE(line.contains(QStringLiteral("--repeats 4")));
        // Splitting at spaces is enough because no argument holds one: the pairs are joined by
        // commas. The first word is the program's name, which RunSim supplies itself as a path.
        QStringList args = line.split(QLatin1Char(' '));
        args.removeFirst();
        const Sim json = RunSim(args + QStringList{QStringLiteral("--json")});
        ASSERT_EQ(json.code, 0) << json.err.toStdString();
        // The command as the window shows it, in lines continued with backslashes, pasted
        // into a shell plays the same.
        {
            QProcess shell;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            // The command starts with the bare name vostrel-sim, so the shell finds it only if the
            // folder of the program under test is on the PATH. That folder comes first, ahead of
            // any installed copy in the system folders.
            env.insert(QStringLiteral("PATH"),
                       QFileInfo(QStringLiteral(VOSTREL_SIM)).absolutePath() +
                           QStringLiteral(":/usr/bin:/bin"));
            shell.setProcessEnvironment(env);
            const QString shown = In<QLabel>(study, "command")->text();
            // Once the C++ escapes are read, this is a space, a backslash, a line break and two
            // spaces before --pairs.
            EXPECT_TRUE(shown.contains(QStringLiteral(" \\\n  --pairs "))) << shown.toStdString();
            // The added --json lands on the last line of the command, so it joins the same
            // argument list only if that line does not itself end in a continuation.
            shell.start(QStringLiteral("/bin/sh"),
                        {QStringLiteral("-c"), shown + QStringLiteral(" --json")});
            ASSERT_TRUE(shell.waitForFinished(120000));
            EXPECT_EQ(shell.readAllStandardOutput(), json.out);
        }
        const QString partialPath = dir.filePath(QStringLiteral("p.json"));
        // A further run with the same arguments writes the tallies of the games, from which the
        // shares of evenings ahead, even and behind are counted independently of the window.
        ASSERT_EQ(RunSim(args + QStringList{QStringLiteral("--partial"), partialPath}).code, 0);
        QFile partialFile(partialPath);
        ASSERT_TRUE(partialFile.open(QIODevice::ReadOnly));
        const QJsonObject partial = QJsonDocument::fromJson(partialFile.readAll()).object();

        // The results the window saves are vostrel-sim's JSON, byte for byte.
        const QString saved = dir.filePath(QStringLiteral("study.json"));
        study->SaveResults(saved);
        QFile savedFile(saved);
        ASSERT_TRUE(savedFile.open(QIODevice::ReadOnly));
        EXPECT_EQ(savedFile.readAll(), json.out);

        const QJsonObject run = QJsonDocument::fromJson(json.out).object();
        // Either limit moves the expected figures from the settled results to those under the
        // limits. The first case has neither; the second has a bankroll and the third has both.
        const bool limited = !c.bankroll.isEmpty() || !c.target.isEmpty();
        const double spins = c.spins.toDouble();
        const double games = c.games.toDouble();
        const char* keys[3] = {"martingale", "modified_martingale", "flat"};
        // k is at once the index of the system's key in the JSON and its column in the answers
        // table, so the order of keys must match the columns.
        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE(keys[k]);
            const QJsonObject f = run[QLatin1String(keys[k])].toObject();
            const QJsonObject p = partial[QLatin1String(keys[k])].toObject();
            // Ahead, even, behind: counted from vostrel-sim's own tallies of the games.
            const auto signs =
                Signs(p[limited ? QStringLiteral("limited_win") : QStringLiteral("settled_win")]
                          .toArray());
            for (int s = 0; s < 3; ++s) {
                // ShareOf gives fractions with their interval, and the table shows percentages,
                // hence the factor of 100 on all three numbers.
                const vostrel::sim::Share share = vostrel::sim::ShareOf(
                    signs[static_cast<std::size_t>(s)], static_cast<std::uint64_t>(games));
                EXPECT_EQ(Cell(study, s, k),
                          WithInterval(100 * share.value, 100 * share.low, 100 * share.high))
                    << "row " << s;
            }
            // The mean loss: the settled result (under the limits with limits), negated.
            const QJsonObject money = limited ? f[QStringLiteral("limits")].toObject()
                                              : f[QStringLiteral("settled")].toObject();
            const double mean = money[QStringLiteral("mean")].toDouble();
            const double low = money[QStringLiteral("mean_ci95_low")].toDouble();
            const double high = money[QStringLiteral("mean_ci95_high")].toDouble();
            // A loss is the win with its sign turned, which also swaps the ends of the interval. A
            // mean win of -2.5 between -4 and -1 becomes a loss of 2.5 between 1 and 4. Only the
            // start of the cell is compared, because the window adds " *" to an interval that is
            // not to be trusted.
            EXPECT_TRUE(Cell(study, 3, k).startsWith(WithInterval(-mean, -high, -low)))
                << Cell(study, 3, k).toStdString();
            // Scales an evening's loss to 100 spins. With 200 spins the factor is 0.5, so a loss
            // of 3 an evening is 1.5 per 100 spins; with 150 spins it is about 0.67.
            const double per100 = 100 / spins;
            EXPECT_TRUE(
                Cell(study, 4, k)
                    .startsWith(WithInterval(-mean * per100, -high * per100, -low * per100)))
                << Cell(study, 4, k).toStdString();
            if (!c.bankroll.isEmpty()) {
                const double ruined = f[QStringLiteral("limits")]
                                          .toObject()[QStringLiteral("share_ruined")]
                                          .toDouble();
                // The JSON holds a share, while ShareOf needs a count. Adding 0.5 before the cast
                // rounds to the nearest whole game: a share of 0.0415 of 2000 games that comes out
                // just under 83 would otherwise be cut to 82.
                const vostrel::sim::Share share =
                    vostrel::sim::ShareOf(static_cast<std::uint64_t>(ruined * games + 0.5),
                                          static_cast<std::uint64_t>(games));
                EXPECT_EQ(Cell(study, 5, k),
                          WithInterval(100 * ruined, 100 * share.low, 100 * share.high));
            } else {
                // Ruin has no meaning without a bankroll, so the cell has to say so in words and
                // not show a share of 0.
                EXPECT_EQ(Cell(study, 5, k), QStringLiteral("no bankroll set"));
            }
            EXPECT_EQ(Cell(study, 6, k),
                      QString::fromStdString(NumberText(f[QStringLiteral("bankroll_needed")]
                                                            .toObject()[QStringLiteral("p95")]
                                                            .toDouble(),
                                                        0)));
            EXPECT_EQ(Cell(study, 7, k),
                      N(f[QStringLiteral("staked")].toObject()[QStringLiteral("mean")].toDouble()));
            const QJsonObject edge = f[QStringLiteral("edge_paid")].toObject();
            // The edge may carry the same " *" as the losses, so again only the start is compared.
            EXPECT_TRUE(
                Cell(study, 8, k)
                    .startsWith(WithInterval(100 * edge[QStringLiteral("value")].toDouble(),
                                             100 * edge[QStringLiteral("ci95_low")].toDouble(),
                                             100 * edge[QStringLiteral("ci95_high")].toDouble())))
                << Cell(study, 8, k).toStdString();
            // About 2.70 in each column, whatever the study played: this row is compared with a
            // constant and not with a figure from the run.
            EXPECT_EQ(Cell(study, 9, k), N(100.0 / 37));
        }
    }
}

TEST_F(StudyTest, TheContextMenusOfTheWindowAndTheTableOpenIt) {
    // Kept to compare at the end, since the right click falls on a part of the window that can
    // also take bets or numbers.
    const std::uint32_t spins = form->Game().State().SpinCount;
    for (QWidget* on :
         {static_cast<QWidget*>(W<QLabel>("Label16")), static_cast<QWidget*>(table)}) {
        SCOPED_TRACE(on->objectName().toStdString());
        // The second pass would otherwise find the window still open from the first, and its being
        // visible would prove nothing about the second menu. Closing does not remove it from the
        // main window's children.
        if (auto* open = form->findChild<StudyWindow*>()) {
            open->close();
        }
        bool found = false;
        // The menu runs its own loop: the action is chosen from inside it.
        QTimer::singleShot(0, [&found] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            for (QAction* a : menu->actions()) {
                // The ampersand marks the mnemonic and may stand anywhere in the text. text()
                // returns a copy, so removing it leaves the action as it was.
                if (a->text().remove(QLatin1Char('&')).startsWith(QStringLiteral("Study"))) {
                    found = true;
                    EXPECT_EQ(a->shortcut(), QKeySequence(TForm1::kStudyKey));
                    // The click goes to the action's place in the menu, not to trigger(), so the
                    // menu closes and acts as it does under a player's mouse.
                    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
                    return;
                }
            }
            // Reached only when no action matched. Closing the menu ends its loop, so the test
            // goes on and fails on found.
            menu->close();
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                                on->mapToGlobal(QPoint(5, 5)));
        // Control comes back here only after the menu has closed, which is why the choice had to
        // be scheduled before the event is sent.
        QApplication::sendEvent(on, &event);
        EXPECT_TRUE(found);
        auto* study = form->findChild<StudyWindow*>();
        ASSERT_NE(study, nullptr);
        EXPECT_TRUE(study->isVisible());
    }
    // A right click on a number plays nothing.
    EXPECT_EQ(form->Game().State().SpinCount, spins);
}

TEST_F(StudyTest, CancelStopsALongStudyAndTheNextOneRuns) {
    StudyWindow* study = Open();
    ASSERT_NE(study, nullptr);
    Type(study, "spins", QStringLiteral("100"));
    Type(study, "games", QStringLiteral("1000"));
    Type(study, "seed", QStringLiteral("5"));
    ASSERT_TRUE(RunAndWait(study));
    // A short study is played first so that there are answers on show for the cancelled one to
    // leave alone. Both the text of a cell and the identity of the result are kept.
    const QString before = Cell(study, 0, 0);
    const auto* shown = study->Shown();

    // About a minute of every core: stopped once it shows progress.
    Type(study, "spins", QStringLiteral("1000000"));
    Type(study, "games", QStringLiteral("1000000"));
    // Made after the first study has ended, so that it counts only an end signalled by the long
    // one.
    QSignalSpy ended(study, &StudyWindow::StudyEnded);
    QTest::mouseClick(In<QPushButton>(study, "run"), Qt::LeftButton);
    ASSERT_TRUE(study->Running());
    EXPECT_FALSE(In<QPushButton>(study, "run")->isEnabled());
    EXPECT_FALSE(In<QLineEdit>(study, "games")->isEnabled());
    EXPECT_TRUE(In<QPushButton>(study, "cancel")->isEnabled());
    // Waiting for progress makes sure that the cancel meets a study that is already playing, not
    // one that has yet to begin. qWaitFor keeps the event loop going, without which the bar could
    // not be updated.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return In<QProgressBar>(study, "progress")->value() > 0; }, 60000));
    QTest::mouseClick(In<QPushButton>(study, "cancel"), Qt::LeftButton);
    EXPECT_FALSE(study->Running());
    // Nothing of it shows, then or later: the answers are the study's before.
    QTest::qWait(50);
    // The wait above ran the event loop, so an end still queued when the study was cancelled would
    // have arrived by now and been counted.
    EXPECT_EQ(ended.count(), 0);
    EXPECT_EQ(study->Shown(), shown);
    EXPECT_EQ(Cell(study, 0, 0), before);
    EXPECT_TRUE(In<QLabel>(study, "state")->text().startsWith(QStringLiteral("Cancelled")));
    EXPECT_TRUE(In<QPushButton>(study, "run")->isEnabled());
    // The Cancel button held the focus when it was clicked or may have lost it on being disabled;
    // the keyboard has to end up on Run, from where the next study is started.
    EXPECT_EQ(study->focusWidget(), In<QPushButton>(study, "run"));

    // The next study plays to its end.
    Type(study, "spins", QStringLiteral("50"));
    Type(study, "games", QStringLiteral("500"));
    ASSERT_TRUE(RunAndWait(study));
    ASSERT_NE(study->ShownConfig(), nullptr);
    // 500 is the number typed last, so the configuration on show belongs to this study and not to
    // the cancelled one.
    EXPECT_EQ(study->ShownConfig()->games, 500u);
    EXPECT_NE(study->Shown(), shown);
}

// Each wrong setting is given both to the window and to vostrel-sim, and the expected message is
// built from what the program prints, so the wording and the allowed ranges are not repeated here.
TEST_F(StudyTest, SettingsOutOfRangeSayWhatVostrelSimSays) {
    StudyWindow* study = Open();
    ASSERT_NE(study, nullptr);
    QStringList boxes;
    // Collects the text of each error box, so that the test can count the boxes and compare what
    // they say.
    ErrorBox::SetRecorder([&boxes](const QString&, const QString& text) { boxes << text; });
    struct Case {
        // The same setting under its three names: the object name of the field, the label in the
        // message, and vostrel-sim's option.
        const char* field;
        const char* label;
        const char* option;
        QString text;
    };
    // Several values lie just past a limit: 2147483648 is 2^31, one more than a signed 32-bit
    // integer holds, 18446744073709551616 is 2^64, one more than an unsigned 64-bit integer holds,
    // and the games go one over kMaxGames. "3x" and "seven" are not numbers at all.
    const Case cases[] = {
        {"repeats", "Repeats before play", "--repeats", "21"},
        {"startBet", "Starting bet", "--start-bet", "0"},
        {"maxBet", "Maximum bet", "--max-bet", "40000"},
        {"maxBet", "Maximum bet", "--max-bet", "3x"},
        {"spins", "Spins per evening", "--spins", "0"},
        {"spins", "Spins per evening", "--spins", "2147483648"},
        {"games", "Evenings", "--games", QString::number(vostrel::sim::kMaxGames + 1)},
        {"games", "Evenings", "--games", "0"},
        {"bankroll", "Bankroll", "--bankroll", "-5"},
        {"target", "Target", "--target", "1000000000001"},
        {"seed", "Seed", "--seed", "18446744073709551616"},
        {"seed", "Seed", "--seed", "seven"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.text.toStdString());
        // Every field gets a valid value before the wrong one is typed. Without this the fault of
        // the pass before would remain, and the message could be about that field instead.
        Type(study, "spins", QStringLiteral("10"));
        Type(study, "games", QStringLiteral("10"));
        Type(study, "seed", QStringLiteral("1"));
        Type(study, "bankroll", QString());
        Type(study, "target", QString());
        for (const char* f : {"repeats", "startBet", "maxBet"}) {
            Type(study, f, QStringLiteral("5"));
        }
        Type(study, c.field, c.text);
        QStringList args = {QLatin1String(c.option), c.text};
        // The spins and games are given to vostrel-sim too, except the one under test, which must
        // not appear twice. The last case runs as --seed seven --games 10 --spins 10.
        for (const char* other : {"--games", "--spins"}) {
            if (QLatin1String(other) != QLatin1String(c.option)) {
                args << QLatin1String(other) << QStringLiteral("10");
            }
        }
        const Sim sim = RunSim(args);
        EXPECT_EQ(sim.code, 2);
        // vostrel-sim: "--spins: 0 is out of range (allowed: ...)"; the window names the field
        // before the option.
        QString message = QString::fromUtf8(sim.err).trimmed();
        message.remove(0, QStringLiteral("vostrel-sim: ").size());
        ASSERT_TRUE(message.startsWith(QLatin1String(c.option) + QLatin1Char(':')));
        // Puts the label in front and the option in brackets, then keeps the message from its
        // colon on. "--spins: 0 is out of range" becomes "Spins per evening (--spins): 0 is out of
        // range".
        const QString expectedWhole = QLatin1String(c.label) + QStringLiteral(" (") +
                                      QLatin1String(c.option) + QLatin1Char(')') +
                                      message.mid(QString::fromLatin1(c.option).size());
        EXPECT_EQ(In<QLabel>(study, "error")->text(), expectedWhole);
        EXPECT_TRUE(In<QLabel>(study, "command")->text().isEmpty());
        // Emptied in each pass, so that the one box expected below can only come from this press
        // of Run.
        boxes.clear();
        QTest::mouseClick(In<QPushButton>(study, "run"), Qt::LeftButton);
        EXPECT_FALSE(study->Running());
        ASSERT_EQ(boxes.size(), 1);
        // The box ends the sentence with a full stop, which the label in the window does not have.
        EXPECT_EQ(boxes[0], expectedWhole + QLatin1Char('.'));
        // The keyboard is put where the fault is.
        EXPECT_EQ(study->focusWidget(), In<QLineEdit>(study, c.field));
    }
    // Mended, the error goes and the command line comes back.
    Type(study, "seed", QStringLiteral("7"));
    // The last case left only the seed wrong, so mending that one field is enough to make all the
    // settings valid.
    EXPECT_TRUE(In<QLabel>(study, "error")->text().isEmpty());
    EXPECT_FALSE(In<QLabel>(study, "command")->text().isEmpty());
}

TEST_F(StudyTest, SavesPicturesInEveryFormatAndTellsThemToAScreenReader) {
    StudyWindow* study = Open();
    ASSERT_NE(study, nullptr);
    // No study has been played yet, so there is no picture to save.
    EXPECT_FALSE(In<QPushButton>(study, "savePicture")->isEnabled());
    Type(study, "spins", QStringLiteral("100"));
    Type(study, "games", QStringLiteral("400"));
    Type(study, "seed", QStringLiteral("3"));
    ASSERT_TRUE(RunAndWait(study));
    EXPECT_TRUE(In<QPushButton>(study, "savePicture")->isEnabled());
    QTemporaryDir dir;
    struct Case {
        const char* name;
        QByteArray start;
    };
    // The first bytes show which format was really written, whatever the file is called. The
    // capital extension of a.PDF checks that its case does not matter. In "\x89PNG" the hex escape
    // ends at the P, which is not a hex digit.
    for (const Case& c : {Case{"a.png", QByteArray("\x89PNG")}, Case{"a.svg", QByteArray("<?xml")},
                          Case{"a.PDF", QByteArray("%PDF")}}) {
        const QString path = dir.filePath(QLatin1String(c.name));
        study->SavePicture(path);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.name;
        EXPECT_TRUE(file.readAll().startsWith(c.start)) << c.name;
    }
    // The picture in words: the means and the bankrolls a reader sees drawn.
    auto* picture = study->findChild<StudyPicture*>();
    ASSERT_NE(picture, nullptr);
    const vostrel::sim::MonteCarloResult& r = *study->Shown();
    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(picture);
    ASSERT_NE(spoken, nullptr);
    const QString description = spoken->text(QAccessible::Description);
    EXPECT_TRUE(description.contains(QStringLiteral("Martingale mean ") + N(r.martingale.mean)))
        << description.toStdString();
    // Index 2 of bankrollNeeded is the figure the description gives for 95% of games, here for the
    // modified system.
    EXPECT_TRUE(description.contains(
        QStringLiteral("95% of games with ") +
        QString::fromStdString(NumberText(static_cast<double>(r.modified.bankrollNeeded[2]), 0))))
        << description.toStdString();
    // A cell of the answers says which system and which figure it is.
    auto* answers = In<QTableWidget>(study, "answers");
    // Row 0, column 1. The accessible text has to carry the column and the row in words before the
    // value.
    EXPECT_TRUE(answers->item(0, 1)
                    ->data(Qt::AccessibleTextRole)
                    .toString()
                    .startsWith(QStringLiteral("Modified Martingale, Evenings ahead (%): ")));
}

TEST_F(StudyTest, EveryControlIsNamedAndReachedByTab) {
    StudyWindow* study = Open();
    ASSERT_NE(study, nullptr);
    Type(study, "games", QStringLiteral("100"));
    Type(study, "spins", QStringLiteral("20"));
    // A study has to be finished first: Save picture is disabled until then, and the loop below
    // passes over disabled controls.
    ASSERT_TRUE(RunAndWait(study));
    // Every control that takes the keyboard has a name a screen reader says.
    std::vector<QWidget*> controls;
    for (QWidget* w : study->findChildren<QWidget*>()) {
        // Takes only what Tab can reach now. Labels are among the kinds looked for, since a label
        // can be set to take the focus as well.
        if (w->isVisibleTo(study) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
            (qobject_cast<QAbstractButton*>(w) != nullptr ||
             qobject_cast<QLineEdit*>(w) != nullptr || qobject_cast<QLabel*>(w) != nullptr ||
             qobject_cast<QTableWidget*>(w) != nullptr)) {
            controls.push_back(w);
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
            ASSERT_NE(a, nullptr);
            EXPECT_FALSE(a->text(QAccessible::Name).trimmed().isEmpty())
                << w->objectName().toStdString();
        }
    }
    // Guards the loop above: if its conditions matched few controls or none, the checks on names
    // and on Tab would pass with little or nothing tested.
    EXPECT_GE(controls.size(), 19u);
    // Tab visits each of them.
    In<QLineEdit>(study, "repeats")->setFocus();
    std::vector<QWidget*> seen;
    // 60 presses are about three times the 19 controls expected, enough to go round the whole
    // window from any start. Each key goes to whatever has the focus at that moment, so if the
    // focus sticks somewhere, the controls beyond it are reported below as not seen.
    for (int i = 0; i < 60; ++i) {
        seen.push_back(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    for (QWidget* w : controls) {
        EXPECT_NE(std::find(seen.begin(), seen.end(), w), seen.end())
            << w->objectName().toStdString();
    }
}

} // namespace

namespace {

TEST_F(StudyTest, UntrustedIntervalsAreMarkedAndReopeningTakesTheSettings) {
    // Bets after 12 repeats are rare: few evenings with a breakdown, whose intervals are not to
    // be trusted.
    W<QLineEdit>("Edit5")->setText(QStringLiteral("12"));
    StudyWindow* study = Open();
    ASSERT_NE(study, nullptr);
    Type(study, "spins", QStringLiteral("200"));
    Type(study, "games", QStringLiteral("300"));
    Type(study, "seed", QStringLiteral("11"));
    ASSERT_TRUE(RunAndWait(study));
    const vostrel::sim::MonteCarloResult& r = *study->Shown();
    // In the order of the table's columns, so that k serves for both.
    const vostrel::sim::ProgressionFigures* systems[3] = {&r.martingale, &r.modified, &r.flat};
    int marked = 0;
    for (int k = 0; k < 3; ++k) {
        const auto& loss = systems[k]->headline.meanLossEstimate;
        ASSERT_TRUE(loss.standardError.has_value());
        // The comparison works both ways: the star must be there when the interval is not to be
        // trusted and absent when it is.
        EXPECT_EQ(Cell(study, 3, k).endsWith(QStringLiteral(" *")), !loss.trusted) << k;
        EXPECT_EQ(Cell(study, 4, k).endsWith(QStringLiteral(" *")),
                  !systems[k]->headline.lossPer100SpinsEstimate.trusted)
            << k;
        // The edge can come without an interval, and then there is nothing to mark: the star is
        // expected only where an interval exists and is not trusted.
        const bool edgeInterval = systems[k]->edgeLow.has_value();
        EXPECT_EQ(Cell(study, 8, k).endsWith(QStringLiteral(" *")),
                  edgeInterval && !systems[k]->edgeTrusted)
            << k;
        marked += loss.trusted ? 0 : 1;
        // A screen reader hears it in words.
        EXPECT_EQ(In<QTableWidget>(study, "answers")
                      ->item(3, k)
                      ->data(Qt::AccessibleTextRole)
                      .toString()
                      .endsWith(QStringLiteral("not to be trusted")),
                  !loss.trusted);
    }
    // Without at least one marked interval the loop would have checked only that stars are absent.
    // Should a change in the simulation bring that about, the settings of this test need choosing
    // again.
    ASSERT_GT(marked, 0) << "the case no longer has an interval not to be trusted";
    EXPECT_TRUE(In<QLabel>(study, "notes")->text().contains(QStringLiteral("Not to be trusted")));

    // Opened again it takes the main window's settings anew and keeps its own.
    study->close();
    // Changed while the study window is closed, so the new values can reach it only through the
    // next opening.
    W<QLineEdit>("Edit2")->setText(QStringLiteral("5"));
    W<QCheckBox>("CheckBox2")->setChecked(false);
    // The same window is shown again and no second one is made, which is how the spins and the
    // seed typed before can still be there.
    ASSERT_EQ(Open(), study);
    EXPECT_EQ(In<QLineEdit>(study, "startBet")->text(), QStringLiteral("5"));
    EXPECT_FALSE(In<QCheckBox>(study, "evenOdd")->isChecked());
    EXPECT_EQ(In<QLineEdit>(study, "spins")->text(), QStringLiteral("200"));
    EXPECT_EQ(In<QLineEdit>(study, "seed")->text(), QStringLiteral("11"));

    // While a study plays, the settings it plays stay on show.
    Type(study, "spins", QStringLiteral("1000000"));
    Type(study, "games", QStringLiteral("1000000"));
    QTest::mouseClick(In<QPushButton>(study, "run"), Qt::LeftButton);
    ASSERT_TRUE(study->Running());
    W<QLineEdit>("Edit2")->setText(QStringLiteral("7"));
    ASSERT_EQ(Open(), study);
    // The 7 typed in the main window must not get in, though Open was called again: the field goes
    // on showing the 5 that the running study plays with.
    EXPECT_EQ(In<QLineEdit>(study, "startBet")->text(), QStringLiteral("5"));
    // Closing the window stops the study.
    study->close();
    EXPECT_FALSE(study->Running());
}

} // namespace

namespace {

// Runs action on the save dialog once it is shown and active; closes it after about five
// seconds without one, so that a test fails rather than hangs.
void WhenDialogShown(std::function<void(QFileDialog*)> action, int triesLeft = 500) {
    // Looks every 10 ms, and each miss schedules the next look with one try fewer. The lambda is
    // mutable so that the action can be moved on to the next try; otherwise the captured action
    // would be const and be copied each time.
    QTimer::singleShot(10, [action = std::move(action), triesLeft]() mutable {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* d = qobject_cast<QFileDialog*>(w); d != nullptr && d->isVisible()) {
                // Key events are sent to the dialog next, so it should be the active window first.
                EXPECT_TRUE(QTest::qWaitForWindowActive(d));
                action(d);
                return;
            }
        }
        if (triesLeft <= 0) {
            ADD_FAILURE() << "no file dialog was shown";
            return;
        }
        WhenDialogShown(std::move(action), triesLeft - 1);
    });
}

// Types a name into the save dialog, in the folder given, and presses Enter.
void ChooseAndSave(QFileDialog* d, const QString& folder, const QString& name) {
    d->setDirectory(folder);
    // fileNameEdit is the object name inside Qt's own file dialog. A native dialog of the platform
    // has no such child, so this works only while the window uses Qt's.
    auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(edit, nullptr);
    // The completion list, filled by a thread of its own, could come up in time to take the
    // Enter: what is tested here is the name the dialog makes of what was typed.
    edit->setCompleter(nullptr);
    edit->setFocus();
    // Selects any name the dialog suggests, so that the typed name replaces it and is not added to
    // it.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, name);
    QTest::keyClick(edit, Qt::Key_Return);
    // Accepting may destroy the dialog while the wait runs the event loop. The QPointer then turns
    // null, whereas d would be left pointing at a deleted object.
    const QPointer<QFileDialog> open(d);
    if (!QTest::qWaitFor([open] { return open == nullptr || !open->isVisible(); }, 5000)) {
        ADD_FAILURE() << "the dialog did not take " << name.toStdString();
        // Closes the dialog after the failure, so that the click that opened it can return and the
        // test can end.
        d->reject();
    }
}

TEST_F(StudyTest, TheSaveButtonsWriteTheFileNamedInTheirDialog) {
    StudyWindow* study = Open();
    ASSERT_NE(study, nullptr);
    Type(study, "spins", QStringLiteral("50"));
    Type(study, "games", QStringLiteral("200"));
    ASSERT_TRUE(RunAndWait(study));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A name without an extension takes the dialog's type; one with an extension keeps it.
    struct Case {
        // file is the name expected on disk, and start the first bytes it must have, so the name
        // and the format are checked separately.
        const char* button;
        const char* name;
        const char* file;
        QByteArray start;
    };
    const Case cases[] = {{"savePicture", "drawing", "drawing.png", "\x89PNG"},
                          {"savePicture", "print.pdf", "print.pdf", "%PDF"},
                          {"saveResults", "figures", "figures.json", "{"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Scheduled before the click, because the click does not return until the dialog has
        // closed. For the same reason the lambda may hold c and dir by reference: it runs within
        // this pass.
        WhenDialogShown(
            [&](QFileDialog* d) { ChooseAndSave(d, dir.path(), QLatin1String(c.name)); });
        QTest::mouseClick(In<QPushButton>(study, c.button), Qt::LeftButton);
        QFile file(dir.filePath(QLatin1String(c.file)));
        // On failure the folder's contents are printed, which shows the name the file was saved
        // under instead.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly))
            << QDir(dir.path()).entryList().join(' ').toStdString();
        EXPECT_TRUE(file.readAll().startsWith(c.start));
    }
}

} // namespace
