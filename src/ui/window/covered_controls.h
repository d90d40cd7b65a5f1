#pragma once

// The panels that lie above other controls of the window, and what each of them covers. A covered
// control can be neither clicked nor seen; while its panel is shown it takes neither the focus nor
// keys either, so that Tab, Enter and the space bar reach only what the operator can see.

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <vector>

class QEvent;

namespace quarvo {

class CoveredControls : public QObject {
    Q_OBJECT
  public:
    explicit CoveredControls(QObject* parent) : QObject(parent) {}

    // While `panel` is shown, `covered` (controls or whole panels) are disabled. A control under
    // two panels comes back when both are hidden.
    void add(QWidget* panel, std::vector<QWidget*> covered);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct Cover {
        QWidget* panel = nullptr;
        std::vector<QWidget*> covered;
        // The control that had the focus as the panel was shown, which takes it back when the
        // panel goes with the focus in it.
        QPointer<QWidget> opener;
        bool had_focus = false;
    };

    void panel_shown(Cover& cover);
    void panel_hidden(Cover& cover);
    // Every covered control enabled unless a panel over it is shown.
    void update() const;

    std::vector<Cover> covers_;
};

}  // namespace quarvo
