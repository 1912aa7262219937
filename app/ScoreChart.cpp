// The score distribution chart over Qt Charts.

#include "app/ScoreChart.h"

#include <QAreaSeries>
#include <QLabel>
#include <QVBoxLayout>
#include <QChart>
#include <QChartView>
#include <QGraphicsScene>
#include <QLineSeries>
#include <QPainter>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

namespace QtCharts_detail {
// The widgets and chart objects that the constructor builds once and every later call reaches.
// Rebuild changes only the chart's series, axis ranges and ticks.
struct TChartParts {
    QWidget* Frame = nullptr;
    QLabel* TitleLabel = nullptr;
    QLabel* FootLabel = nullptr;
    QChartView* View = nullptr;
    QChart* Chart = nullptr;
    QValueAxis* AxisX = nullptr;
    QValueAxis* AxisY = nullptr;
};
}  // namespace QtCharts_detail

namespace {
const QColor kBarColor(Qt::red);
}  // namespace

// Stacks the title label, the chart view (stretch 1, so it takes all spare height) and the foot
// label in a white frame. It hands that frame to the control, then calls Rebuild so the axes have
// ranges and ticks before any bars are set.
TScoreChart::TScoreChart(TComponent* owner) : TWinControl(owner), parts_(new QtCharts_detail::TChartParts) {
    // The title and the foot text are labels around the chart itself, so
    // a report can take the chart's picture and print the texts as text.
    parts_->Frame = new QWidget;
    parts_->Frame->setAutoFillBackground(true);
    QPalette palette = parts_->Frame->palette();
    palette.setColor(QPalette::Window, Qt::white);
    parts_->Frame->setPalette(palette);
    auto* layout = new QVBoxLayout(parts_->Frame);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(0);
    parts_->TitleLabel = new QLabel;
    QFont titleFont("Arial", 12);
    titleFont.setBold(true);
    parts_->TitleLabel->setFont(titleFont);
    parts_->TitleLabel->setStyleSheet("color: blue");
    parts_->TitleLabel->setAlignment(Qt::AlignCenter);
    parts_->FootLabel = new QLabel;
    parts_->FootLabel->setFont(QFont("Arial", 9));
    parts_->FootLabel->setAlignment(Qt::AlignCenter);

    parts_->Chart = new QChart;
    parts_->Chart->legend()->hide();
    parts_->Chart->setBackgroundBrush(Qt::white);
    parts_->Chart->setAnimationOptions(QChart::NoAnimation);
    parts_->AxisX = new QValueAxis;
    parts_->AxisY = new QValueAxis;
    parts_->AxisX->setLabelFormat("%g");
    // Y values are counts of students and print as whole numbers. %g prints fractional scores on X
    // without trailing zeros.
    parts_->AxisY->setLabelFormat("%d");
    parts_->Chart->addAxis(parts_->AxisX, Qt::AlignBottom);
    parts_->Chart->addAxis(parts_->AxisY, Qt::AlignLeft);
    parts_->View = new QChartView(parts_->Chart);
    parts_->View->setRenderHint(QPainter::Antialiasing, false);
    layout->addWidget(parts_->TitleLabel);
    layout->addWidget(parts_->View, 1);
    layout->addWidget(parts_->FootLabel);
    SetWidget(parts_->Frame);
    SetBounds(0, 0, 400, 250);
    Rebuild();
}

TScoreChart::~TScoreChart() { delete parts_; }

void TScoreChart::SetTitle(const std::string& title) {
    title_ = title;
    parts_->TitleLabel->setText(QString::fromStdString(title));
}

void TScoreChart::SetFoot(const std::string& foot) {
    foot_ = foot;
    parts_->FootLabel->setText(QString::fromStdString(foot));
}

void TScoreChart::SetBottomMaximum(double maximum) {
    // Zero, negative, NaN and infinite maxima become 1, so the X range and RoundStep always get a
    // positive, finite span.
    bottomMax_ = maximum > 0 && std::isfinite(maximum) ? maximum : 1;
    Rebuild();
}

void TScoreChart::SetBars(const std::vector<std::pair<double, int>>& bars) {
    bars_ = bars;
    Rebuild();
}

void TScoreChart::BoundsChanged() {
    TWinControl::BoundsChanged();
    // A width or height of 0 is raised to 1.
    parts_->Frame->resize(std::max(Width(), 1), std::max(Height(), 1));
}

namespace {

// A step of 1, 2 or 5 times a power of ten that cuts `span` into at most
// `parts` pieces: axis labels at such steps read as round numbers.
double RoundStep(double span, int parts) {
    // Example: span 73 cut into at most 10 parts gives raw 7.3 and power 1. Factors 1, 2 and 5
    // fall short, so the step is 10. The 1e-9 slack lets a raw value that is a round number up to
    // rounding, such as 10, take factor 1.
    if (!(span > 0) || !std::isfinite(span)) return 1;
    const double raw = span / parts;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double factor : {1.0, 2.0, 5.0, 10.0})
        if (factor * power >= raw * (1 - 1e-9)) return factor * power;
    return 10 * power;
}

