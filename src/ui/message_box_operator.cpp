#include "ui/message_box_operator.h"

#include <QApplication>
#include <QCursor>
#include <QIcon>
#include <QMessageBox>
#include <QPushButton>

#include <memory>

#include "ui/controls.h"

namespace quarvo {

QMessageBox* new_message_box(QWidget* parent, const QString& text) {
    auto* box =
        new QMessageBox(QMessageBox::NoIcon, application_title(), text, QMessageBox::Ok, parent);
    // Some desktop styles decorate OK with an icon of their own; the box shows none.
    box->button(QMessageBox::Ok)->setIcon(QIcon());
    return box;
}

void MessageBoxOperator::tell(const std::string& text) {
    std::unique_ptr<QMessageBox> box(new_message_box(parent_, from_latin1(text)));
    box->exec();
}

void MessageBoxOperator::set_pointer(Pointer pointer) {
    // Overrides stack up in Qt; the pointer is one state, so only one override is ever kept.
    while (QGuiApplication::overrideCursor() != nullptr) QGuiApplication::restoreOverrideCursor();
    switch (pointer) {
        case Pointer::Hourglass:
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            break;
        case Pointer::Arrow:
            QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
            break;
        case Pointer::Default:
            break;
    }
}

}  // namespace quarvo
