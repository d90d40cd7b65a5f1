// The header modification panel: seven boxes that overwrite header fields, and nothing else.

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include "tests/case_name.h"
#include "tests/ui/window_fixture.h"
#include "ui/controls/controls.h"

namespace quarvo::testing {
namespace {

class HeaderEditorTest : public WindowTest {
  public:
    void SetUp() override {
        WindowTest::SetUp();
        reload(fixture_dump());
        after_reload = window->read_survey_header();
        ASSERT_EQ(after_reload.Input_Batch_Date, "06/09/2001");
    }

    QLineEdit* box(int index) const { return control<QLineEdit>(element_name("Text4", index)); }

    SurveyHeader after_reload;
};

using Field = std::string SurveyHeader::*;

struct BoxCase {
    const char* name;
    int box;
    QString typed;
    Field field;
    std::string expected;
};
QUARVO_PRINT_CASE_BY_NAME(BoxCase)

class HeaderBoxTable : public HeaderEditorTest, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(HeaderBoxTable, ABoxReplacesItsFieldOnly) {
    const BoxCase& c = GetParam();
    window->open_header_editor();
    box(c.box)->setText(c.typed);
    window->apply_header_edits();
    SurveyHeader expected = after_reload;
    expected.*c.field = c.expected;
    EXPECT_EQ(window->read_survey_header(), expected);
    EXPECT_TRUE(control("ModifyFrame")->isHidden());
    EXPECT_EQ(box(c.box)->text(), c.typed) << "the boxes keep their texts until the next opening";
}

const BoxCase box_cases[] = {
    {"date", 0, "12/31/2024", &SurveyHeader::Input_Batch_Date, "12/31/2024"},
    {"time", 1, "07:45", &SurveyHeader::Input_Start_Time, "07:45"},
    {"batch_number", 2, "123199-Q", &SurveyHeader::Input_Batch_Number, "123199-Q"},
    {"location_code", 3, "54321", &SurveyHeader::Input_Location_Code, "54321"},
    {"posted_speed", 4, "025", &SurveyHeader::Input_Posted_Speed, "025"},
    {"cutoff", 5, "099", &SurveyHeader::Input_Cutoff_Set, "099"},
    {"alarm", 6, "077", &SurveyHeader::Input_Alarm_Set, "077"},
    {"blanks_replace", 3, "   ", &SurveyHeader::Input_Location_Code, "   "},
    {"quotes_taken_unchanged", 5, "\"040\"", &SurveyHeader::Input_Cutoff_Set, "\"040\""},
    {"not_validated", 0, "not a date", &SurveyHeader::Input_Batch_Date, "not a date"},
    {"latin1", 3, QString::fromLatin1("\xe9\xdf\xff"), &SurveyHeader::Input_Location_Code,
     "\xe9\xdf\xff"},
};

INSTANTIATE_TEST_SUITE_P(Boxes, HeaderBoxTable, ::testing::ValuesIn(box_cases),
                         testing_support::CaseName());

TEST_F(HeaderEditorTest, EmptyBoxesChangeNothing) {
    window->open_header_editor();
    EXPECT_FALSE(control("ModifyFrame")->isHidden());
    window->apply_header_edits();
    EXPECT_EQ(window->read_survey_header(), after_reload);
    EXPECT_TRUE(control("ModifyFrame")->isHidden());
}

TEST_F(HeaderEditorTest, OpeningEmptiesEveryBoxAgain) {
    window->open_header_editor();
    for (int i = 0; i < 7; ++i) box(i)->setText(QStringLiteral("x%1").arg(i));
    window->apply_header_edits();
    window->open_header_editor();
    for (int i = 0; i < 7; ++i) EXPECT_TRUE(box(i)->text().isEmpty()) << i;
    // Opening a panel that is open already empties the boxes too.
    box(2)->setText(QStringLiteral("typed"));
    window->open_header_editor();
    EXPECT_TRUE(box(2)->text().isEmpty());
}

TEST_F(HeaderEditorTest, TypedDateLeavesTheDateStampForTheNextBatchNumber) {
    window->open_header_editor();
    box(0)->setText(QStringLiteral("01/02/2003"));
    window->apply_header_edits();
    EXPECT_EQ(window->read_survey_header().Label38, "060901");
    control<QComboBox>("Trailer_code")->setCurrentIndex(2);
    window->compose_batch_number();
    EXPECT_EQ(window->read_survey_header().Input_Batch_Number, "060901-C");
}

TEST_F(HeaderEditorTest, TypedBatchNumberStandsUntilTheNextTrailerLetter) {
    window->open_header_editor();
    box(2)->setText(QStringLiteral("999999-Z"));
    window->apply_header_edits();
    EXPECT_EQ(window->read_survey_header().Input_Batch_Number, "999999-Z");
    window->open_header_editor();
    window->apply_header_edits();  // empty boxes leave it
    EXPECT_EQ(window->read_survey_header().Input_Batch_Number, "999999-Z");
    control<QComboBox>("Trailer_code")->setCurrentIndex(2);
    window->compose_batch_number();
    EXPECT_EQ(window->read_survey_header().Input_Batch_Number, "060901-C");
}

TEST_F(HeaderEditorTest, TypedPostedSpeedReplacesWhatTheOperatorTypedInTheFinishPanel) {
    control<QLineEdit>("Input_Posted_Speed")->setText(QStringLiteral("55"));
    window->open_header_editor();
    box(4)->setText(QStringLiteral("030"));
    window->apply_header_edits();
    EXPECT_EQ(control<QLineEdit>("Input_Posted_Speed")->text(), QStringLiteral("030"));
}

TEST_F(HeaderEditorTest, ATypedBoxCountsOnlyOnceApplied) {
    window->open_header_editor();
    box(3)->setText(QStringLiteral("99999"));
    EXPECT_EQ(window->read_survey_header(), after_reload);
}

TEST_F(WindowTest, HeaderFieldsSurviveTheControlsByteForByte) {
    SurveyHeader header;
    std::string every_byte;
    for (int b = 1; b < 256; ++b) every_byte += static_cast<char>(b);
    header.Input_Batch_Date = every_byte;
    header.Input_Location_Code = std::string("a\0b", 3);
    header.Input_Posted_Speed = "0\r\n5";
    header.Input_Cutoff_Set = "<b>40</b>";
    header.Input_Alarm_Set = " & ";
    header.Label38 = "\xff\xfe\xfd";
    header.Trailer_code = "AB";
    header.Input_Location = std::string(48, '\xe4');
    header.Input_Direction = "Up hill";
    header.Input_Zone = "";
    header.Combo1 = "KPH";
    window->write_survey_header(header);
    EXPECT_EQ(window->read_survey_header(), header);
}

TEST_F(WindowTest, LocationTakesAtMost48TypedCharacters) {
    auto* location = control<QLineEdit>("Input_Location");
    location->setFocus();
    QTest::keyClicks(location, QString(60, u'x'));
    EXPECT_EQ(window->read_survey_header().Input_Location, std::string(48, 'x'));
}

// The line edit the operator types into: the box itself, or a drop-down list's own.
QLineEdit* typed_into(QWidget* control) {
    if (auto* list = qobject_cast<QComboBox*>(control)) return list->lineEdit();
    return qobject_cast<QLineEdit*>(control);
}

// Types each character as a keyboard of any language sends it: a key event with its text.
void type(QWidget* into, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(into, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(into, &release);
    }
}

TEST_F(WindowTest, TextBeyondLatin1CannotBeTypedOrPastedIntoAnyBoxOrList) {
    QStringList names = {"Input_Location", "Input_Posted_Speed", "Input_Direction", "Input_Zone",
                         "Combo1",         "Trailer_code"};
    for (int i = 0; i < 7; ++i) names << element_name("Text4", i);
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        QLineEdit* edit = typed_into(control(name));
        ASSERT_NE(edit, nullptr);
        edit->setText(QStringLiteral("R"));
        edit->setFocus();
        edit->end(false);
        // Typed: each character beyond Latin-1 is left out; the Western ones stay.
        type(edit, QStringLiteral("\u0141\u00f3\u20ac"));
        EXPECT_EQ(edit->text(), QStringLiteral("R\u00f3"));
        // Pasted: a text with one such character does not go in at all.
        QGuiApplication::clipboard()->setText(QStringLiteral("\u0141\u00f3d\u017a"));
        edit->paste();
        EXPECT_EQ(edit->text(), QStringLiteral("R\u00f3"));
        QGuiApplication::clipboard()->setText(QStringLiteral("\u00e9"));
        edit->paste();
        EXPECT_EQ(edit->text(), QStringLiteral("R\u00f3\u00e9"));
    }
}

TEST_F(WindowTest, TheTrailerListTakesOnlyWhatCanBePartOfABatchNumber) {
    QLineEdit* edit = typed_into(control("Trailer_code"));
    edit->clear();
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("A,B"));
    EXPECT_EQ(edit->text(), QStringLiteral("AB"));
    QGuiApplication::clipboard()->setText(QStringLiteral("\x1b[2J"));
    edit->paste();
    EXPECT_EQ(edit->text(), QStringLiteral("AB"));
    QTest::keyClicks(edit, QStringLiteral("CDE"));
    EXPECT_EQ(edit->text(), QStringLiteral("ABCD"));
    EXPECT_EQ(window->read_survey_header().Trailer_code, "ABCD");
}

}  // namespace
}  // namespace quarvo::testing
