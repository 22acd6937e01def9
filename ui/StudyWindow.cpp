// SPDX-License-Identifier: MIT
#include "StudyWindow.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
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
#include <string>
#include <utility>
#include <vector>

#include "Cpus.h"
#include "ErrorHandler.h"
#include "MonteCarloJson.h"
#include "Options.h"
#include "Output.h"
#include "Plot.h"
#include "PlotInput.h"
#include "RunSettings.h"
#include "StudyPicture.h"
#include "StudyRun.h"
#include "UsageError.h"
#include "WindowLook.h"

using vostrel::sim::MonteCarloConfig;
using vostrel::sim::MonteCarloResult;
using vostrel::sim::NumberText;
using vostrel::sim::UsageError;

// A study on show: its settings, its figures and the picture that points into them.
struct StudyWindow::Study {
    MonteCarloConfig config;
    std::shared_ptr<const MonteCarloResult> result;
    vostrel::sim::MonteCarloPlot plot;
};

namespace {

// The progressions in the answers' columns.
constexpr const char* kSystems[3] = {"Martingale", "Modified Martingale", "Flat bet"};

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

QString Number(double v, int decimals = 2) {
    return Q(NumberText(v, decimals));
}

// A field's text as the command line reads an option's value; blanks around it are no part of
// the number.
std::string FieldText(const QLineEdit* edit) {
    return edit->text().trimmed().toStdString();
}

// A fresh seed, not from the clock alone: two studies started in the same second differ.
std::uint64_t DrawSeed() {
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

// One cell of the answers: its text, and what a screen reader says of it.
struct Cell {
    QString text;
    QString spoken;
    bool untrusted = false;
};

Cell ShareCell(const vostrel::sim::Share& s) {
    Cell c;
    c.text = Number(100 * s.value) + QStringLiteral(" (") + Number(100 * s.low) +
             QStringLiteral(" to ") + Number(100 * s.high) + QLatin1Char(')');
    c.spoken = Number(100 * s.value) + QStringLiteral("%, 95% interval ") + Number(100 * s.low) +
               QStringLiteral(" to ") + Number(100 * s.high) + QLatin1Char('%');
    c.untrusted = s.games > 0 && !s.trusted;
    return c;
}

Cell EstimateCell(double value, const vostrel::sim::Estimate& e) {
    Cell c;
    c.text = Number(value);
    c.spoken = c.text;
    if (e.standardError) {
        const QString interval = Number(e.low) + QStringLiteral(" to ") + Number(e.high);
        c.text += QStringLiteral(" (") + interval + QLatin1Char(')');
        c.spoken += QStringLiteral(", 95% interval ") + interval;
        c.untrusted = !e.trusted;
    }
    return c;
}

Cell PlainCell(const QString& text) {
    return Cell{text, text, false};
}

} // namespace

StudyWindow::StudyWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Study"));
    setWindowFlag(Qt::Window);
    setWindowTitle(QStringLiteral("Study"));
    setAccessibleName(QStringLiteral("Study"));
    setFont(WindowFont());
    run_worker_ = new StudyRun(this);
    BuildLayout();
    seed_->setText(QString::number(DrawSeed()));
    TakeSettings(vostrel::Settings{});
    progressTimer_.setInterval(100);
    connect(&progressTimer_, &QTimer::timeout, this, [this] { ShowProgress(); });
    CheckFields();
    resize(1100, 720);
}

