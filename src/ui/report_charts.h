#pragma once

// The report's two charts, drawn with QPainter so that one drawing serves the window and the PDF:
// the speed histogram with the posted limit marked, and the vehicles per clock hour by direction.

#include <QRectF>
#include <QWidget>

#include <memory>

#include "summary/report.h"

class QPainter;

namespace quarvo {

// Each draws into `area` of the painter's device; sizes follow the device's resolution, so the
// same call fills a widget or a PDF page.
void draw_speed_histogram(QPainter& painter, const QRectF& area, const SurveyReport& report);
void draw_hourly_volume(QPainter& painter, const QRectF& area, const SurveyReport& report);

class ReportChart : public QWidget {
    Q_OBJECT
  public:
    enum class Kind { Histogram, Hourly };
    ReportChart(Kind kind, std::shared_ptr<const SurveyReport> report, QWidget* parent = nullptr);

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Kind kind_;
    std::shared_ptr<const SurveyReport> report_;
};

}  // namespace quarvo
