// SPDX-License-Identifier: MIT
// The main window played without a mouse, and as a screen reader sees its table: real key
// events through the window, the accessible tree of the table's fields.
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ErrorHandler.h"
#include "HotImage.h"
#include "MainWindowTest.h"

namespace {

class Form1Keyboard : public MainWindowTest {
  protected:
    void SetUp() override {
        ErrorBox::SetRecorder(
            [this](const QString&, const QString& text) { errors.push_back(text); });
        MainWindowTest::SetUp();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get())); // keys go to the active window
    }

    // A key pressed and released on the keyboard: it goes to whatever has the focus.
    void Key(Qt::Key key) { QTest::keyClick(form->windowHandle(), key); }
    void Type(const char* text) {
        for (const char* c = text; *c != '\0'; ++c) {
            QTest::keyClick(form->windowHandle(), static_cast<Qt::Key>(Qt::Key_0 + (*c - '0')),
                            Qt::NoModifier);
        }
    }
    // Tab until the table has the focus; false if it never comes in a round of the window.
    bool TabToTable() {
        for (int i = 0; i < 40 && !table->hasFocus(); ++i) {
            Key(Qt::Key_Tab);
        }
        return table->hasFocus();
    }
    std::uint32_t Spins() const { return form->Game().State().SpinCount; }
    std::uint32_t Number() const { return form->Game().State().CurrentNumber; }

    std::vector<QString> errors;
};

bool IsRed(int n) {
    static const std::set<int> red{1,  3,  5,  7,  9,  12, 14, 16, 18,
                                   19, 21, 23, 25, 27, 30, 32, 34, 36};
    return red.count(n) != 0;
}

TEST_F(Form1Keyboard, KeyboardOnlySessionPlaysTypedAndChosenNumbers) {
    ASSERT_TRUE(TabToTable());
    const std::uint32_t start = Spins();

    Type("17");
    EXPECT_EQ(Spins(), start); // nothing played before Enter
    Key(Qt::Key_Return);
    EXPECT_EQ(Spins(), start + 1);
    EXPECT_EQ(Number(), 17u);
    EXPECT_EQ(form->Game().Highlighted(), 17);
    EXPECT_EQ(table->HighlightedSpot(), table->HotSpots().FindByID(17));

    // The arrows walk the layout from the field played; Space or Enter plays the one reached.
    struct Step {
        std::vector<Qt::Key> keys;
        int played;
    };
    const Step steps[] = {
        {{Qt::Key_Right, Qt::Key_Space}, 18},
        {{Qt::Key_Up, Qt::Key_Up, Qt::Key_Return}, 12},
        {{Qt::Key_Left, Qt::Key_Left, Qt::Key_Left, Qt::Key_Down, Qt::Key_Space}, 13},
        {{Qt::Key_Up, Qt::Key_Up, Qt::Key_Up, Qt::Key_Up, Qt::Key_Up, Qt::Key_Enter}, 0},
        {{Qt::Key_Down, Qt::Key_Space}, 2},
        {{Qt::Key_Down, Qt::Key_Down, Qt::Key_Right, Qt::Key_Right, Qt::Key_Space}, 9},
    };
    std::uint32_t spins = Spins();
    for (const Step& step : steps) {
        for (Qt::Key key : step.keys) {
            Key(key);
        }
        EXPECT_EQ(Spins(), spins + 1) << step.played;
        EXPECT_EQ(Number(), static_cast<std::uint32_t>(step.played));
        spins = Spins();
    }

    // 3 then 6 plays 36; 4 then 0 makes no number, so Enter plays nothing.
    Type("36");
    Key(Qt::Key_Enter);
    EXPECT_EQ(Number(), 36u);
    Type("40");
    Key(Qt::Key_Return);
    EXPECT_EQ(Number(), 36u);
    EXPECT_EQ(Spins(), spins + 1);
    EXPECT_TRUE(table->hasFocus());
    EXPECT_TRUE(errors.empty());
}

