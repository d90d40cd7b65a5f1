#pragma once

// One of the report's two charts in the report window.

#include <QWidget>

#include <memory>

#include "report/report.h"

namespace quarvo {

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
