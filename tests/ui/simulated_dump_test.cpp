// The whole road without the sign: a dump from the sign simulator is reloaded, shown, corrected
// in the header panel and saved again.

#include <QComboBox>
#include <QLineEdit>
#include <QTextEdit>

#include "tests/ui/window_fixture.h"
#include "tools/dump_generator.h"
#include "ui/controls/controls.h"

namespace quarvo::testing {
namespace {

TEST_F(WindowTest, ASimulatedDumpGoesThroughReloadCorrectionAndSave) {
    sign::DumpOptions dump_options;
    dump_options.seed = 7;
    dump_options.records = 2000;
    dump_options.location_code = "54321";
    dump_options.month = "12";
    dump_options.day = "31";
    dump_options.year = "24";
    dump_options.hour = "23";
    dump_options.minute = "59";
    dump_options.posted_speed = "025";
    dump_options.cutoff = "050";
    dump_options.alarm = "030";
    auto dump = sign::generate_dump(dump_options);
    ASSERT_TRUE(dump.ok()) << dump.error();

    reload(dump->text);
    SurveyHeader header = window->read_survey_header();
    EXPECT_EQ(header.Label38, "123124");
    EXPECT_EQ(header.Input_Batch_Number, "123124-A");
    EXPECT_EQ(header.Input_Location_Code, "54321");
    EXPECT_EQ(header.Input_Batch_Date, "12/31/2024");
    EXPECT_EQ(header.Input_Start_Time, "23:59");
    EXPECT_EQ(header.Input_Posted_Speed, "025");
    EXPECT_EQ(header.Input_Cutoff_Set, "050");
    EXPECT_EQ(header.Input_Alarm_Set, "030");
    EXPECT_EQ(control<QTextEdit>("txtTerm")->toPlainText().size(),
              QString::fromLatin1(window->capture_buffer()).replace("\r\n", "\n").size());

    window->open_header_editor();
    control<QLineEdit>(element_name("Text4", 4))->setText(QStringLiteral("030"));
    window->apply_header_edits();
    control<QComboBox>("Trailer_code")->setCurrentIndex(1);
    window->compose_batch_number();
    header = window->read_survey_header();
    EXPECT_EQ(header.Input_Posted_Speed, "030");
    EXPECT_EQ(header.Input_Batch_Number, "123124-B");

    const CaptureBuffer finished = window->capture_buffer();
    window->save_survey_log();
    EXPECT_TRUE(op.messages.empty());
    EXPECT_EQ(file_bytes(log_path()), finished + "\r\n");
    window->reload_survey_log();
    EXPECT_EQ(window->capture_buffer().size(), finished.size() + 2);
    EXPECT_EQ(window->read_survey_header().Input_Batch_Number, "123124-B");
}

}  // namespace
}  // namespace quarvo::testing
