// SPDX-License-Identifier: MIT
#include "Unit1.h"

#include <QBitmap>
#include <QCheckBox>
#include <QEvent>
#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QShowEvent>
#include <QToolButton>

#include <utility>

#include "AccessiblePixels.h"
#include "Cologrid.h"
#include "DXTimer.h"
#include "ErrorHandler.h"
#include "Help.h"
#include "HotImage.h"
#include "Limits.h"
#include "Numbers.h"
#include "QtConvert.h"
#include "StudyWindow.h"
#include "Unit2.h"
#include "UpDown.h"
#include "WindowLook.h"
#include "ui_Unit1.h"

#include "Resources.h"

using vostrel::Label;

namespace {

// Text colours of the board's columns: black numbers, zero, red numbers (0x00BBGGRR).
constexpr int kBoardColours[3] = {0x82E3DC, 0x00FF00, 0x0000FF};

} // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent), ui_(std::make_unique<Ui::TForm1>()) {
    vostrel::InstallScreenPixelAccessibility();
    setObjectName(QStringLiteral("Form1"));
    ui_->setupUi(this);
    // The ranges come from the game; the stored layout gives the start positions.
    for (const auto& [upDown, range] : {std::pair{ui_->beszp, vostrel::kStartBetRange},
                                        std::pair{ui_->maxp, vostrel::kMaxBetRange},
                                        std::pair{ui_->ismbe, vostrel::kRepeatsRange},
                                        std::pair{ui_->UpDown1, vostrel::kDelayRange}}) {
        upDown->SetMin(range.min);
        upDown->SetMax(range.max);
    }

    setFont(WindowFont());

    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(777, 496);

    for (int i = 0; i < vostrel::kLabelCount; ++i) {
        const auto l = static_cast<Label>(i);
        labels_[i] = findChild<QLabel*>(QString::fromLatin1(vostrel::LabelName(l)));
    }

    // The board: black cells, bold 16-pixel numbers coloured by column, no input of its own.
    QFont boardFont(QStringLiteral("Arial"));
    boardFont.setPixelSize(16);
    boardFont.setBold(true);
    ui_->Mgrid1->setFont(boardFont);
    ui_->Mgrid1->SetOnSetting(
        [this](int row, int col, int& fcolor, bool& bold, bool& italic, bool& underline) {
            Mgrid1Setting(row, col, fcolor, bold, italic, underline);
        });
    ui_->Mgrid1->setFocusPolicy(Qt::NoFocus);
    // To a screen reader a board cell is its number and colour ("7 red"), not its padded text.
    ui_->Mgrid1->SetOnGetCellName([](int /*col*/, int /*row*/, QString& name) {
        bool ok = false;
        const int n = name.trimmed().toInt(&ok);
        if (!ok || n < 0 || n > 36) {
            name = name.trimmed();
            return;
        }
        const auto u = static_cast<std::uint32_t>(n);
        const char* colour = vostrel::IsRed(u) ? "red" : vostrel::IsBlack(u) ? "black" : "green";
        name = QStringLiteral("%1 %2").arg(n).arg(QLatin1String(colour));
    });
    ui_->Mgrid1->SetColumnNames(
        {QStringLiteral("Black numbers"), QStringLiteral("Zero"), QStringLiteral("Red numbers")});
    {
        QStringList rows{QStringLiteral("Latest spin")};
        for (int r = 1; r < vostrel::Board::kRows; ++r) {
            rows.append(QStringLiteral("%1 %2 before").arg(r).arg(r == 1 ? "spin" : "spins"));
        }
        ui_->Mgrid1->SetRowNames(rows);
    }

    ShowAutoPicture();
    LoadTable();
    // The table takes the keyboard after "Statistics", so the window still opens with the
    // focus on "Back".
    QWidget::setTabOrder(ui_->Button2, ui_->HotImage1);

    DXTimer1 = new TDXTimer(this);
    DXTimer1->setObjectName(QStringLiteral("DXTimer1"));
    DXTimer1->SetInterval(1000);
    DXTimer1->SetEnabled(false);
    DXTimer1->SetActiveOnly(false);
    DXTimer1->OnTimer = [this](QObject* sender, int lag) { DXTimer1Timer(sender, lag); };

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(500);
    // Never earlier than asked: the first repeat comes no sooner than 800 ms after the press.
    Timer1->setTimerType(Qt::PreciseTimer);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });

    frameTimer_.setSingleShot(true);
    connect(&frameTimer_, &QTimer::timeout, this, [this] { RefreshDisplays(); });

    // The settings the game reads follow the controls, once per change. An up-down's position
    // follows its edit box's text, and every step rewrites that text, so the text's change is
    // the one signal to follow; the maximum's box has its own handler.
    for (QCheckBox* box : {ui_->CheckBox1, ui_->CheckBox2, ui_->CheckBox3}) {
        connect(box, &QCheckBox::toggled, this, [this] { SyncSettings(); });
    }
    for (QLineEdit* edit : {ui_->Edit5, ui_->Edit2}) {
        connect(edit, &QLineEdit::textChanged, this, [this] { SyncSettings(); });
    }
    SyncSettings();

    connect(ui_->SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(ui_->Edit1, &QLineEdit::textChanged, this, [this] { Edit1Change(); });
    connect(ui_->Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(ui_->Edit3, &QLineEdit::textChanged, this, [this] { Edit3Change(); });
    connect(ui_->Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    for (QPushButton* button : {ui_->Button3, ui_->Button4}) {
        connect(button, &QPushButton::clicked, this, [this, button] { Button3Click(button); });
        button->installEventFilter(this);
    }

    // The Study window is reached without a control of its own: the layout stays as it is.
    auto* study = new QShortcut(QKeySequence(kStudyKey), this);
    connect(study, &QShortcut::activated, this, [this] { OpenStudy(); });
    for (QWidget* on : {static_cast<QWidget*>(this), static_cast<QWidget*>(ui_->HotImage1)}) {
        on->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(on, &QWidget::customContextMenuRequested, this,
                [this, on](const QPoint& at) { ShowContextMenu(on, at); });
    }

    // F1: the rule book; a tooltip on every setting and display says what it means.
    auto* rules = new QShortcut(QKeySequence(kRuleBookKey), this);
    connect(rules, &QShortcut::activated, this, [this] { OpenRuleBook(); });
    ApplyToolTips();

    FormCreate();
    RefreshDisplays();
}

TForm1::~TForm1() = default;

void TForm1::SetForm2(TForm2* form2) {
    form2_ = form2;
    if (form2_ != nullptr) {
        form2_->SetGame(&engine_);
    }
}

StudyWindow* TForm1::Study() {
    if (study_ == nullptr) {
        study_ = new StudyWindow(this);
        // Closing it leaves the program running; closing this window ends both.
        study_->setAttribute(Qt::WA_QuitOnClose, false);
    }
    return study_;
}

void TForm1::OpenStudy() {
    RunHandler([this] {
        Study()->TakeSettings(engine_.Settings());
        Study()->ShowStudy();
    });
}

void TForm1::FillContextMenu(QMenu& menu) {
    QAction* study = menu.addAction(QStringLiteral("&Study..."), this, [this] { OpenStudy(); });
    study->setObjectName(QStringLiteral("studyAction"));
    study->setShortcut(QKeySequence(kStudyKey));
    menu.addSeparator();
    QAction* rules =
        menu.addAction(QStringLiteral("&Rules of the game"), this, [this] { OpenRuleBook(); });
    rules->setObjectName(QStringLiteral("rulesAction"));
    rules->setShortcut(QKeySequence(kRuleBookKey));
    QAction* about =
        menu.addAction(QStringLiteral("&About Vostrel"), this, [this] { ShowAbout(this); });
    about->setObjectName(QStringLiteral("aboutAction"));
}

void TForm1::OpenRuleBook() {
    RunHandler([this] { ShowRuleBook(this); });
}

void TForm1::ApplyToolTips() {
    const QString repeats = QStringLiteral(
        "Repeats before play: how many spins in a row one side of a ticked pair must come "
        "before a bet opens on the other side (1 to 20)");
    const QString startBet =
        QStringLiteral("Starting bet: the first stake of every new bet, in chips (1 to 100)");
    const QString maxBet = QStringLiteral(
        "Maximum bet: the table maximum. A lost stake that would double above it is a "
        "breakdown; a new maximum starts both progressions again (2 to 32,760)");
    const QString delay = QStringLiteral(
        "Delay between automatic spins, in milliseconds (0: as fast as the window can)");
    const QString pair = QStringLiteral(
        "Play the %1 pair: after the set number of repeats on one side, bet on the other");
    const QString actual =
        QStringLiteral("Actual Win: the result since the start or the last Reset, in chips");
    const QString top = QStringLiteral("Top Win: the highest result so far (never below 0)");
    const QString bottom = QStringLiteral("Bottom: the lowest result so far (never above 0)");
    const QString breakdowns = QStringLiteral(
        "Breakdowns: how often a lost stake would have doubled above the maximum bet; the "
        "bet then closes and the progression starts again from the starting bet");
    const QString reps = QStringLiteral(
        "Repetitions: how many spins in a row the numbers have stayed on one side of the pair: "
        "with 0 a "
        "zero continues the run, without 0 only the spins since the latest zero count");
    const QString maxReps = QStringLiteral(
        "Max.Repetitions: the most spins in a row on one side of the pair so far, with and "
        "without 0");
    const struct {
        const char* names;
        QString tip;
    } tips[] = {
        {"CheckBox3", pair.arg(QStringLiteral("Low/High"))},
        {"CheckBox2", pair.arg(QStringLiteral("Even/Odd"))},
        {"CheckBox1", pair.arg(QStringLiteral("Red/Black"))},
        {"Label17 Edit5 ismbe", repeats},
        {"Label2 Edit2 beszp", startBet},
        {"Label3 Edit3 maxp", maxBet},
        {"Label1 Edit1 UpDown1", delay},
        {"SpeedButton1",
         QStringLiteral("Auto: while it is down a number is drawn after every delay")},
        {"Button1", QStringLiteral("Reset: a new game. The counts, the board, the statistics "
                                   "and Back/Forward are cleared; the settings stay")},
        {"GroupBox3", QStringLiteral("The Martingale: doubles its stake after every lost spin")},
        {"GroupBox4",
         QStringLiteral("The modified Martingale: doubles its stake after every lost spin and "
                        "also keeps a half-unit bet on the opposite chance")},
        {"Label5 ap_d Label8 ap_r", actual},
        {"Label6 csp_d Label9 csp_r", top},
        {"Label7 mp_d Label10 mp_r", bottom},
        {"Label11 buk_d Label12 buk_r", breakdowns},
        {"Label18 status", QStringLiteral("The bet now open, or Out of Play when there is none")},
        {"Label16 porsz", QStringLiteral("Number of Rounds: the spins played since the start "
                                         "or the last Reset")},
        {"GroupBox6 Label4 am am2 Label19 pp pp2 Label20 pf pf2", reps},
        {"GroupBox5 Label13 maxam maxam2 Label14 maxpp maxpp2 Label15 maxpf maxpf2", maxReps},
        {"Mgrid1", QStringLiteral("The last 21 numbers, the newest at the top: black numbers "
                                  "on the left, zero in the middle, red numbers on the right")},
        {"Button3", QStringLiteral("Back: the game as it stood one spin earlier (up to 32 "
                                   "spins); hold it down to step on")},
        {"Button4", QStringLiteral("Forward: the game one spin later again, after Back; hold "
                                   "it down to step on")},
        {"Button2", QStringLiteral("Statistics: how often each chance and each number has come, "
                                   "saved and loaded as a file")},
    };
    for (const auto& t : tips) {
        for (const QString& name :
             QString::fromLatin1(t.names).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (auto* w = findChild<QWidget*>(name)) {
                w->setToolTip(t.tip);
            }
        }
    }
    // The table: where no field is under the mouse, what a click does.
    ui_->HotImage1->SetHint(
        QStringLiteral("Click a number to play it; the number played last is shown grey"));
}

void TForm1::ShowContextMenu(QWidget* on, const QPoint& at) {
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("contextMenu"));
    FillContextMenu(menu);
    menu.exec(on->mapToGlobal(at));
}

void TForm1::ShowAtStart() {
    show();
    raise();
    activateWindow();
}

void TForm1::ShowAutoPicture() {
    // The picture's bottom-left pixel gives its transparent colour.
    RunHandler([this] {
        const QImage picture = vostrel::LoadAutoPicture();
        if (picture.isNull()) {
            return;
        }
        const auto transparent = [](const QImage& image, double scale) {
            QPixmap pixmap = QPixmap::fromImage(image);
            const QColor clear = image.pixelColor(0, image.height() - 1);
            pixmap.setMask(pixmap.createMaskFromColor(clear, Qt::MaskInColor));
            pixmap.setDevicePixelRatio(scale);
            return pixmap;
        };
        QIcon icon(transparent(picture, 1.0));
        // Drawn anew for finer screens: the icon picks the one drawn for the screen's scale.
        for (const double scale : vostrel::kPictureScales) {
            icon.addPixmap(transparent(vostrel::LoadAutoPicture(scale), scale));
        }
        ui_->SpeedButton1->setIcon(icon);
    });
}

void TForm1::LoadTable() {
    vostrel::THotImage* table = ui_->HotImage1;
    table->SetHotAreasOnly(true);
    // A player following a wheel may click one number twice in quick succession: each click
    // is a spin.
    table->SetDoubleClicks(false);
    table->SetHotCursor(QCursor(Qt::PointingHandCursor));
    table->OnClick = [this](vostrel::THotImage&) { HotImage1Click(); };
    // For the keyboard and screen readers: a field is named by its number and colour; its key
    // is its number, the spot's ID.
    table->OnGetSpotName = [](const vostrel::THotImage&, vostrel::TSpot* spot, QString& name) {
        const auto n = static_cast<std::uint32_t>(spot->ID);
        const char* colour = vostrel::IsRed(n) ? "red" : vostrel::IsBlack(n) ? "black" : "green";
        name = QStringLiteral("%1 %2").arg(spot->ID).arg(QLatin1String(colour));
    };
    RunHandler([table] {
        // The picture first: the widget takes its size.
        table->SetPicture(vostrel::LoadTablePicture());
        table->SetMaskPicture(vostrel::LoadTableMask());
        // Drawn anew for finer screens, so that the table stays sharp there.
        for (const double scale : vostrel::kPictureScales) {
            table->AddScaledPictures(scale, vostrel::LoadTablePicture(scale),
                                     vostrel::LoadTableMask(scale));
        }
        vostrel::LoadTableHotSpots(table->HotSpots());
    });
}

void TForm1::FormCreate() {
    Run([this] {
        ui_->Mgrid1->SetDoubleBuffered(true);
        engine_.Rng().SeedFromClock();
        // Both bankrolls at BankrollBase, every other progression field 0.
        engine_.ResetProgressions();
    });
}

void TForm1::showEvent(QShowEvent* event) {
    if (!centred_) {
        centred_ = true;
        // Before the window is mapped, so that the window manager offers no resizing at all.
        AdvertiseFixedSize(this);
        if (const QScreen* screen = this->screen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }
    QWidget::showEvent(event);
}

void TForm1::Run(const std::function<void()>& handler) {
    RunHandler([&] { ShowOnError(handler, [this] { RefreshDisplays(); }); });
    RefreshDisplays();
}

void TForm1::SyncSettings() {
    ++settingsSyncs_;
    vostrel::Settings& s = engine_.Settings();
    s.StartBet = ui_->beszp->Position();
    s.Repeats = ui_->ismbe->Position();
    s.LowHigh = ui_->CheckBox3->isChecked();
    s.EvenOdd = ui_->CheckBox2->isChecked();
    s.RedBlack = ui_->CheckBox1->isChecked();
    s.MaxBet = ui_->maxp->Position();
}

void TForm1::SpeedButton1Click() {
    Run([this] { SetAuto(ui_->SpeedButton1->isChecked()); });
}

void TForm1::SetAuto(bool down) {
    DXTimer1->SetEnabled(down);
    ui_->beszp->setEnabled(!down);
    ui_->Edit2->setEnabled(ui_->beszp->isEnabled());
    ui_->maxp->setEnabled(!down);
    ui_->Edit3->setEnabled(ui_->maxp->isEnabled());
}

void TForm1::Edit1Change() {
    Run([this] { DXTimer1->SetInterval(QStrToInt(ui_->Edit1->text())); });
}

void TForm1::Button1Click() {
    Run([this] {
        const bool ran = DXTimer1->Enabled();
        DXTimer1->SetEnabled(false);
        highlightDue_ = true;
        engine_.Reset(vostrel::Engine::Reseed::FromClock);
        DXTimer1->SetEnabled(ran);
    });
}

void TForm1::Edit3Change() {
    // Any new text of the box restarts the progressions, even one that leaves the position as
    // it was ("0320", letters); an arrow at the end of the range changes no text.
    Run([this] {
        SyncSettings();
        engine_.ResetProgressions();
    });
}

void TForm1::Button2Click() {
    Run([this] {
        if (form2_ == nullptr) {
            return;
        }
        form2_->show();
        form2_->raise();
        form2_->activateWindow();
    });
}

void TForm1::Button3Click(QObject* Sender) {
    Run([this, Sender] {
        const int tag = Sender != nullptr ? Sender->property("Tag").toInt() : 0;
        highlightDue_ = true;
        if (tag == 1) {
            engine_.Back();
        } else {
            engine_.Forward();
        }
    });
}

void TForm1::Button3MouseDown(QObject* Sender) {
    HeldButton = Sender != nullptr ? Sender->property("Tag").toInt() : 0;
    Timer1->setInterval(800);
    Timer1->start();
}

void TForm1::Button3MouseUp(QObject* /*Sender*/) {
    HeldButton = 0;
    Timer1->stop();
    Timer1->setInterval(800);
}

void TForm1::Timer1Timer() {
    Timer1->setInterval(100);
    if (HeldButton == 1) {
        Button3Click(ui_->Button3);
    } else if (HeldButton == 2) {
        Button3Click(ui_->Button4);
    }
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui_->Button3 || watched == ui_->Button4) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: // the second press of a quick second click
            Button3MouseDown(watched);
            break;
        case QEvent::MouseButtonRelease:
            // Seen before the button itself: the repeat stops, then a left-button release over
            // the button still gives the click's own step.
            Button3MouseUp(watched);
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::HotImage1Click() {
    // The spot's index in the list is its number.
    Run([this] { DXTimer1Timer(nullptr, ui_->HotImage1->HotSpotIndex()); });
}

void TForm1::DXTimer1Timer(QObject* Sender, int LagCount) {
    highlightDue_ = true;
    ShowOnError(
        [&] {
            if (Sender != nullptr) {
                engine_.SpinDrawn();
            } else {
                engine_.SpinNumber(static_cast<std::uint32_t>(LagCount));
            }
        },
        [&] {
            // A drawn spin that fails fails again at the next tick, which at a short delay
            // comes before the user can reach "Auto" once the box is closed: Auto comes up
            // first, then the error is shown.
            if (Sender != nullptr && ui_->SpeedButton1->isChecked()) {
                ui_->SpeedButton1->setChecked(false);
                SetAuto(false);
            }
            RefreshDisplays();
        });
    AfterSpin();
}

void TForm1::AfterSpin() {
    if (refreshMode_ == RefreshMode::EverySpin) {
        // Every display written and repainted for every spin, as a window without coalescing
        // would; the repaint comes with the next pass of the event loop.
        RefreshDisplays();
        for (QLabel* label : labels_) {
            label->update();
        }
        ui_->Mgrid1->update();
        return;
    }
    if (!sinceShown_.isValid() || sinceShown_.elapsed() >= kFrameMs) {
        RefreshDisplays();
        return;
    }
    if (!frameTimer_.isActive()) {
        frameTimer_.start(kFrameMs - static_cast<int>(sinceShown_.elapsed()));
    }
}

void TForm1::Mgrid1Setting(int /*ARow*/, int ACol, int& Fcolor, bool& /*Bold*/, bool& /*Italic*/,
                           bool& /*underline*/) {
    if (ACol >= 0 && ACol < 3) {
        Fcolor = kBoardColours[ACol];
    }
}

void TForm1::RefreshDisplays() {
    frameTimer_.stop();
    sinceShown_.start();
    ShowHighlight();
    if (shownGeneration_ == engine_.Generation()) {
        return;
    }
    shownGeneration_ = engine_.Generation();
    ++refreshCount_;
    for (int i = 0; i < vostrel::kLabelCount; ++i) {
        const auto l = static_cast<Label>(i);
        const std::int64_t value = engine_.LabelValue(l);
        const bool changed = l == Label::status ? engine_.StatusKind() != shownStatusKind_
                                                : value != shownValues_[i];
        if (changed || firstRefresh_) {
            shownValues_[i] = value;
            if (l == Label::status) {
                shownStatusKind_ = engine_.StatusKind();
            }
            const QString text = QString::fromStdString(engine_.LabelText(l));
            if (labels_[i] != nullptr && labels_[i]->text() != text) {
                labels_[i]->setText(text);
            }
        }
    }
    ShowBoard();
    if (form2_ != nullptr) {
        form2_->RefreshFromEngine();
    }
    firstRefresh_ = false;
}

void TForm1::ShowHighlight() {
    const int number = engine_.Highlighted();
    if (!highlightDue_ && number == shownHighlight_) {
        return;
    }
    highlightDue_ = false;
    shownHighlight_ = number;
    vostrel::THotImage* table = ui_->HotImage1;
    vostrel::TSpot* spot = number < 0 ? nullptr : table->HotSpots().FindByID(number);
    // Unchanged spot and state redraw nothing.
    table->HighlightSpot(spot, number < 0 ? 0 : 1);
    // Told to a screen reader whatever the mouse does with the highlight.
    table->SetCurrentSpot(spot);
}

void TForm1::ShowBoard() {
    const vostrel::Board& board = engine_.Board();
    if (board == shownBoard_ && !firstRefresh_) {
        return;
    }
    for (int row = 0; row < vostrel::Board::kRows; ++row) {
        for (int col = 0; col < vostrel::Board::kCols; ++col) {
            const std::string text = board.CellText(row, col);
            if (text != shownBoard_.CellText(row, col) || firstRefresh_) {
                ui_->Mgrid1->SetCell(col, row, QString::fromStdString(text));
            }
        }
    }
    shownBoard_ = board;
}