// Labels at every multiple of `step` from 0, whatever the axis range.
void RoundTicks(QValueAxis* axis, double step) {
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(0);
    axis->setTickInterval(step);
}

}  // namespace

double TScoreChart::BarWidth() const {
    // The bar width asked for, narrowed where scores lie closer together
    // than that: neighbouring bars keep a gap of at least a third of their
    // distance.
    double width = bottomMax_ * BarWidthPercent / 100.0;
    // Example: bottomMax_ 100 at 5 percent asks for width 5. Scores 10 and 12 then narrow it to 2
    // * 2 / 3, about 1.33. Equal scores are skipped, so duplicates never shrink the width to 0.
    std::vector<double> scores;
    for (const auto& bar : bars_) scores.push_back(bar.first);
    std::sort(scores.begin(), scores.end());
    for (std::size_t i = 1; i < scores.size(); ++i)
        if (scores[i] > scores[i - 1]) width = std::min(width, (scores[i] - scores[i - 1]) * 2 / 3);
    return width;
}

void TScoreChart::Rebuild() {
    QChart* chart = parts_->Chart;
    chart->removeAllSeries();
    int highest = 1;
    // Starting at 1 keeps an empty or all-zero chart at a Y range of 0 to 1 with a positive step.
    for (const auto& [score, qty] : bars_) highest = std::max(highest, qty);
    const double half = BarWidth() / 2.0;
    for (const auto& [score, qty] : bars_) {
        // Each bar is the area between a top line at its count and a bottom line at 0, from score
        // - half to score + half. Parenting both lines to the area series ties them to it, and
        // removeAllSeries above deletes the previous bars.
        auto* upper = new QLineSeries;
        auto* lower = new QLineSeries;
        upper->append(score - half, qty);
        upper->append(score + half, qty);
        lower->append(score - half, 0);
        lower->append(score + half, 0);
        auto* bar = new QAreaSeries(upper, lower);
        upper->setParent(bar);
        lower->setParent(bar);
        bar->setBrush(kBarColor);
        bar->setPen(QPen(kBarColor));
        chart->addSeries(bar);
        bar->attachAxis(parts_->AxisX);
        bar->attachAxis(parts_->AxisY);
    }
    parts_->AxisX->setRange(0, bottomMax_);
    RoundTicks(parts_->AxisX, RoundStep(bottomMax_, 10));
    // Counts of students: whole steps, the top of the axis on a label.
    const double yStep = std::max(1.0, RoundStep(highest, 10));
    parts_->AxisY->setRange(0, std::ceil(highest / yStep) * yStep);
    RoundTicks(parts_->AxisY, yStep);
}

std::vector<double> TScoreChart::AxisLabelValues(bool bottom) const {
    const QValueAxis* axis = bottom ? parts_->AxisX : parts_->AxisY;
    std::vector<double> values;
    const double min = axis->min(), max = axis->max();
    // Computes the label values in the same way the axis places its ticks, so a report can print
    // them. The step * 1e-9 slack keeps the top label when repeated additions land just above max.
    if (axis->tickType() == QValueAxis::TicksDynamic) {
        const double step = axis->tickInterval();
        if (!(step > 0)) return values;
        const double anchor = axis->tickAnchor();
        for (double v = anchor + std::ceil((min - anchor) / step) * step; v <= max + step * 1e-9; v += step)
            values.push_back(v);
    } else {
        const int count = axis->tickCount();
        // max(1, count - 1) avoids a division by zero when the axis has a single tick.
        for (int i = 0; i < count; ++i) values.push_back(min + (max - min) * i / std::max(1, count - 1));
    }
    return values;
}

QImage TScoreChart::RenderImage(bool withTexts) {
    QWidget* frame = parts_->Frame;
    // Sizes the frame, applies its style and lays it out before drawing, so the image reflects the
    // control's current bounds even if the frame was never shown.
    frame->resize(std::max(Width(), 1), std::max(Height(), 1));
    frame->ensurePolished();
    if (frame->layout()) frame->layout()->activate();
    if (withTexts) {
        QImage image(frame->size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        frame->render(&image);
        return image;
    }
    // Without the texts, only the chart is drawn, at the view's size. It is moved to the origin
    // and resized to fill the image before its scene is rendered.
    const QSize size = parts_->View->size().expandedTo(QSize(1, 1));
    QChart* chart = parts_->Chart;
    chart->setPos(0, 0);
    chart->resize(QSizeF(size));
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    chart->scene()->render(&painter, QRectF(QPointF(0, 0), QSizeF(size)), QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}