StudyWindow::~StudyWindow() {
    // Its threads end before anything they might hand over to is gone.
    run_worker_->Cancel();
}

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
        edit->setAccessibleName(QString(label).remove(QLatin1Char('&')).remove(QLatin1Char(':')));
        edit->setToolTip(tip);
        edit->setAccessibleDescription(tip);
        form->addRow(caption, edit);
        connect(edit, &QLineEdit::textChanged, this, [this] { CheckFields(); });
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
    bankroll_->setPlaceholderText(QStringLiteral("none"));
    target_->setPlaceholderText(QStringLiteral("none"));
    auto* seedRow = new QHBoxLayout;
    seed_ = new QLineEdit(this);
    seed_->setObjectName(QStringLiteral("seed"));
    seed_->setAccessibleName(QStringLiteral("Seed"));
    const QString seedTip =
        QStringLiteral("The same seed plays the same evenings again: 0 to 18446744073709551615");
    seed_->setToolTip(seedTip);
    seed_->setAccessibleDescription(seedTip);
    connect(seed_, &QLineEdit::textChanged, this, [this] { CheckFields(); });
    connect(seed_, &QLineEdit::returnPressed, this, [this] { RunClick(); });
    newSeed_ = new QPushButton(QStringLiteral("&New seed"), this);
    newSeed_->setObjectName(QStringLiteral("newSeed"));
    connect(newSeed_, &QPushButton::clicked, this, [this] { NewSeedClick(); });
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
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, [this] { CancelClick(); });

    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("progress"));
    progress_->setRange(0, 1000);
    progress_->setValue(0);
    progress_->setFormat(QStringLiteral("%p%"));
    progress_->setAccessibleName(QStringLiteral("Progress of the study"));
    left->addWidget(progress_);
    state_ = new QLabel(QStringLiteral("No study run yet."), this);
    state_->setObjectName(QStringLiteral("state"));
    state_->setWordWrap(true);
    left->addWidget(state_);
    left->addStretch(1);

    auto* commandLabel = new QLabel(QStringLiteral("Command &line:"), this);
    // Wrapped at its blanks, so that the whole command is in sight; selectable to copy a part.
    command_ = new QLabel(this);
    command_->setObjectName(QStringLiteral("command"));
    command_->setWordWrap(true);
    command_->setTextFormat(Qt::PlainText);
    command_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    command_->setFocusPolicy(Qt::StrongFocus);
    command_->setFrameShape(QFrame::StyledPanel);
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
    answers_ = new QTableWidget(0, 3, answersPage);
    answers_->setObjectName(QStringLiteral("answers"));
    answers_->setAccessibleName(QStringLiteral("Answers"));
    answers_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    answers_->setSelectionMode(QAbstractItemView::SingleSelection);
    answers_->setTabKeyNavigation(false); // Tab leaves the table; arrows move inside it
    answers_->setWordWrap(false);
    QStringList headers;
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
    notes_->setFocusPolicy(Qt::StrongFocus);
    answersLayout->addWidget(notes_);
    answersLayout->addStretch(1);
    tabs_->addTab(answersPage, QStringLiteral("&Answers"));

    auto* scroll = new QScrollArea(tabs_);
    scroll->setObjectName(QStringLiteral("pictures"));
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    picture_ = new StudyPicture(scroll);
    scroll->setWidget(picture_);
    tabs_->addTab(scroll, QStringLiteral("P&ictures"));
    outer->addWidget(tabs_, 1);
}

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
    if (spins_->text().isEmpty()) {
        spins_->setText(QStringLiteral("300"));
    }
    if (games_->text().isEmpty()) {
        games_->setText(QStringLiteral("10000"));
    }
}

void StudyWindow::ShowStudy() {
    show();
    raise();
    activateWindow();
}

namespace {

// Reads the fields in their order on screen; bad names the first one that is out of range.
MonteCarloConfig ReadFields(const std::vector<std::pair<QLineEdit*, const char*>>& numeric,
                            QLineEdit* spins, QLineEdit* games, QLineEdit* bankroll,
                            QLineEdit* target, QLineEdit* seed, QWidget** bad) {
    MonteCarloConfig c;
    const auto read = [bad](QLineEdit* edit, std::uint64_t lo, std::uint64_t hi,
                            const char* option) {
        try {
            return vostrel::sim::ParseUnsigned(FieldText(edit), lo, hi,
                                               edit->accessibleName().toStdString() + " (" +
                                                   option + ")");
        } catch (const UsageError&) {
            *bad = edit;
            throw;
        }
    };
    for (const auto& [edit, name] : numeric) {
        const vostrel::sim::NumericSetting* n = vostrel::sim::FindNumericSetting(name);
        const std::string option = std::string("--") + n->name;
        c.settings.*(n->field) = static_cast<std::int16_t>(
            read(edit, static_cast<std::uint64_t>(n->range.min),
                 static_cast<std::uint64_t>(n->range.max), option.c_str()));
    }
    c.spinsPerGame = read(spins, 1, vostrel::sim::kMaxSpins, "--spins");
    c.games = read(games, 1, vostrel::sim::kMaxGames, "--games");
    const auto limit = [&](QLineEdit* edit, const char* option) -> std::int64_t {
        if (FieldText(edit).empty()) {
            return 0;
        }
        return static_cast<std::int64_t>(
            read(edit, 1, static_cast<std::uint64_t>(vostrel::sim::kMaxLimit), option));
    };
    c.limits.bankroll = limit(bankroll, "--bankroll");
    c.limits.target = limit(target, "--target");
    c.seed = read(seed, 0, UINT64_MAX, "--seed");
    return c;
}

} // namespace

