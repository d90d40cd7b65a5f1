#include "ui/controls/message_box_operator.h"

#include <QApplication>
#include <QCursor>
#include <QIcon>
#include <QMessageBox>
#include <QPushButton>

#include <memory>

#include "ui/controls/controls.h"

namespace quarvo {

namespace {

QMessageBox* new_box(QWidget* parent, const QString& text, QMessageBox::StandardButtons buttons) {
    auto* box = new QMessageBox(QMessageBox::NoIcon, application_title(), text, buttons, parent);
    // Some desktop styles decorate the buttons with icons of their own; the box shows none.
    for (QAbstractButton* button : box->buttons()) button->setIcon(QIcon());
    return box;
}

}  // namespace

QMessageBox* new_message_box(QWidget* parent, const QString& text) {
    return new_box(parent, text, QMessageBox::Ok);
}

QMessageBox* new_question_box(QWidget* parent, const QString& question) {
    QMessageBox* box = new_box(parent, question, QMessageBox::Yes | QMessageBox::No);
    box->setDefaultButton(QMessageBox::No);
    box->setEscapeButton(QMessageBox::No);
    return box;
}

void MessageBoxOperator::tell(const std::string& text) {
    std::unique_ptr<QMessageBox> box(new_message_box(parent_, from_latin1(text)));
    box->exec();
}

bool MessageBoxOperator::ask(const std::string& question) {
    std::unique_ptr<QMessageBox> box(new_question_box(parent_, from_latin1(question)));
    return box->exec() == QMessageBox::Yes;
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
