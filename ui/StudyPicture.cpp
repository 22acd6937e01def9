// SPDX-License-Identifier: MIT
#include "StudyPicture.h"

#include <QPainter>
#include <QPalette>

#include <utility>

#include "PlotPainter.h"

using vostrel::sim::NumberText;

namespace {

// Draws a Monte Carlo plot across the full width of a widget and tells the same figures in words.
// SetPlot takes the plot and its owner together, has DescribePlot build the text once, then asks
// the layout for a new height and the screen for a repaint. heightForWidth and paintEvent both
// start from MonteCarloPlotSize, which keeps the height asked for in step with the scale drawn at.
// A null plot_ means no study: height 0 and nothing painted.
QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

QString Number(double v, int decimals) {
    return Q(NumberText(v, decimals));
}

} // namespace

StudyPicture::StudyPicture(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("picture"));
    setFocusPolicy(Qt::StrongFocus); // a screen reader's user reaches it with Tab
    setAccessibleName(QStringLiteral("Picture of the study"));
    setAccessibleDescription(QStringLiteral("No study has been run yet."));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // QScrollArea asks the size policy whether height depends on width, so the flag is needed
    // beside the hasHeightForWidth override.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void StudyPicture::SetPlot(std::shared_ptr<const void> keep,
                           const vostrel::sim::MonteCarloPlot* plot) {
    // Letting go of the old owner may leave the old plot_ dangling, so both change before anything
    // reads the plot.
    keep_ = std::move(keep);
    plot_ = plot;
    description_ = plot_ != nullptr ? DescribePlot(*plot_) : QString();
    setAccessibleDescription(plot_ != nullptr ? description_
                                              : QStringLiteral("No study has been run yet."));
    updateGeometry();
    update();
}

int StudyPicture::heightForWidth(int width) const {
    if (plot_ == nullptr) {
        return 0;
    }
    const QSizeF size = vostrel::sim::MonteCarloPlotSize(*plot_);
    // Adding 0.5 before the cut rounds to the nearest pixel: a plot 900 by 1000 at width 600 gives
    // 666.67, so 667.
    return static_cast<int>(size.height() * width / size.width() + 0.5);
}

QSize StudyPicture::sizeHint() const {
    return QSize(600, heightForWidth(600));
}

void StudyPicture::paintEvent(QPaintEvent* /*event*/) {
    QPainter p(this);
    if (plot_ == nullptr) {
        return;
    }
    // Scaled as a drawing, not as pixels: at a scale of 2 every line and letter is drawn anew
    // at the screen's own resolution.
    const QSizeF size = vostrel::sim::MonteCarloPlotSize(*plot_);
    const double scale = width() / size.width();
    p.scale(scale, scale);
    vostrel::sim::DrawMonteCarloPlot(p, *plot_);
}

QString DescribePlot(const vostrel::sim::MonteCarloPlot& plot) {
    QStringList parts;
    QStringList title;
    for (const std::string& line : plot.title) {
        title << Q(line);
    }
    parts << title.join(QStringLiteral("; ")) + QLatin1Char('.');
    QStringList series;
    for (const auto& d : plot.distribution) {
        QString s = Q(d.name);
        // Mean, interval and median are each optional; one that is missing drops out with its own
        // words.
        if (d.mean) {
            s += QStringLiteral(" mean ") + Number(*d.mean, 2);
        }
        if (d.mean95) {
            s += QStringLiteral(" (95% interval ") + Number(d.mean95->low, 2) +
                 QStringLiteral(" to ") + Number(d.mean95->high, 2) + QLatin1Char(')');
        }
        if (d.median) {
            s += QStringLiteral(", median ") + Number(*d.median, 2);
        }
        series << s;
    }
    parts << Q(plot.resultName) + QStringLiteral(": ") + series.join(QStringLiteral("; ")) +
                 QLatin1Char('.');
    series.clear();
    for (const auto& b : plot.bankroll) {
        QString s = Q(b.name) + QLatin1Char(':');
        // kBankrollShares and needed are read by the same k, so their entries must stay in the
        // same order; commas go between the four, none after the last.
        for (int k = 0; k < 4; ++k) {
            s += QStringLiteral(" %1% of games with %2")
                     .arg(vostrel::sim::kBankrollShares[k])
                     .arg(Number(static_cast<double>(b.needed[k]), 0));
            s += k < 3 ? QStringLiteral(",") : QString();
        }
        series << s;
    }
    parts << QStringLiteral("Bankroll that held: ") + series.join(QStringLiteral("; ")) +
                 QLatin1Char('.');
    if (!plot.survival.empty()) {
        series.clear();
        for (const auto& c : plot.survival) {
            // back() on an empty list is undefined, so a curve without points is left out. The
            // last point holds the spins and the share as a fraction: 0.25 reads as 25%.
            if (!c.shares.empty()) {
                series << Q(c.name) + QStringLiteral(" ") +
                              Number(100 * c.shares.back().second, 2) + QStringLiteral("% after ") +
                              Number(static_cast<double>(c.shares.back().first), 0) +
                              QStringLiteral(" spins");
            }
        }
        parts << Q(plot.survivalName) + QStringLiteral(": ") + series.join(QStringLiteral("; ")) +
                     QLatin1Char('.');
    }
    return parts.join(QLatin1Char(' '));
}