MonteCarloConfig StudyWindow::Read(QWidget** bad) const {
    MonteCarloConfig c =
        ReadFields({{repeats_, "repeats"}, {startBet_, "start-bet"}, {maxBet_, "max-bet"}}, spins_,
                   games_, bankroll_, target_, seed_, bad);
    c.settings.LowHigh = lowHigh_->isChecked();
    c.settings.EvenOdd = evenOdd_->isChecked();
    c.settings.RedBlack = redBlack_->isChecked();
    c.threads = vostrel::sim::UsableCpus();
    return c;
}

MonteCarloConfig StudyWindow::ReadConfig() const {
    QWidget* bad = nullptr;
    return Read(&bad);
}

void StudyWindow::CheckFields() {
    QWidget* bad = nullptr;
    try {
        Read(&bad);
    } catch (const UsageError& e) {
        const QString message = QString::fromUtf8(e.what());
        if (error_->text() != message) {
            error_->setText(message);
            QAccessibleEvent alert(error_, QAccessible::Alert);
            QAccessible::updateAccessibility(&alert);
        }
        commandLine_.clear();
        command_->clear();
        command_->setAccessibleDescription(QString());
        return;
    }
    error_->clear();
    UpdateCommandLine();
}

void StudyWindow::UpdateCommandLine() {
    try {
        const MonteCarloConfig c = ReadConfig();
        const std::vector<std::string> args = vostrel::sim::MonteCarloArguments(c);
        commandLine_ = Q(vostrel::sim::CommandLineText(args));
        // Shown in lines continued with a backslash, as a shell takes them pasted: a line
        // wrapped at a hyphen of "--pairs" or "low-high" would read as part of the command.
        // The run, the seed, the game's settings, the pairs, the limits.
        const auto group = [](const std::string& option) {
            for (const auto& [name, g] :
                 {std::pair{"--seed", 1}, std::pair{"--start-bet", 2}, std::pair{"--max-bet", 2},
                  std::pair{"--repeats", 2}, std::pair{"--pairs", 3}, std::pair{"--bankroll", 4},
                  std::pair{"--target", 4}, std::pair{"--yes", 4}}) {
                if (option == name) {
                    return g;
                }
            }
            return 0;
        };
        QString shown = QStringLiteral("vostrel-sim");
        int line = 0;
        for (const std::string& a : args) {
            if (a.rfind("--", 0) == 0 && group(a) != line) {
                line = group(a);
                shown += QStringLiteral(" \\\n ");
            }
            shown += QLatin1Char(' ') + Q(a);
        }
        command_->setText(shown);
        command_->setAccessibleDescription(commandLine_);
    } catch (const UsageError&) {
        commandLine_.clear();
        command_->clear();
        command_->setAccessibleDescription(QString());
    }
}

void StudyWindow::ShowError(const QString& message, QWidget* field) {
    if (field != nullptr) {
        field->setFocus(Qt::OtherFocusReason);
        if (auto* edit = qobject_cast<QLineEdit*>(field)) {
            edit->selectAll();
        }
    }
    ErrorBox::Show(message);
}

bool StudyWindow::Running() const {
    return run_worker_->Running();
}

