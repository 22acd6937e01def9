// SPDX-License-Identifier: MIT
// The Study window and its controls: the game's settings, the run's, the buttons, the tabs.
#include "StudyWindow.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <random>

#include "RunSettings.h"
#include "StudyPicture.h"
#include "StudyRun.h"
#include "StudyWindowShared.h"
#include "WindowLook.h"

using study_window::kSystems;

namespace {

// A fresh seed, not from the clock alone: two studies started in the same second differ.
std::uint64_t DrawSeed() {
    std::random_device device;
    // Two 32-bit draws fill the high and the low half: 1 and 2 give 0x100000002. The cast comes
    // first because a 32-bit value cannot be shifted by 32.
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

} // namespace

StudyWindow::StudyWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Study"));
    // With this flag it is a window of its own even when it has a parent, which still owns and
    // deletes it.
    setWindowFlag(Qt::Window);
    setWindowTitle(QStringLiteral("Study"));
    setAccessibleName(QStringLiteral("Study"));
    setFont(WindowFont());
    run_worker_ = new StudyRun(this);
    // Every control must exist before the first setText below, since a changed text calls
    // CheckFields at once.
    BuildLayout();
    seed_->setText(QString::number(DrawSeed()));
    // On this first call the boxes for spins and evenings are empty, so they get their defaults
    // here too.
    TakeSettings(vostrel::Settings{});
    progressTimer_.setInterval(100);
    connect(&progressTimer_, &QTimer::timeout, this, [this] { ShowProgress(); });
    // The signals have called this while the form was being filled; this call judges the finished
    // form, whichever fields changed last.
    CheckFields();
    resize(1100, 720);
}

// The worker is a child object, which the base class would delete only after this class's own
// members are gone. Cancel waits for the study's thread, so this can take a moment while one runs.
StudyWindow::~StudyWindow() {
    // Its threads end before anything they might hand over to is gone.
    run_worker_->Cancel();
}

