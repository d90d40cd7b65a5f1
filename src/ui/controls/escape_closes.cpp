/*
 * Ties the Esc key to a window's close() through a shortcut that is the window's child and is
 * deleted with it.
 */
#include "ui/controls/escape_closes.h"

#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

namespace quarvo {

void close_on_escape(QWidget& window) {
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), &window);
    escape->setObjectName(QStringLiteral("EscapeCloses"));
    escape->setContext(Qt::WindowShortcut);
    QObject::connect(escape, &QShortcut::activated, &window, &QWidget::close);
}

}  // namespace quarvo