const MonteCarloResult* StudyWindow::Shown() const {
    return shown_ ? shown_->result.get() : nullptr;
}

const MonteCarloConfig* StudyWindow::ShownConfig() const {
    return shown_ ? &shown_->config : nullptr;
}

void StudyWindow::RunClick() {
    if (Running()) {
        return;
    }
    MonteCarloConfig c;
    QWidget* bad = nullptr;
    try {
        c = Read(&bad);
    } catch (const UsageError& e) {
        ShowError(QString::fromUtf8(e.what()), bad);
        return;
    }
    // As vostrel-sim asks for --yes: a study this long is played only when the player says so.
    std::uint64_t spins = 0;
    if (__builtin_mul_overflow(c.games, c.spinsPerGame, &spins) ||
        spins > vostrel::sim::kMaxSpinsUnasked) {
        ErrorBox::Show(QStringLiteral("The study would play %1 spins, more than the "
                                      "1,000,000,000,000 played without asking; play fewer "
                                      "evenings or fewer spins, or use vostrel-sim --yes")
                           .arg(Number(static_cast<double>(spins), 0)));
        games_->setFocus(Qt::OtherFocusReason);
        return;
    }
    playing_ = c;
    const bool started = run_worker_->Start(
        c,
        [this](std::shared_ptr<const MonteCarloResult> result) {
            ShowStudyResult(std::move(result));
        },
        [this](const QString& message) {
            SetRunning(false);
            state_->setText(QStringLiteral("The study failed."));
            ErrorBox::Show(message);
            emit StudyEnded();
        });
    if (started) {
        SetRunning(true);
        state_->setText(QStringLiteral("Playing %1 evenings of %2 spins...")
                            .arg(Number(static_cast<double>(c.games), 0),
                                 Number(static_cast<double>(c.spinsPerGame), 0)));
    }
}

void StudyWindow::CancelClick() {
    if (!Running()) {
        return;
    }
    run_worker_->Cancel();
    SetRunning(false);
    progress_->setValue(0);
    state_->setText(shown_ ? QStringLiteral("Cancelled; the answers shown are of the study before.")
                           : QStringLiteral("Cancelled."));
}

void StudyWindow::SetRunning(bool running) {
    for (QWidget* w : std::initializer_list<QWidget*>{lowHigh_, evenOdd_, redBlack_, repeats_,
                                                      startBet_, maxBet_, spins_, games_, bankroll_,
                                                      target_, seed_, newSeed_, run_}) {
        w->setEnabled(!running);
    }
    // Disabling the focused Cancel would hand the keyboard to whatever comes next.
    const bool cancelFocused = cancel_->hasFocus();
    cancel_->setEnabled(running);
    savePicture_->setEnabled(!running && shown_ != nullptr);
    saveResults_->setEnabled(!running && shown_ != nullptr);
    if (running) {
        progress_->setValue(0);
        progressTimer_.start();
        cancel_->setFocus(Qt::OtherFocusReason);
    } else {
        progressTimer_.stop();
        if (cancelFocused || focusWidget() == nullptr || !focusWidget()->isEnabled()) {
            run_->setFocus(Qt::OtherFocusReason);
        }
    }
}

void StudyWindow::ShowProgress() {
    progress_->setValue(static_cast<int>(run_worker_->Progress() * 1000));
}

void StudyWindow::ShowStudyResult(std::shared_ptr<const MonteCarloResult> result) {
    auto study = std::make_shared<Study>();
    study->config = playing_;
    study->result = std::move(result);
    study->plot = vostrel::sim::MonteCarloPlotOf(study->config, *study->result);
    shown_ = study;
    progress_->setValue(1000);
    SetRunning(false);
    ShowAnswers();
    picture_->SetPlot(study, &study->plot);
    state_->setText(QStringLiteral("Done: %1 evenings of %2 spins, seed %3.")
                        .arg(Number(static_cast<double>(study->config.games), 0),
                             Number(static_cast<double>(study->config.spinsPerGame), 0))
                        .arg(study->config.seed));
    emit StudyEnded();
}

