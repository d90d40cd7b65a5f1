#pragma once

// A label of one line that shows as much of its text as fits and "..." for the rest, the whole
// text in its tooltip: a 3,000-character location does not widen its window.

#include <QLabel>

namespace quarvo {

class ElidedLabel : public QLabel {
    Q_OBJECT
  public:
    explicit ElidedLabel(const QString& text, QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace quarvo
