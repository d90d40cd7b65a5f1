#include "ui/message_box_operator.h"

#include <QApplication>
#include <QCursor>
#include <QIcon>
#include <QMessageBox>
#include <QPushButton>

#include "ui/controls.h"
#include "ui/download.h"

namespace quarvo {

void MessageBoxOperator::tell(const std::string& text) {
    QMessageBox box(QMessageBox::NoIcon, application_title(), from_latin1(text), QMessageBox::Ok,
                    parent_);
    // Some desktop styles decorate OK with an icon of their own; the box shows none.
    box.button(QMessageBox::Ok)->setIcon(QIcon());
    box.exec();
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
