#pragma once

// A chart of a report window: the report module's drawing, painted on the widget at its size.

#include <QWidget>

#include <functional>

class QPainter;

namespace quarvo {

class ReportChart : public QWidget {
    Q_OBJECT
  public:
    using Draw = std::function<void(QPainter&, const QRectF&)>;
    explicit ReportChart(Draw draw, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Where the drawing goes in the widget.
    QRectF drawing_area() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Draw draw_;
};

}  // namespace quarvo
