#pragma once
// The company's picture in the report form's own tab, drawn with Qt
// Charts: a bar per level band, and per cost centre a bar of its contracts
// split into with and without capacity, its average level in the label.
// The colours are the printed page's (modulereports/IndebtednessPicturePage.h).
// Owns its chart views; shows the last picture it was given.

#include "calc/IndebtednessPicture.h"

#include <QWidget>

class QChartView;
class QLabel;
class QScrollArea;

class IndebtednessChart : public QWidget {
    Q_OBJECT

public:
    explicit IndebtednessChart(QWidget* parent = nullptr);

    void Show(const IndebtednessPicture& picture);
    const IndebtednessPicture& Picture() const { return picture_; }

private:
    void showBands();
    void showCentres();

    IndebtednessPicture picture_;
    QLabel* summary_ = nullptr;
    QChartView* bands_ = nullptr;
    QChartView* centres_ = nullptr;
    QScrollArea* centresArea_ = nullptr;
};
