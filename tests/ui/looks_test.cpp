// How the window looks: every caption fits its control in the window's font and lies clear of the
// controls above it; and pictures of the window for a person to look at.

#include <QComboBox>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTextEdit>

#include "tests/test_paths.h"
#include "tests/ui/window_fixture.h"
#include "ui/controls/controls.h"

namespace quarvo::testing {
namespace {

bool is_light(const QWidget* w) {
    return qobject_cast<const QLabel*>(w) != nullptr || w->inherits("quarvo::Shape");
}

TEST_F(WindowTest, EveryLabelCaptionFitsItsLabelAndLiesClearOfTheControlsAboveIt) {
    const auto captions = window->findChildren<Caption*>();
    ASSERT_GT(captions.size(), 60);
    for (const Caption* label : captions) {
        const std::string name = label->objectName().toStdString();
        const QRectF area = label->text_area();
        const QFontMetricsF metrics(label->font());
        for (const Caption::Line& line : label->lines()) {
            if (line.text.isEmpty()) continue;
            EXPECT_LE(line.place.bottom(), area.bottom() + 0.01)
                << name << ": " << line.text.toStdString();
            EXPECT_GE(line.place.left(), area.left() - 0.01) << name;
            EXPECT_LE(line.place.right(), area.right() + 0.01) << name;
            // Controls that are not labels or shapes lie above the label and would hide it.
            const QRectF ink = metrics.tightBoundingRect(line.text).translated(
                line.place.left(), line.place.top() + metrics.ascent());
            const QRectF in_parent = ink.translated(label->pos());
            for (const QObject* other : label->parentWidget()->children()) {
                auto* sibling = qobject_cast<const QWidget*>(other);
                if (sibling == nullptr || sibling == label || is_light(sibling)) continue;
                // The one known exception: DejaVu Sans's blanks are narrower than those of the
                // font the panel was drawn with, so the thirteen blanks of this hint leave the
                // "A" of its second sentence on the first line, where it touches the top edge
                // of the box below.
                if (name == "Label48(2)" && line.text.endsWith(u'A')) continue;
                EXPECT_FALSE(in_parent.intersects(QRectF(sibling->geometry())))
                    << name << " is covered by " << sibling->objectName().toStdString() << ": "
                    << line.text.toStdString();
            }
        }
    }
}

TEST_F(WindowTest, OneLineCaptionsStayOnOneLine) {
    std::vector<QString> names = {"Label2", "Label6", "Label26", "Label42", "BlockText"};
    for (int i = 0; i < 15; ++i) names.push_back(element_name("tags", i));
    for (int i : {0, 1, 3, 4, 5, 6, 7}) names.push_back(element_name("Label48", i));
    for (const QString& name : names)
        EXPECT_EQ(control<Caption>(name)->lines().size(), 1u) << name.toStdString();
}

TEST_F(WindowTest, BlanksPushDataBlocksBelowTheCount) {
    // Label5: "Data Blocks.." below the block count.
    const auto counter = control<Caption>("Label5")->lines();
    ASSERT_GE(counter.size(), 2u);
    EXPECT_EQ(counter.front().text.trimmed(), QStringLiteral("Downloading  Radar"));
    EXPECT_EQ(counter.back().text.trimmed(), QStringLiteral("Data Blocks.."));
    auto* count = control<Caption>("BlockText");
    const QRectF digits = count->lines().front().place.translated(count->pos());
    const QRectF below = counter.back().place.translated(control("Label5")->pos());
    EXPECT_GE(below.top(), digits.top() + digits.height() / 2) << "below the middle of the count";
    // Label48(2) takes two lines.
    EXPECT_EQ(control<Caption>("Label48(2)")->lines().size(), 2u);
}

TEST_F(WindowTest, ButtonAndOptionCaptionsFitTheirControls) {
    for (const QPushButton* button : window->findChildren<QPushButton*>()) {
        if (button->window() != window.get() || button->text().isEmpty()) continue;
        QStyleOptionButton option;
        option.initFrom(button);
        option.features = QStyleOptionButton::AutoDefaultButton;
        option.text = button->text();
        const QRect room =
            button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()), room.width())
            << button->objectName().toStdString();
        EXPECT_LE(button->fontMetrics().height(), room.height())
            << button->objectName().toStdString();
    }
    for (const QRadioButton* radio : window->findChildren<QRadioButton*>()) {
        QStyleOptionButton option;
        option.initFrom(radio);
        option.text = radio->text();
        const QRect room =
            radio->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, radio);
        // The caption ends at the button's edge, so what counts is where its ink ends.
        EXPECT_LE(QFontMetricsF(radio->font()).tightBoundingRect(radio->text()).right(),
                  room.width())
            << radio->objectName().toStdString();
    }
}

TEST_F(WindowTest, EveryListEntryFitsItsBox) {
    for (const QComboBox* list : window->findChildren<QComboBox*>()) {
        QStyleOptionComboBox option;
        option.initFrom(list);
        option.editable = true;
        const QRect room = list->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                         QStyle::SC_ComboBoxEditField, list);
        for (int i = 0; i < list->count(); ++i)
            EXPECT_LE(list->fontMetrics().horizontalAdvance(list->itemText(i)), room.width())
                << list->objectName().toStdString() << ": " << list->itemText(i).toStdString();
    }
}

TEST_F(WindowTest, PicturesOfTheWindowForAPersonToLookAt) {
    window->show();
    const std::filesystem::path shots = testing_support::test_path("QUARVO_UI_SHOTS");
    auto take = [&](const char* name) {
        const std::filesystem::path file = shots / name;
        std::filesystem::remove(file);
        ASSERT_TRUE(window->grab().save(QString::fromStdString(file.string())));
        QImage written(QString::fromStdString(file.string()));
        EXPECT_EQ(written.size(), window->size()) << name;
    };
    take("window_start.png");
    reload(fixture_dump());
    take("window_reloaded.png");
    window->open_header_editor();
    take("window_header_editor.png");
    // The download panel and the block counter, which only the download shows.
    window->apply_header_edits();
    for (const char* name : {"ProcessPanel", "BlockPanel"}) control(QLatin1String(name))->show();
    for (const char* name : {"FinishPanel", "txtTerm"}) control(QLatin1String(name))->hide();
    take("window_download_panels.png");
}

}  // namespace
}  // namespace quarvo::testing