TEST_F(Form1Keyboard, DigitsThatMakeNoNumberPlayNothing) {
    std::int64_t now = 0;
    table->SetKeyClock([&now] { return now; });
    int beeps = 0;
    table->OnRefuse = [&beeps](vostrel::THotImage&) { ++beeps; };
    ASSERT_TRUE(TabToTable());
    struct Case {
        const char* typed;
        int frame;  // where the frame stays: the last number the digits made
        int beeped; // the digit refused, and Enter
    };
    for (const Case& c : {Case{"37", 3, 2}, Case{"99", 9, 2}, Case{"40", 4, 2}, Case{"377", 3, 3},
                          Case{"123", 12, 2}}) {
        now += 10'000; // a key of its own
        const std::uint32_t spins = Spins();
        const int before = beeps;
        Type(c.typed);
        EXPECT_EQ(table->FocusSpot(), table->HotSpots().FindByID(c.frame)) << c.typed;
        Key(Qt::Key_Return);
        EXPECT_EQ(Spins(), spins) << c.typed;
        EXPECT_EQ(beeps - before, c.beeped) << c.typed;
        EXPECT_EQ(table->FocusSpot(), table->HotSpots().FindByID(c.frame)) << c.typed;
    }
    // Backspace takes the refused digit back: "37", Backspace, Enter plays 3.
    now += 10'000;
    Type("37");
    Key(Qt::Key_Backspace);
    Key(Qt::Key_Return);
    EXPECT_EQ(Number(), 3u);
    EXPECT_TRUE(errors.empty());
}

TEST_F(Form1Keyboard, DigitsTypedAfterAPauseStartANewNumber) {
    std::int64_t now = 0;
    table->SetKeyClock([&now] { return now; });
    ASSERT_TRUE(TabToTable());
    struct Case {
        std::int64_t pause; // between the two digits
        std::uint32_t played;
    };
    for (const Case& c : {Case{60'000, 7}, Case{vostrel::THotImage::kTypeAheadMs + 1, 7},
                          Case{vostrel::THotImage::kTypeAheadMs, 17}, Case{200, 17}}) {
        now += 10'000;
        Type("1");
        // The frame goes to the number typed so far.
        EXPECT_EQ(table->FocusSpot(), table->HotSpots().FindByID(1));
        now += c.pause;
        Type("7");
        EXPECT_EQ(table->FocusSpot(), table->HotSpots().FindByID(static_cast<int>(c.played)));
        Key(Qt::Key_Return);
        EXPECT_EQ(Number(), c.played) << c.pause;
    }
    // Escape forgets the digits typed.
    Type("1");
    Key(Qt::Key_Escape);
    Type("7");
    Key(Qt::Key_Return);
    EXPECT_EQ(Number(), 7u);
    EXPECT_TRUE(errors.empty());
}

TEST_F(Form1Keyboard, TypedNumberPlaysAtOnceWhileAutoIsDown) {
    auto* delay = form->findChild<QLineEdit*>(QStringLiteral("Edit1"));
    ASSERT_NE(delay, nullptr);
    delay->setText(QStringLiteral("5000")); // no tick during the test
    auto* autoButton = form->findChild<QToolButton*>(QStringLiteral("SpeedButton1"));
    QTest::mouseClick(autoButton, Qt::LeftButton);
    ASSERT_TRUE(autoButton->isChecked());
    ASSERT_TRUE(TabToTable());
    const std::uint32_t start = Spins();
    Type("5");
    Key(Qt::Key_Return);
    EXPECT_EQ(Spins(), start + 1);
    EXPECT_EQ(Number(), 5u);
    EXPECT_TRUE(autoButton->isChecked());
}

TEST_F(Form1Keyboard, AMouseClickNeitherFocusesTheTableNorMovesItsPicture) {
    // The window opens with the focus where it always did, on "Back".
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("Button3"));
    EXPECT_EQ(table->focusPolicy(), Qt::TabFocus);
    QTest::mouseClick(table, Qt::LeftButton, {}, QPoint(30, 50));
    EXPECT_EQ(Number(), 1u);
    EXPECT_FALSE(table->hasFocus());
    // The table keeps its picture where the layout put it, unscaled and opaque.
    EXPECT_FALSE(table->Stretch());
    EXPECT_FALSE(table->Proportional());
    EXPECT_FALSE(table->Center());
    EXPECT_FALSE(table->Transparent());
    const vostrel::TPictureMapping m = table->GetPictureMapping();
    EXPECT_EQ((std::vector<std::int32_t>{m.Wp, m.Hp, m.Wx, m.Wy, m.Wd, m.Hd, m.Ld, m.Td}),
              (std::vector<std::int32_t>{193, 368, 0, 0, 193, 368, 0, 0}));
}

