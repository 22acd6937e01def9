// SPDX-License-Identifier: MIT
// The Study window's answers: the table of each progression's figures with their intervals and
// trust, the notes below it, and the picture.
#include "StudyWindow.h"

#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QTableWidget>

#include <functional>
#include <utility>
#include <vector>

#include "RunSettings.h"
#include "StudyPicture.h"
#include "StudyWindowShared.h"

using vostrel::sim::MonteCarloResult;

using study_window::kSystems;
using study_window::Number;
using study_window::Q;

namespace {

// One cell of the answers: its text, and what a screen reader says of it.
struct Cell {
    QString text;
    // Carries the units and the words "95% interval", which the table leaves to its row names and
    // to the notes.
    QString spoken;
    // Adds a star to the text, a warning to the spoken form, and the footnote below the table.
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

// Without a standard error there is no interval to show: the cell is then the bare value, and the
// trusted flag is not looked at.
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

// Turns a finished result into the study on display. Config, result and plot are put into one new
// object, so that the table, the picture and the saved files all speak of the same run.
void StudyWindow::ShowStudyResult(std::shared_ptr<const MonteCarloResult> result) {
    auto study = std::make_shared<Study>();
    study->config = playing_;
    study->result = std::move(result);
    study->plot = vostrel::sim::MonteCarloPlotOf(study->config, *study->result);
    // Must come before SetRunning, which enables the save buttons only if shown_ is set, and
    // before ShowAnswers, which reads the figures from it.
    shown_ = study;
    progress_->setValue(1000);
    SetRunning(false);
    ShowAnswers();
    // The plot is a part of the study, so the shared pointer that owns it is passed along with the
    // plain pointer into it.
    picture_->SetPlot(study, &study->plot);
    // The seed goes in as an integer and not through Number: it may be as large as 2^64 - 1, and a
    // double holds every whole number exactly only up to 2^53.
    state_->setText(QStringLiteral("Done: %1 evenings of %2 spins, seed %3.")
                        .arg(Number(static_cast<double>(study->config.games), 0),
                             Number(static_cast<double>(study->config.spinsPerGame), 0))
                        .arg(study->config.seed));
    emit StudyEnded();
}

// Needs shown_ to be set. Fills the table from a list of rows, each with a name and a function
// that makes the cell for one system, so a new figure takes one more entry in that list.
void StudyWindow::ShowAnswers() {
    const MonteCarloResult& r = *shown_->result;
    // The order is that of the table's columns and must match kSystems, which names the system in
    // the spoken text.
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
             // ruined is optional, and it is read only after the test; without it the cell says
             // why there is no figure.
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
             // The edge paid is optional as well, and so are its two bounds: the interval and the
             // trust mark are added when both bounds are there.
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
    // Removes the cells of the study before but leaves the headers; the row headers are replaced
    // one by one in the loop.
    answers_->clearContents();
    answers_->setRowCount(static_cast<int>(rows.size()));
    bool anyUntrusted = false;
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        // The table takes ownership of the header and cell items, so they are not deleted here.
        auto* header = new QTableWidgetItem(rows[static_cast<std::size_t>(i)].name);
        answers_->setVerticalHeaderItem(i, header);
        for (int k = 0; k < 3; ++k) {
            const Cell c = rows[static_cast<std::size_t>(i)].cell(*systems[k]);
            auto* item = new QTableWidgetItem(c.text + (c.untrusted ? QStringLiteral(" *") : ""));
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // Names the system, the row and the value together, so that a cell makes sense when it
            // is read out on its own. The star is replaced by words here.
            const QString spoken = QLatin1String(kSystems[k]) + QStringLiteral(", ") +
                                   rows[static_cast<std::size_t>(i)].name + QStringLiteral(": ") +
                                   c.spoken +
                                   (c.untrusted ? QStringLiteral(", not to be trusted") : "");
            item->setData(Qt::AccessibleTextRole, spoken);
            item->setToolTip(spoken);
            answers_->setItem(i, k, item);
            // One marked cell is enough to bring in the footnote that explains the star.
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
    // Runs after the rows are filled. With ten rows of 30 pixels, a header of 25 and a frame of 1
    // at top and bottom, the height is 25 + 2 + 300 = 327.
    for (int i = 0; i < answers_->rowCount(); ++i) {
        height += answers_->rowHeight(i);
    }
    answers_->setFixedHeight(height);
    notes_->setText(notes);
    notes_->setAccessibleName(notes);
}