void StudyWindow::ShowAnswers() {
    const MonteCarloResult& r = *shown_->result;
    const vostrel::sim::ProgressionFigures* systems[3] = {&r.martingale, &r.modified, &r.flat};
    const bool limited = r.limits.Any();
    struct Row {
        QString name;
        std::function<Cell(const vostrel::sim::ProgressionFigures&)> cell;
    };
    const QString of = limited ? QStringLiteral(" (under the limits)") : QString();
    std::vector<Row> rows = {
        {QStringLiteral("Evenings ahead (%)") + of,
         [](const auto& f) { return ShareCell(f.headline.ahead); }},
        {QStringLiteral("Evenings even (%)") + of,
         [](const auto& f) { return ShareCell(f.headline.even); }},
        {QStringLiteral("Evenings behind (%)") + of,
         [](const auto& f) { return ShareCell(f.headline.behind); }},
        {QStringLiteral("Mean loss per evening (chips)") + of,
         [](const auto& f) {
             return EstimateCell(f.headline.meanLoss, f.headline.meanLossEstimate);
         }},
        {QStringLiteral("Loss per 100 spins (chips)") + of,
         [](const auto& f) {
             return EstimateCell(f.headline.lossPer100Spins, f.headline.lossPer100SpinsEstimate);
         }},
        {QStringLiteral("Evenings ruined (%)"),
         [](const auto& f) {
             return f.headline.ruined ? ShareCell(*f.headline.ruined)
                                      : PlainCell(QStringLiteral("no bankroll set"));
         }},
        {QStringLiteral("Bankroll that held in 95% of evenings (chips)"),
         [](const auto& f) {
             return PlainCell(Number(static_cast<double>(f.headline.bankroll95), 0));
         }},
        {QStringLiteral("Chips staked per evening (mean)"),
         [](const auto& f) { return PlainCell(Number(f.headline.stakedMean)); }},
        {QStringLiteral("Edge paid per chip staked (%)"),
         [](const auto& f) {
             if (!f.edgePaid) {
                 return PlainCell(QStringLiteral("n/a"));
             }
             Cell c;
             c.text = Number(100 * *f.edgePaid);
             c.spoken = c.text + QLatin1Char('%');
             if (f.edgeLow && f.edgeHigh) {
                 const QString interval =
                     Number(100 * *f.edgeLow) + QStringLiteral(" to ") + Number(100 * *f.edgeHigh);
                 c.text += QStringLiteral(" (") + interval + QLatin1Char(')');
                 c.spoken += QStringLiteral(", 95% interval ") + interval + QLatin1Char('%');
                 c.untrusted = !f.edgeTrusted;
             }
             return c;
         }},
        {QStringLiteral("House edge (%)"),
         [](const auto&) { return PlainCell(Number(100 * vostrel::sim::kHouseEdge)); }},
    };
    answers_->clearContents();
    answers_->setRowCount(static_cast<int>(rows.size()));
    bool anyUntrusted = false;
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        auto* header = new QTableWidgetItem(rows[static_cast<std::size_t>(i)].name);
        answers_->setVerticalHeaderItem(i, header);
        for (int k = 0; k < 3; ++k) {
            const Cell c = rows[static_cast<std::size_t>(i)].cell(*systems[k]);
            auto* item = new QTableWidgetItem(c.text + (c.untrusted ? QStringLiteral(" *") : ""));
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            const QString spoken = QLatin1String(kSystems[k]) + QStringLiteral(", ") +
                                   rows[static_cast<std::size_t>(i)].name + QStringLiteral(": ") +
                                   c.spoken +
                                   (c.untrusted ? QStringLiteral(", not to be trusted") : "");
            item->setData(Qt::AccessibleTextRole, spoken);
            item->setToolTip(spoken);
            answers_->setItem(i, k, item);
            anyUntrusted = anyUntrusted || c.untrusted;
        }
    }
    QString notes =
        QStringLiteral("In brackets: 95% intervals; shares have exact (Clopper-Pearson) ones. "
                       "The edge paid per chip staked is the house edge whatever the system: "
                       "a system only changes how much is staked and how the losses fall.");
    if (limited) {
        notes += QStringLiteral(" With the limits (") + Q(vostrel::sim::LimitsText(r.limits)) +
                 QStringLiteral(") the shares and the loss are of the results under them.");
    }
    if (anyUntrusted) {
        notes += QStringLiteral(" * Not to be trusted: too few evenings had what makes the "
                                "figure's tail (a breakdown, a bet) for the interval to hold "
                                "the true value 95% of the time.");
    }
    // The table as tall as its rows, so that the notes follow right below it.
    int height = answers_->horizontalHeader()->height() + 2 * answers_->frameWidth();
    for (int i = 0; i < answers_->rowCount(); ++i) {
        height += answers_->rowHeight(i);
    }
    answers_->setFixedHeight(height);
    notes_->setText(notes);
    notes_->setAccessibleName(notes);
}

