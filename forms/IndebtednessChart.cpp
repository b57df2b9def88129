/*
 * Draws an indebtedness picture as a summary line and two stacked bar charts. Show stores the
 * picture first, then both drawing methods read that copy and build a whole new chart, which
 * replaces the one in the view. Nothing is updated in place, so a chart cannot keep bars or
 * categories from an earlier picture.
 */
#include "forms/IndebtednessChart.h"

#include "modulereports/IndebtednessPicturePage.h"

#include "platform/NumberFormat.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QHorizontalStackedBarSeries>
#include <QLabel>
#include <QScrollArea>
#include <QStackedBarSeries>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>

namespace {

// Height in pixels that each cost centre adds to the lower chart.
constexpr int kCentreRowHeight = 28;

QColor qColor(rpt::Color c) { return QColor::fromRgb(c); }

QString text(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

QBarSet* barSet(const QString& name, rpt::Color color)
{
    auto* set = new QBarSet(name);
    set->setColor(qColor(color));
    set->setBorderColor(Qt::black);
    // Keeps the label readable on its bar: qGray weighs the colour into 0..255, and dark results
    // get white text. Pure red gives 87 and so white, pure green 127 and so black.
    set->setLabelColor(qGray(color) < 100 ? Qt::white : Qt::black);
    return set;
}

QChart* newChart(const QString& title)
{
    auto* chart = new QChart;
    chart->setTitle(title);
    QFont font = chart->titleFont();
    font.setBold(true);
    chart->setTitleFont(font);
    chart->setAnimationOptions(QChart::NoAnimation);
    return chart;
}

// The view gives the old chart back, out of its scene, without deleting it.
void replace(QChartView& view, QChart* chart)
{
    // The old chart must be fetched before setChart puts the new one in its place. Deleting it
    // also frees the series and axes it owns.
    QChart* old = view.chart();
    view.setChart(chart);
    delete old;
}

}  // namespace

IndebtednessChart::IndebtednessChart(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    summary_ = new QLabel(this);
    summary_->setObjectName("LblPanorama");
    bands_ = new QChartView(this);
    bands_->setObjectName("ChvBandas");
    bands_->setRenderHint(QPainter::Antialiasing);
    centresArea_ = new QScrollArea(this);
    centresArea_->setWidgetResizable(true);
    // Created without a parent because setWidget below hands it to the scroll area.
    centres_ = new QChartView;
    centres_->setObjectName("ChvCentros");
    centres_->setRenderHint(QPainter::Antialiasing);
    centresArea_->setWidget(centres_);
    layout->addWidget(summary_);
    layout->addWidget(bands_, 1);
    layout->addWidget(centresArea_, 1);
    // Draws a default picture, so both views already hold a titled chart before the first report
    // is run.
    Show({});
}

void IndebtednessChart::Show(const IndebtednessPicture& picture)
{
    picture_ = picture;
    summary_->setText(picture.contracts == 0
                          ? QStringLiteral("Genere el reporte para ver el panorama de la población.")
                          : QStringLiteral("Contratos: %1   Sin capacidad: %2")
                                .arg(picture.contracts)
                                .arg(picture.bands[IndebtednessPicture::kWithoutCapacity]));
    showBands();
    showCentres();
}

// One set per band, each with its count in its own category only: every
// bar gets the band's colour and stands centred on its label.
void IndebtednessChart::showBands()
{
    QChart* chart = newChart(QStringLiteral("Contratos por nivel de endeudamiento"));
    auto* series = new QStackedBarSeries;
    QStringList categories;
    for (std::size_t b = 0; b < IndebtednessPicture::kBands; ++b) {
        categories << text(IndebtednessPicture::BandName(b));
        QBarSet* set = barSet(categories.back(), rpt::PictureBandColor(b));
        // With three bands counting 5, 2 and 7 the sets hold 5 0 0, 0 2 0 and 0 0 7. The stacked
        // zeros take no room, so each column shows a single colour.
        for (std::size_t c = 0; c < IndebtednessPicture::kBands; ++c)
            *set << (c == b ? picture_.bands[b] : 0);
        series->append(set);
    }
    series->setLabelsVisible(true);
    series->setLabelsFormat(QStringLiteral("@value"));
    chart->addSeries(series);
    auto* x = new QBarCategoryAxis;
    x->append(categories);
    auto* y = new QValueAxis;
    y->setLabelFormat(QStringLiteral("%d"));
    // The floor of 1 keeps the axis from collapsing to an empty range when all bands are 0.
    y->setRange(0, std::max(1, *std::max_element(picture_.bands.begin(), picture_.bands.end())));
    y->applyNiceNumbers();
    // The axes have to belong to the chart before the series can be attached to them.
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
    chart->legend()->hide();
    replace(*bands_, chart);
}

void IndebtednessChart::showCentres()
{
    QChart* chart = newChart(QStringLiteral("Por centro de costo"));
    auto* series = new QHorizontalStackedBarSeries;
    QBarSet* with = barSet(QStringLiteral("Con capacidad"), rpt::kPictureWithCapacity);
    QBarSet* without = barSet(QStringLiteral("Sin capacidad"), rpt::kPictureWithoutCapacity);
    QStringList categories;
    // Starts at 1, not 0, so the value axis has a length even without centres.
    int largest = 1;
    // The first centre on top, as on the page.
    for (auto c = picture_.centres.rbegin(); c != picture_.centres.rend(); ++c) {
        const QString name = c->name.empty() ? QStringLiteral("(sin centro de costo)") : QString::fromStdString(c->name);
        categories << QStringLiteral("%1 — nivel prom. %2 %").arg(name, text(plat::FormatFloat("##0.00", c->averageLevel)));
        *with << (c->contracts - c->withoutCapacity);
        *without << c->withoutCapacity;
        // The two parts of a bar add up to the centre's contracts, so the largest contract count
        // is also the longest bar.
        largest = std::max(largest, c->contracts);
    }
    series->append(with);
    series->append(without);
    chart->addSeries(series);
    auto* y = new QBarCategoryAxis;
    y->append(categories);
    auto* x = new QValueAxis;
    x->setLabelFormat(QStringLiteral("%d"));
    x->setRange(0, largest);
    x->applyNiceNumbers();
    chart->addAxis(y, Qt::AlignLeft);
    chart->addAxis(x, Qt::AlignBottom);
    series->attachAxis(x);
    series->attachAxis(y);
    chart->legend()->setAlignment(Qt::AlignTop);
    replace(*centres_, chart);
    // Grows the chart with the number of centres: 10 need 120 + 280 = 400 pixels. When the area is
    // lower than that, it scrolls instead of squeezing the rows.
    centres_->setMinimumHeight(120 + kCentreRowHeight * static_cast<int>(picture_.centres.size()));
}
