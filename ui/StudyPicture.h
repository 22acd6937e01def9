// SPDX-License-Identifier: MIT
#pragma once
// The picture of a study in the Study window: drawn by the same code as vostrel-sim's --plot,
// as wide as the window gives it and sharp at any scale, and told to a screen reader in words.

#include <QString>
#include <QWidget>

#include <memory>

#include "PlotInput.h"

class StudyPicture : public QWidget {
    Q_OBJECT

  public:
    explicit StudyPicture(QWidget* parent = nullptr);

    // The picture to show, or none; the figures it points to stay alive with keep.
    void SetPlot(std::shared_ptr<const void> keep, const vostrel::sim::MonteCarloPlot* plot);
    bool HasPlot() const { return plot_ != nullptr; }
    // What the picture shows, in words: its title and every panel's figures.
    QString Description() const { return description_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::shared_ptr<const void> keep_;
    const vostrel::sim::MonteCarloPlot* plot_ = nullptr;
    QString description_;
};

// The words that tell what a Monte Carlo picture shows.
QString DescribePlot(const vostrel::sim::MonteCarloPlot& plot);
