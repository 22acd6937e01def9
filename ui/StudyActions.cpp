// SPDX-License-Identifier: MIT
// The Study window's handlers: a study run and cancelled, its picture and results saved, its
// command line copied.
#include "StudyWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include <initializer_list>
#include <string>
#include <utility>

#include "ErrorHandler.h"
#include "MonteCarloJson.h"
#include "Options.h"
#include "Output.h"
#include "Plot.h"
#include "RunSettings.h"
#include "StudyRun.h"
#include "StudyWindowShared.h"
#include "UsageError.h"
#include "WindowLook.h"

using vostrel::sim::MonteCarloConfig;
using vostrel::sim::MonteCarloResult;
using vostrel::sim::UsageError;

using study_window::Number;

// Runs one study at a time for the window and saves what came out of it. RunClick reads the
// fields, keeps them in playing_ and hands them to run_worker_, which reports back through one of
// two callbacks, for a result or for an error message. shown_ holds the last finished study and
// stays in place through a later run, a cancel or a failure, so the save methods work from it and
// not from the fields. SetRunning moves the widgets between the idle and the running state and has
// to be called at every change between them.
bool StudyWindow::Running() const {
    return run_worker_->Running();
}

// Null until a study has finished. The pointer is borrowed from shown_, so do not keep it past the
// end of the next study, which replaces it.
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
        // Read throws at the first field it rejects and leaves that field in bad, so that
        // ShowError can put the focus there and select its text.
        c = Read(&bad);
    } catch (const UsageError& e) {
        ShowError(QString::fromUtf8(e.what()), bad);
        return;
    }
    // As vostrel-sim asks for --yes: a study this long is played only when the player says so.
    std::uint64_t spins = 0;
    // The builtin returns true when the product does not fit in spins. Without it a huge study
    // could wrap round to a small number and pass the comparison.
    if (__builtin_mul_overflow(c.games, c.spinsPerGame, &spins) ||
        spins > vostrel::sim::kMaxSpinsUnasked) {
        ErrorBox::Show(QStringLiteral("The study would play %1 spins, more than the "
                                      "1,000,000,000,000 played without asking; play fewer "
                                      "evenings or fewer spins, or use vostrel-sim --yes")
                           .arg(Number(static_cast<double>(spins), 0)));
        games_->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Stored before Start, because ShowStudyResult takes the configuration from playing_ and pairs
    // it with the result that arrives.
    playing_ = c;
    // Both callbacks capture this, so the window must still exist when either is called. If Start
    // returns false, the fields and buttons are left as they were.
    const bool started = run_worker_->Start(
        c,
        [this](std::shared_ptr<const MonteCarloResult> result) {
            ShowStudyResult(std::move(result));
        },
        [this](const QString& message) {
            // shown_ is not touched, so the answers of an earlier study stay and SetRunning
            // enables saving them again.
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
    // closeEvent calls this too, whether or not a study is being played; the return keeps the
    // status text of an idle window unchanged.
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
    // Saving needs a finished study and is off during a run, even when an earlier study is still
    // shown.
    savePicture_->setEnabled(!running && shown_ != nullptr);
    saveResults_->setEnabled(!running && shown_ != nullptr);
    if (running) {
        progress_->setValue(0);
        progressTimer_.start();
        // Run has just been disabled, so the keyboard goes to the one button that is of use during
        // a run.
        cancel_->setFocus(Qt::OtherFocusReason);
    } else {
        progressTimer_.stop();
        // Comes after the loop above, since Run cannot take the focus while it is disabled. A
        // focus that rests on another enabled widget of the window is left alone.
        if (cancelFocused || focusWidget() == nullptr || !focusWidget()->isEnabled()) {
            run_->setFocus(Qt::OtherFocusReason);
        }
    }
}

void StudyWindow::ShowProgress() {
    // The bar counts in thousandths and the cast cuts off the rest: 0.4567 shows as 456.
    // ShowStudyResult sets the full 1000 itself.
    progress_->setValue(static_cast<int>(run_worker_->Progress() * 1000));
}

void StudyWindow::SavePicture(const QString& path) const {
    if (!shown_) {
        return;
    }
    // The plot was made when the study finished, so the file shows that study even if the fields
    // have been edited since.
    vostrel::sim::WriteMonteCarloPlot(QFile::encodeName(path).toStdString(), shown_->plot);
}

void StudyWindow::SaveResults(const QString& path) const {
    if (!shown_) {
        return;
    }
    // The whole text is put together in memory first, so the file is not touched until the JSON is
    // complete.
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
                         // filters and suffixes run in parallel: "SVG picture (*.svg)" is at index
                         // 1 and gives "svg". indexOf returns -1 for an unknown filter, which max
                         // turns into the first entry.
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
    // "study" with the PNG filter becomes "study.png", while "study.v2" counts as having an
    // extension and is kept as it is.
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
        // The lambda holds path by reference, so it has to be run before this method returns.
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
    // Builds commandLine_ afresh from what the fields hold now. It comes back empty when a field
    // is rejected, and error_ then has the reason.
    CheckFields();
    if (commandLine_.isEmpty()) {
        ShowError(error_->text(), nullptr);
        return;
    }
    // Copies the command as a single line, not the text of command_, which is broken up with
    // backslashes for display.
    QApplication::clipboard()->setText(commandLine_);
    state_->setText(QStringLiteral("The command line is on the clipboard."));
}

void StudyWindow::closeEvent(QCloseEvent* event) {
    // A study nobody can see is not played on.
    CancelClick();
    // Closed is emitted after the base class has handled the event, so listeners hear of it last.
    QWidget::closeEvent(event);
    emit Closed();
}
