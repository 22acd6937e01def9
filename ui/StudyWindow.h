// SPDX-License-Identifier: MIT
#pragma once
// The Study window: many evenings of the main window's game played at once on worker threads,
// with the answers a player asks for (how often ahead, what it costs, how often ruined), their
// intervals and trust, the pictures of vostrel-sim's --plot, and the run's JSON and command line.

#include <QString>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>

#include "GameState.h"
#include "MonteCarlo.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableWidget;
class StudyPicture;
class StudyRun;

class StudyWindow : public QWidget {
    Q_OBJECT

  public:
    explicit StudyWindow(QWidget* parent = nullptr);
    ~StudyWindow() override;

    // Puts the main window's settings into the study's: the pairs, repeats, starting bet and
    // maximum. Ignored while a study runs, so that the settings shown stay those it plays.
    void TakeSettings(const vostrel::Settings& settings);
    // Shows the window and brings it to the front with the keyboard in it.
    void ShowStudy();

    // --- Handlers --------------------------------------------------------------------------
    void RunClick();
    void CancelClick();
    void NewSeedClick();
    void SavePictureClick();
    void SaveResultsClick();
    void CopyCommandClick();

    // The study the fields describe; throws vostrel::sim::UsageError with the message of the
    // first field that is not a whole number within its range.
    vostrel::sim::MonteCarloConfig ReadConfig() const;
    // Saves the picture (PNG, SVG or PDF by the name's extension) or the results as the JSON of
    // vostrel-sim --json; throws vostrel::sim::UsageError.
    void SavePicture(const QString& path) const;
    void SaveResults(const QString& path) const;

    bool Running() const;
    // The study on show, if any, and its settings.
    const vostrel::sim::MonteCarloResult* Shown() const;
    const vostrel::sim::MonteCarloConfig* ShownConfig() const;

  signals:
    // A study's answers and pictures are on show, or it failed.
    void StudyEnded();
    void Closed();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    struct Study;
    void BuildLayout();
    // The fields read in their order on screen; bad gets the first one out of range.
    vostrel::sim::MonteCarloConfig Read(QWidget** bad) const;
    // The first field out of range, named in the error line, or none.
    void CheckFields();
    void ShowError(const QString& message, QWidget* field);
    void SetRunning(bool running);
    void ShowStudyResult(std::shared_ptr<const vostrel::sim::MonteCarloResult> result);
    void ShowAnswers();
    void ShowProgress();
    void UpdateCommandLine();

    QCheckBox* lowHigh_ = nullptr;
    QCheckBox* evenOdd_ = nullptr;
    QCheckBox* redBlack_ = nullptr;
    QLineEdit* repeats_ = nullptr;
    QLineEdit* startBet_ = nullptr;
    QLineEdit* maxBet_ = nullptr;
    QLineEdit* spins_ = nullptr;
    QLineEdit* games_ = nullptr;
    QLineEdit* bankroll_ = nullptr;
    QLineEdit* target_ = nullptr;
    QLineEdit* seed_ = nullptr;
    QPushButton* newSeed_ = nullptr;
    QLabel* error_ = nullptr;
    QPushButton* run_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* state_ = nullptr;
    QLabel* command_ = nullptr;
    QString commandLine_; // what command_ shows, as a shell takes it
    QPushButton* copy_ = nullptr;
    QPushButton* savePicture_ = nullptr;
    QPushButton* saveResults_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QTableWidget* answers_ = nullptr;
    QLabel* notes_ = nullptr;
    StudyPicture* picture_ = nullptr;

    StudyRun* run_worker_ = nullptr;
    QTimer progressTimer_;
    // The settings of the study being played, then of the one on show.
    vostrel::sim::MonteCarloConfig playing_;
    std::shared_ptr<const Study> shown_;
};