TEST_F(Form1Keyboard, EveryFieldIsANamedAccessibleButtonWhosePressPlaysIt) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(table);
    ASSERT_NE(iface, nullptr);
    // The table is part of the window's tree.
    QAccessibleInterface* up = iface;
    while (up != nullptr && up->object() != form.get()) {
        up = up->parent();
    }
    EXPECT_NE(up, nullptr);

    ASSERT_EQ(iface->childCount(), 37);
    std::set<QString> names;
    for (int n = 0; n <= 36; ++n) {
        QAccessibleInterface* field = iface->child(n);
        ASSERT_NE(field, nullptr) << n;
        EXPECT_EQ(field->role(), QAccessible::Button) << n;
        const QString colour = n == 0     ? QStringLiteral("green")
                               : IsRed(n) ? QStringLiteral("red")
                                          : QStringLiteral("black");
        EXPECT_EQ(field->text(QAccessible::Name), QStringLiteral("%1 %2").arg(n).arg(colour));
        names.insert(field->text(QAccessible::Name));
        EXPECT_EQ(iface->indexOfChild(field), n);
        EXPECT_EQ(field->parent(), iface);
        // The field's place on the screen leads back to it.
        const QRect r = field->rect();
        EXPECT_EQ(iface->childAt(r.center().x(), r.center().y()), field) << n;
        ASSERT_NE(field->actionInterface(), nullptr);
        EXPECT_EQ(field->actionInterface()->actionNames(),
                  QStringList{QAccessibleActionInterface::pressAction()});
    }
    EXPECT_EQ(names.size(), 37u);

    // Pressing a field plays it; the table's name tells the highlighted field, as the
    // highlight changes (a screen reader hears the change of name).
    EXPECT_EQ(iface->text(QAccessible::Name), table->accessibleName());
    const std::uint32_t start = Spins();
    iface->child(23)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(Spins(), start + 1);
    EXPECT_EQ(Number(), 23u);
    EXPECT_EQ(iface->text(QAccessible::Name), table->accessibleName() + QStringLiteral(", 23 red"));
    iface->child(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(Number(), 0u);
    EXPECT_EQ(iface->text(QAccessible::Name),
              table->accessibleName() + QStringLiteral(", 0 green"));
    // The keyboard's field is the accessible focus.
    ASSERT_TRUE(TabToTable());
    ASSERT_NE(iface->focusChild(), nullptr);
    EXPECT_EQ(iface->focusChild()->text(QAccessible::Name), QStringLiteral("0 green"));
    EXPECT_TRUE(iface->focusChild()->state().focused);
    Key(Qt::Key_Down);
    EXPECT_EQ(iface->focusChild()->text(QAccessible::Name), QStringLiteral("2 black"));
}

// What goes to a screen reader: the accessibility events the table sends, as it sends them.
class AccessibleEvents {
  public:
    explicit AccessibleEvents(QObject* watched) : watched_(watched) {
        vostrel::THotImage::AccessibleEventObserver() = [this](const QAccessibleEvent& e) {
            Record(e);
        };
    }
    ~AccessibleEvents() { vostrel::THotImage::AccessibleEventObserver() = nullptr; }
    AccessibleEvents(const AccessibleEvents&) = delete;
    AccessibleEvents& operator=(const AccessibleEvents&) = delete;

    struct Seen {
        QAccessible::Event type;
        QString value; // of a value change
    };
    std::vector<Seen> seen;
    int Count(QAccessible::Event type) const {
        return static_cast<int>(std::count_if(seen.begin(), seen.end(),
                                              [type](const Seen& e) { return e.type == type; }));
    }
    QStringList Values() const {
        QStringList out;
        for (const Seen& e : seen) {
            if (e.type == QAccessible::ValueChanged) {
                out << e.value;
            }
        }
        return out;
    }

  private:
    void Record(const QAccessibleEvent& event) {
        if (event.object() != watched_) {
            return;
        }
        QString value;
        if (event.type() == QAccessible::ValueChanged) {
            value = static_cast<const QAccessibleValueChangeEvent&>(event).value().toString();
        }
        seen.push_back({event.type(), value});
    }
    QObject* watched_;
};

