// The real operator: modal message boxes with the application's title, and the mouse pointer.

#include <QApplication>
#include <QCursor>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <functional>

#include "tests/ui/window_fixture.h"
#include "ui/controls/controls.h"
#include "ui/controls/message_box_operator.h"

namespace quarvo::testing {
namespace {

struct SeenBox {
    bool seen = false;
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::Information;
    QList<QAbstractButton*> buttons;
    QMessageBox::StandardButtons standard;
    bool plain_ok = false;
};

// Answers the next modal message box with OK, noting what it showed.
void answer_next_box(SeenBox& seen) {
    QTimer::singleShot(0, [&seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) return;
        seen = {true,
                box->windowTitle(),
                box->text(),
                box->icon(),
                box->buttons(),
                box->standardButtons(),
                box->button(QMessageBox::Ok)->icon().isNull()};
        box->button(QMessageBox::Ok)->click();
    });
}

TEST(MessageBoxOperator, ShowsOneTextWithTheTitleAnOkButtonAndNoIcon) {
    qt_application();
    MessageBoxOperator op(nullptr);
    SeenBox seen;
    answer_next_box(seen);
    op.tell("You must input a valid location!");
    ASSERT_TRUE(seen.seen);
    EXPECT_EQ(seen.title, QStringLiteral("quarvo"));
    EXPECT_EQ(seen.text, QStringLiteral("You must input a valid location!"));
    EXPECT_EQ(seen.icon, QMessageBox::NoIcon);
    EXPECT_EQ(seen.buttons.size(), 1);
    EXPECT_EQ(seen.standard, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_TRUE(seen.plain_ok);
}

TEST(MessageBoxOperator, AsksWithYesAndNoTheTitleAndNoIcon) {
    qt_application();
    MessageBoxOperator op(nullptr);
    for (const auto button : {QMessageBox::Yes, QMessageBox::No}) {
        SCOPED_TRACE(button == QMessageBox::Yes ? "Yes" : "No");
        SeenBox seen;
        QMessageBox::StandardButton default_button = QMessageBox::NoButton;
        bool plain_buttons = false;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) return;
            seen = {true,           box->windowTitle(),     box->text(), box->icon(),
                    box->buttons(), box->standardButtons(), false};
            default_button = box->standardButton(box->defaultButton());
            plain_buttons = box->button(QMessageBox::Yes)->icon().isNull() &&
                            box->button(QMessageBox::No)->icon().isNull();
            box->button(button)->click();
        });
        const bool yes = op.ask("Process the data received so far?");
        ASSERT_TRUE(seen.seen);
        EXPECT_EQ(yes, button == QMessageBox::Yes);
        EXPECT_EQ(seen.title, QStringLiteral("quarvo"));
        EXPECT_EQ(seen.text, QStringLiteral("Process the data received so far?"));
        EXPECT_EQ(seen.icon, QMessageBox::NoIcon);
        EXPECT_EQ(seen.standard, QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(seen.buttons.size(), 2);
        EXPECT_EQ(default_button, QMessageBox::No);
        EXPECT_TRUE(plain_buttons);
    }
}

TEST(MessageBoxOperator, KeepsOnePointerOverride) {
    qt_application();
    MessageBoxOperator op(nullptr);
    op.set_pointer(Pointer::Hourglass);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    op.set_pointer(Pointer::Arrow);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::ArrowCursor);
    QGuiApplication::restoreOverrideCursor();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the arrow replaced the hourglass";
    op.set_pointer(Pointer::Hourglass);
    op.set_pointer(Pointer::Default);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(MessageBoxOperator, IsWhatTheWindowUsesUnlessToldOtherwise) {
    qt_application();
    QTemporaryDir folder;
    WindowOptions options;
    options.data_dir = folder.path();
    Download window(options);
    window.show();
    SeenBox seen;
    answer_next_box(seen);
    window.reload_survey_log();  // there is no radar.log yet
    ASSERT_TRUE(seen.seen);
    EXPECT_EQ(seen.title, application_title());
    EXPECT_TRUE(seen.text.contains(QStringLiteral("radar.log"))) << seen.text.toStdString();
    EXPECT_EQ(seen.icon, QMessageBox::NoIcon);
}

}  // namespace
}  // namespace quarvo::testing