void StudyWindow::NewSeedClick() {
    seed_->setText(QString::number(DrawSeed()));
}

void StudyWindow::SavePicture(const QString& path) const {
    if (!shown_) {
        return;
    }
    vostrel::sim::WriteMonteCarloPlot(QFile::encodeName(path).toStdString(), shown_->plot);
}

void StudyWindow::SaveResults(const QString& path) const {
    if (!shown_) {
        return;
    }
    std::string json;
    vostrel::sim::AppendMonteCarloJson(json, shown_->config, *shown_->result);
    json += '\n';
    vostrel::sim::WriteFileReplacing(QFile::encodeName(path).toStdString(), json, "Save results");
}

namespace {

// The file chosen in Qt's own save dialog (one that tests can drive), with the suffix of the
// chosen filter added to a name without one; empty when cancelled.
QString ChooseFile(QWidget* parent, const QString& title, const QStringList& filters,
                   const QStringList& suffixes, const QString& name) {
    QFileDialog dialog(parent, title);
    dialog.setObjectName(QStringLiteral("studySaveDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(suffixes.front());
    dialog.selectFile(name);
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog, filters, suffixes](const QString& filter) {
                         dialog.setDefaultSuffix(
                             suffixes[std::max<qsizetype>(0, filters.indexOf(filter))]);
                     });
    PrepareFileDialog(&dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    // The dialog adds its default suffix only in some cases (not with a single type, say): a
    // name without an extension gets the chosen type's here.
    QString chosen = dialog.selectedFiles().front();
    if (QFileInfo(chosen).suffix().isEmpty()) {
        chosen += QLatin1Char('.') +
                  suffixes[std::max<qsizetype>(0, filters.indexOf(dialog.selectedNameFilter()))];
    }
    return chosen;
}

} // namespace

void StudyWindow::SavePictureClick() {
    if (!shown_) {
        return;
    }
    const QString path =
        ChooseFile(this, QStringLiteral("Save picture"),
                   {QStringLiteral("PNG picture (*.png)"), QStringLiteral("SVG picture (*.svg)"),
                    QStringLiteral("PDF document (*.pdf)")},
                   {QStringLiteral("png"), QStringLiteral("svg"), QStringLiteral("pdf")},
                   QStringLiteral("study.png"));
    if (!path.isEmpty()) {
        RunHandler([&] { SavePicture(path); });
    }
}

void StudyWindow::SaveResultsClick() {
    if (!shown_) {
        return;
    }
    const QString path =
        ChooseFile(this, QStringLiteral("Save results"), {QStringLiteral("JSON file (*.json)")},
                   {QStringLiteral("json")}, QStringLiteral("study.json"));
    if (!path.isEmpty()) {
        RunHandler([&] { SaveResults(path); });
    }
}

void StudyWindow::CopyCommandClick() {
    CheckFields();
    if (commandLine_.isEmpty()) {
        ShowError(error_->text(), nullptr);
        return;
    }
    QApplication::clipboard()->setText(commandLine_);
    state_->setText(QStringLiteral("The command line is on the clipboard."));
}

void StudyWindow::closeEvent(QCloseEvent* event) {
    // A study nobody can see is not played on.
    CancelClick();
    QWidget::closeEvent(event);
    emit Closed();
}
