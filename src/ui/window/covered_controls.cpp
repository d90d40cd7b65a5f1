#include "ui/window/covered_controls.h"

#include <QEvent>

#include <algorithm>
#include <utility>

namespace quarvo {
namespace {

// What the Tab key can land on.
bool reachable(const QWidget* control) {
    return control != nullptr && (control->focusPolicy() & Qt::TabFocus) == Qt::TabFocus &&
           control->focusProxy() == nullptr && control->isEnabled() &&
           control->isVisibleTo(control->window());
}

// The first control after `from` in the Tab order that can take the focus; none when none can.
QWidget* next_reachable(QWidget* from) {
    for (QWidget* at = from->nextInFocusChain(); at != nullptr && at != from;
         at = at->nextInFocusChain())
        if (reachable(at)) return at;
    return nullptr;
}

}  // namespace

void CoveredControls::add(QWidget* panel, std::vector<QWidget*> covered) {
    covers_.push_back({panel, std::move(covered), {}, false});
    panel->installEventFilter(this);
    update();
}

bool CoveredControls::eventFilter(QObject* watched, QEvent* event) {
    for (Cover& cover : covers_) {
        if (cover.panel != watched) continue;
        switch (event->type()) {
            case QEvent::ShowToParent:
                panel_shown(cover);
                break;
            // Sent while the focus is still in the panel; Qt moves it on before HideToParent.
            case QEvent::Hide:
                cover.had_focus = cover.panel->isAncestorOf(cover.panel->window()->focusWidget());
                break;
            case QEvent::HideToParent:
                panel_hidden(cover);
                break;
            default:
                break;
        }
    }
    return false;
}

void CoveredControls::panel_shown(Cover& cover) {
    QWidget* focus = cover.panel->window()->focusWidget();
    cover.opener = focus;
    cover.had_focus = false;
    update();
    // A control disabled under the focus loses it, and Qt may leave it nowhere: it goes on to the
    // next control in the Tab order that can take it.
    if (focus != nullptr && !focus->isEnabled()) {
        if (QWidget* next = next_reachable(focus)) next->setFocus(Qt::OtherFocusReason);
    }
}

void CoveredControls::panel_hidden(Cover& cover) {
    update();
    // Qt has moved the focus on past the controls the panel covered; it goes back to where it was
    // before the panel came, where that can still take it.
    if (std::exchange(cover.had_focus, false) && reachable(cover.opener))
        cover.opener->setFocus(Qt::OtherFocusReason);
}

void CoveredControls::update() const {
    for (const Cover& cover : covers_) {
        for (QWidget* control : cover.covered) {
            const bool under_a_shown_panel =
                std::any_of(covers_.begin(), covers_.end(), [control](const Cover& other) {
                    return !other.panel->isHidden() &&
                           std::find(other.covered.begin(), other.covered.end(), control) !=
                               other.covered.end();
                });
            control->setEnabled(!under_a_shown_panel);
        }
    }
}

}  // namespace quarvo