// Builds the controls in a column on the left and the tabs on the right, and connects them. It
// runs once, from the constructor; the values come afterwards.
void StudyWindow::BuildLayout() {
    auto* outer = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    outer->addLayout(left, 0);

    // A line edit with its label: the label's text names it to a screen reader, its mnemonic
    // reaches it from the keyboard.
    const auto field = [this](QFormLayout* form, const QString& label, const char* name,
                              const QString& tip) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(name));
        auto* caption = new QLabel(label, this);
        caption->setBuddy(edit);
        // The name is the label without its mnemonic and colon: "&Starting bet:" becomes "Starting
        // bet". It works on a copy, as remove changes the string it is called on.
        edit->setAccessibleName(QString(label).remove(QLatin1Char('&')).remove(QLatin1Char(':')));
        edit->setToolTip(tip);
        edit->setAccessibleDescription(tip);
        form->addRow(caption, edit);
        // textChanged also fires for texts set by the program, so TakeSettings and NewSeedClick
        // get their check through here.
        connect(edit, &QLineEdit::textChanged, this, [this] { CheckFields(); });
        // Enter goes straight to RunClick, past the Run button and whether it is enabled.
        connect(edit, &QLineEdit::returnPressed, this, [this] { RunClick(); });
        return edit;
    };

    auto* game = new QGroupBox(QStringLiteral("Game"), this);
    auto* gameForm = new QFormLayout(game);
    auto* pairs = new QVBoxLayout;
    lowHigh_ = new QCheckBox(QStringLiteral("&Low - High"), game);
    evenOdd_ = new QCheckBox(QStringLiteral("E&ven - Odd"), game);
    redBlack_ = new QCheckBox(QStringLiteral("Re&d - Black"), game);
    lowHigh_->setObjectName(QStringLiteral("lowHigh"));
    evenOdd_->setObjectName(QStringLiteral("evenOdd"));
    redBlack_->setObjectName(QStringLiteral("redBlack"));
    for (QCheckBox* box : {lowHigh_, evenOdd_, redBlack_}) {
        pairs->addWidget(box);
        connect(box, &QCheckBox::toggled, this, [this] { CheckFields(); });
    }
    auto* pairsLabel = new QLabel(QStringLiteral("Pairs played:"), game);
    gameForm->addRow(pairsLabel, pairs);
    // The tips take their limits from the constants that also bound the main window's up-downs; a
    // range with min 1 and max 20 reads "1 to 20".
    const auto range = [](vostrel::SettingRange r) {
        return QStringLiteral("%1 to %2").arg(r.min).arg(r.max);
    };
    repeats_ = field(gameForm, QStringLiteral("&Repeats before play:"), "repeats",
                     QStringLiteral("Repetitions of a chance before a bet opens on the other: ") +
                         range(vostrel::kRepeatsRange));
    startBet_ =
        field(gameForm, QStringLiteral("&Starting bet:"), "startBet",
              QStringLiteral("Chips of a bet's first stake: ") + range(vostrel::kStartBetRange));
    maxBet_ = field(gameForm, QStringLiteral("&Maximum bet:"), "maxBet",
                    QStringLiteral("The table maximum; a stake above it is a breakdown: ") +
                        range(vostrel::kMaxBetRange));
    left->addWidget(game);

    auto* evenings = new QGroupBox(QStringLiteral("Evenings"), this);
    auto* eveningForm = new QFormLayout(evenings);
    spins_ = field(eveningForm, QStringLiteral("S&pins per evening:"), "spins",
                   QStringLiteral("Spins of one evening: 1 to %1").arg(vostrel::sim::kMaxSpins));
    games_ = field(eveningForm, QStringLiteral("&Evenings:"), "games",
                   QStringLiteral("Evenings played, each with numbers of its own: 1 to %1")
                       .arg(vostrel::sim::kMaxGames));
    bankroll_ = field(eveningForm, QStringLiteral("&Bankroll:"), "bankroll",
                      QStringLiteral("Chips each system may lose in an evening; empty for no "
                                     "limit: 1 to %1")
                          .arg(vostrel::sim::kMaxLimit));
    target_ = field(eveningForm, QStringLiteral("&Target:"), "target",
                    QStringLiteral("A system that is this many chips ahead stops for the "
                                   "evening; empty for none: 1 to %1")
                        .arg(vostrel::sim::kMaxLimit));
    // An empty box is a valid entry here and means no limit; the grey "none" shows that without
    // being text of the field.
    bankroll_->setPlaceholderText(QStringLiteral("none"));
    target_->setPlaceholderText(QStringLiteral("none"));
    // The seed shares its row with a button, so it is wired by hand: a change made to the field
    // helper above has to be repeated here.
    auto* seedRow = new QHBoxLayout;
    seed_ = new QLineEdit(this);
    seed_->setObjectName(QStringLiteral("seed"));
    seed_->setAccessibleName(QStringLiteral("Seed"));
    // The upper end is the largest unsigned 64-bit number, so whatever DrawSeed returns fits.
    const QString seedTip =
        QStringLiteral("The same seed plays the same evenings again: 0 to 18446744073709551615");
    seed_->setToolTip(seedTip);
    seed_->setAccessibleDescription(seedTip);
    connect(seed_, &QLineEdit::textChanged, this, [this] { CheckFields(); });
    connect(seed_, &QLineEdit::returnPressed, this, [this] { RunClick(); });
    newSeed_ = new QPushButton(QStringLiteral("&New seed"), this);
    newSeed_->setObjectName(QStringLiteral("newSeed"));
    connect(newSeed_, &QPushButton::clicked, this, [this] { NewSeedClick(); });
    // The largest seed has 20 digits; room for 21 and 12 pixels more keep it wholly in sight. With
    // digits 8 pixels wide that is 180.
    seed_->setMinimumWidth(seed_->fontMetrics().horizontalAdvance(QStringLiteral("0")) * 21 + 12);
    seedRow->addWidget(seed_, 1);
    seedRow->addWidget(newSeed_);
    auto* seedLabel = new QLabel(QStringLiteral("See&d:"), this);
    seedLabel->setBuddy(seed_);
    eveningForm->addRow(seedLabel, seedRow);
    left->addWidget(evenings);

    error_ = new QLabel(this);
    error_->setObjectName(QStringLiteral("error"));
    error_->setWordWrap(true);
    error_->setStyleSheet(QStringLiteral("color: #b00000;"));
    error_->setAccessibleName(QStringLiteral("Error"));
    left->addWidget(error_);

    auto* buttons = new QHBoxLayout;
    run_ = new QPushButton(QStringLiteral("R&un"), this);
    run_->setObjectName(QStringLiteral("run"));
    cancel_ = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel_->setObjectName(QStringLiteral("cancel"));
    cancel_->setEnabled(false);
    connect(run_, &QPushButton::clicked, this, [this] { RunClick(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { CancelClick(); });
    buttons->addWidget(run_);
    buttons->addWidget(cancel_);
    left->addLayout(buttons);
    // Escape works wherever the focus is in this window and does not depend on the Cancel button
    // being enabled, so CancelClick can be called with no study running.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, [this] { CancelClick(); });

    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("progress"));
    // A thousand steps let the bar move by tenths of a percent, while its text shows whole ones:
    // 250 reads "25%".
    progress_->setRange(0, 1000);
    progress_->setValue(0);
    progress_->setFormat(QStringLiteral("%p%"));
    progress_->setAccessibleName(QStringLiteral("Progress of the study"));
    left->addWidget(progress_);
    state_ = new QLabel(QStringLiteral("No study run yet."), this);
    state_->setObjectName(QStringLiteral("state"));
    state_->setWordWrap(true);
    left->addWidget(state_);
    // The stretch takes the column's spare height, so the command line and the file buttons stay
    // at the bottom.
    left->addStretch(1);

    auto* commandLabel = new QLabel(QStringLiteral("Command &line:"), this);
    // Wrapped at its blanks, so that the whole command is in sight; selectable to copy a part.
    command_ = new QLabel(this);
    command_->setObjectName(QStringLiteral("command"));
    command_->setWordWrap(true);
    // Left to itself a QLabel guesses whether its text is markup; a command must appear character
    // for character.
    command_->setTextFormat(Qt::PlainText);
    command_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // This has to follow setTextInteractionFlags, which sets a focus policy of its own; in the
    // other order Tab would not reach the label.
    command_->setFocusPolicy(Qt::StrongFocus);
    command_->setFrameShape(QFrame::StyledPanel);
    // Room for three lines from the start, so that the column moves less when the command wraps:
    // at a line height of 16 this is 56 pixels.
    command_->setMinimumHeight(command_->fontMetrics().height() * 3 + 8);
    command_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    command_->setAccessibleName(QStringLiteral("Command line"));
    command_->setToolTip(QStringLiteral("The vostrel-sim command that plays this study"));
    commandLabel->setBuddy(command_);
    left->addWidget(commandLabel);
    left->addWidget(command_);
    auto* files = new QHBoxLayout;
    copy_ = new QPushButton(QStringLiteral("C&opy command line"), this);
    copy_->setObjectName(QStringLiteral("copyCommand"));
    savePicture_ = new QPushButton(QStringLiteral("Save &picture..."), this);
    savePicture_->setObjectName(QStringLiteral("savePicture"));
    saveResults_ = new QPushButton(QStringLiteral("Save re&sults..."), this);
    saveResults_->setObjectName(QStringLiteral("saveResults"));
    // Both save buttons wait for a study to be on show; the copy button needs none, since a
    // command can be told from the fields alone.
    savePicture_->setEnabled(false);
    saveResults_->setEnabled(false);
    connect(copy_, &QPushButton::clicked, this, [this] { CopyCommandClick(); });
    connect(savePicture_, &QPushButton::clicked, this, [this] { SavePictureClick(); });
    connect(saveResults_, &QPushButton::clicked, this, [this] { SaveResultsClick(); });
    left->addWidget(copy_);
    files->addWidget(savePicture_);
    files->addWidget(saveResults_);
    left->addLayout(files);

    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("tabs"));
    auto* answersPage = new QWidget(tabs_);
    auto* answersLayout = new QVBoxLayout(answersPage);
    // The 3 columns match the entries of kSystems; rows come only with answers.
    answers_ = new QTableWidget(0, 3, answersPage);
    answers_->setObjectName(QStringLiteral("answers"));
    answers_->setAccessibleName(QStringLiteral("Answers"));
    answers_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    answers_->setSelectionMode(QAbstractItemView::SingleSelection);
    answers_->setTabKeyNavigation(false); // Tab leaves the table; arrows move inside it
    answers_->setWordWrap(false);
    QStringList headers;
    // The headings follow the order of kSystems, so the cells of each row must be filled in that
    // order too.
    for (const char* system : kSystems) {
        headers << QLatin1String(system);
    }
    answers_->setHorizontalHeaderLabels(headers);
    answers_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    answers_->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    answers_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    answersLayout->addWidget(answers_);
    notes_ = new QLabel(answersPage);
    notes_->setObjectName(QStringLiteral("notes"));
    notes_->setWordWrap(true);
    notes_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Set after the interaction flags for the same reason as on the command label: the notes must
    // be reachable with Tab.
    notes_->setFocusPolicy(Qt::StrongFocus);
    answersLayout->addWidget(notes_);
    answersLayout->addStretch(1);
    tabs_->addTab(answersPage, QStringLiteral("&Answers"));

    auto* scroll = new QScrollArea(tabs_);
    scroll->setObjectName(QStringLiteral("pictures"));
    // The picture is made as wide as the view and takes its height from heightForWidth, so it
    // scrolls only up and down and needs no horizontal bar.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    picture_ = new StudyPicture(scroll);
    scroll->setWidget(picture_);
    tabs_->addTab(scroll, QStringLiteral("P&ictures"));
    // Only the tabs have a stretch, so a wider window gives its extra width to the answers and
    // pictures, not to the fields.
    outer->addWidget(tabs_, 1);
}