TEST_F(Form1Keyboard, EveryControlTellsAssistiveTechnologyTheAreaThatTakesItsClicks) {
    form2->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form2));
    int checked = 0;
    for (QWidget* window : {static_cast<QWidget*>(form.get()), static_cast<QWidget*>(form2)}) {
        for (QWidget* w : window->findChildren<QWidget*>()) {
            if (!w->isVisible()) {
                continue;
            }
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
            ASSERT_NE(iface, nullptr) << w->objectName().toStdString();
            EXPECT_EQ(iface->rect(), QRect(w->mapToGlobal(QPoint(0, 0)), w->size()))
                << w->metaObject()->className() << " " << w->objectName().toStdString();
            ++checked;
        }
    }
    EXPECT_GT(checked, 60);
    // The check boxes take a click anywhere on their row, and say so.
    for (const auto& [name, width] :
         {std::pair{"CheckBox3", 113}, std::pair{"CheckBox2", 97}, std::pair{"CheckBox1", 97}}) {
        auto* box = W<QCheckBox>(name);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(box);
        EXPECT_EQ(iface->rect().width(), width) << name;
        const bool before = box->isChecked();
        QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {},
                          box->mapTo(form.get(), QPoint(width - 2, box->height() / 2)));
        EXPECT_NE(box->isChecked(), before) << name;
        EXPECT_EQ(iface->state().checked, box->isChecked()) << name;
    }
}

TEST_F(Form1Keyboard, TheTableTellsTheNumberPlayedAndTheMouseApart) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(table);
    ASSERT_NE(iface, nullptr);
    const QString own = table->accessibleName();
    AccessibleEvents events(table);
    QWindow* window = form->windowHandle();
    auto at = [this](QPoint p) { return table->mapTo(form.get(), p); };

    QTest::mouseMove(window, at(QPoint(97, 170)));
    QTest::mouseClick(window, Qt::LeftButton, {}, at(QPoint(97, 188)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->DisplaysCurrent(); }, 5000));
    ASSERT_EQ(Number(), 17u);
    EXPECT_EQ(iface->text(QAccessible::Name), own + QStringLiteral(", 17 black"));
    EXPECT_EQ(iface->text(QAccessible::Value), QStringLiteral("17 black"));
    EXPECT_EQ(events.Values(), QStringList{QStringLiteral("17 black")});
    EXPECT_GE(events.Count(QAccessible::NameChanged), 1);

    // Hovering 5 tells 5 in the description, and the name and value keep 17.
    events.seen.clear();
    QTest::mouseMove(window, at(QPoint(97, 80)));
    EXPECT_EQ(table->HighlightedSpot(), table->HotSpots().FindByID(5));
    EXPECT_EQ(iface->text(QAccessible::Description), QStringLiteral("5 red"));
    EXPECT_EQ(iface->text(QAccessible::Name), own + QStringLiteral(", 17 black"));
    EXPECT_EQ(iface->text(QAccessible::Value), QStringLiteral("17 black"));
    EXPECT_GE(events.Count(QAccessible::DescriptionChanged), 1);
    EXPECT_EQ(events.Count(QAccessible::NameChanged), 0);
    EXPECT_TRUE(events.Values().isEmpty());
    // Leaving the picture drops the hovered number, not the one played.
    QTest::mouseMove(window, at(QPoint(-60, 80)));
    EXPECT_FALSE(table->HighlightVisible());
    // What is left is the table's own hint: what a click does.
    EXPECT_EQ(iface->text(QAccessible::Description), table->Hint());
    EXPECT_FALSE(iface->text(QAccessible::Description).contains(QStringLiteral("5 red")));
    EXPECT_EQ(iface->text(QAccessible::Name), own + QStringLiteral(", 17 black"));

    // The same number played again is announced again; so is every number typed.
    events.seen.clear();
    QTest::mouseClick(window, Qt::LeftButton, {}, at(QPoint(97, 188)));
    ASSERT_TRUE(TabToTable());
    Type("23");
    Key(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->DisplaysCurrent(); }, 5000));
    EXPECT_EQ(events.Values(), (QStringList{QStringLiteral("17 black"), QStringLiteral("23 red")}));
    EXPECT_EQ(iface->text(QAccessible::Name), own + QStringLiteral(", 23 red"));

    // Reset: no number played.
    events.seen.clear();
    QTest::mouseClick(W<QPushButton>("Button1"), Qt::LeftButton);
    EXPECT_EQ(iface->text(QAccessible::Name), own);
    EXPECT_EQ(iface->text(QAccessible::Value), QString());
    EXPECT_GE(events.Count(QAccessible::NameChanged), 1);
    EXPECT_TRUE(errors.empty());
}

} // namespace