// Each field that changes calls CheckFields, so the form is also checked while half filled; the
// last change leaves the right verdict. Seed, bankroll and target are not touched.
void StudyWindow::TakeSettings(const vostrel::Settings& s) {
    if (Running()) {
        return;
    }
    lowHigh_->setChecked(s.LowHigh);
    evenOdd_->setChecked(s.EvenOdd);
    redBlack_->setChecked(s.RedBlack);
    repeats_->setText(QString::number(s.Repeats));
    startBet_->setText(QString::number(s.StartBet));
    maxBet_->setText(QString::number(s.MaxBet));
    // The main window has no such setting, so a number already typed stays: 500 is still 500 the
    // next time, while an emptied box gets 300 again.
    if (spins_->text().isEmpty()) {
        spins_->setText(QStringLiteral("300"));
    }
    if (games_->text().isEmpty()) {
        // With both defaults a study plays 10000 * 300 = 3,000,000 spins.
        games_->setText(QStringLiteral("10000"));
    }
}

void StudyWindow::ShowStudy() {
    show();
    // show does nothing for a window already open behind others, so it is also raised and given
    // the keyboard.
    raise();
    activateWindow();
}

void StudyWindow::NewSeedClick() {
    // The new text goes through textChanged to CheckFields like a typed one; no study is started.
    seed_->setText(QString::number(DrawSeed()));
}
