// Saving the capture as radar.log and reloading it, with the failures an operator can meet.

#include <QLabel>
#include <QTextEdit>

#ifndef _WIN32
#include <sys/resource.h>
#endif
#include <csignal>
#include <fstream>

#include "dump/capture.h"
#include "dump/survey_log.h"
#include "tests/case_name.h"
#include "tests/ui/window_fixture.h"

namespace quarvo::testing {
namespace {

std::string marked(std::string text) {
    mark_capture_end(text);
    return text;
}

// What the operator sees and what the window holds, to show that a failure changed nothing.
struct Snapshot {
    std::string visible;
    SurveyHeader header;
    CaptureBuffer buffer;
    QString dump_view;

    friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

Snapshot snapshot(const WindowTest& t) {
    Snapshot s;
    for (const char* name : {"CommPanel", "ProcessPanel", "BlockPanel", "FinishPanel", "txtTerm",
                             "SaveLog", "Modify", "Shape7", "ModifyFrame", "Command14"})
        s.visible += t.shown(QLatin1String(name)) ? 'S' : 'H';
    s.header = t.window->read_survey_header();
    s.buffer = t.window->capture_buffer();
    s.dump_view = t.control<QTextEdit>("txtTerm")->toPlainText();
    return s;
}

std::vector<std::string> leftovers(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename() != "radar.log") names.push_back(entry.path().filename());
    return names;
}

TEST_F(WindowTest, ReloadFinishesTheFileAndShowsIt) {
    const std::string dump = fixture_dump();
    reload(dump);
    EXPECT_EQ(window->capture_buffer(), marked(dump));
    EXPECT_NE(window->capture_buffer(), dump) << "the end marks are written";
    EXPECT_EQ(control<QTextEdit>("txtTerm")->toPlainText(),
              QString::fromLatin1(window->capture_buffer()).replace("\r\n", "\n"));
    const SurveyHeader h = window->read_survey_header();
    EXPECT_EQ(h.Label38, "060901");
    EXPECT_EQ(h.Input_Batch_Number, "060901-A");
    EXPECT_EQ(h.Input_Location_Code, "12345");
    EXPECT_EQ(h.Input_Batch_Date, "06/09/2001");
    EXPECT_EQ(h.Input_Start_Time, "14:05");
    EXPECT_EQ(h.Input_Posted_Speed, "035");
    EXPECT_EQ(h.Input_Cutoff_Set, "040");
    EXPECT_EQ(h.Input_Alarm_Set, "045");
    EXPECT_EQ(control<QLabel>("BlockText")->text(), QStringLiteral("0"));
    EXPECT_TRUE(op.messages.empty());
    EXPECT_TRUE(op.pointers.empty());
}

TEST_F(WindowTest, ReloadKeepsWhatTheOperatorEnteredAndTheBlockCount) {
    SurveyHeader entered = window->read_survey_header();
    entered.Input_Location = "Main Street";
    entered.Input_Direction = "North";
    entered.Input_Zone = "School";
    entered.Combo1 = "KPH";
    window->write_survey_header(entered);
    control<QLabel>("BlockText")->setText(QStringLiteral("17"));
    reload(fixture_dump());
    const SurveyHeader h = window->read_survey_header();
    EXPECT_EQ(h.Input_Location, "Main Street");
    EXPECT_EQ(h.Input_Direction, "North");
    EXPECT_EQ(h.Input_Zone, "School");
    EXPECT_EQ(h.Combo1, "KPH");
    EXPECT_EQ(control<QLabel>("BlockText")->text(), QStringLiteral("17"));
}

TEST_F(WindowTest, SaveWritesTheBufferAndALineEnd) {
    reload(fixture_dump());
    const CaptureBuffer buffer = window->capture_buffer();
    window->save_survey_log();
    EXPECT_EQ(file_bytes(log_path()), buffer + "\r\n");
    EXPECT_EQ(op.pointers, (std::vector<Pointer>{Pointer::Hourglass, Pointer::Arrow}));
    EXPECT_TRUE(op.messages.empty());
    EXPECT_EQ(window->capture_buffer(), buffer);
    // Saving again leaves exactly one copy.
    window->save_survey_log();
    EXPECT_EQ(file_bytes(log_path()), buffer + "\r\n");
    EXPECT_TRUE(leftovers(data_dir()).empty());
}

TEST_F(WindowTest, AThousandCharacterBufferGivesAThousandAndTwoBytes) {
    std::string dump;
    for (int i = 0; i < 1000; ++i) dump += static_cast<char>('0' + i % 10);
    reload(dump);
    ASSERT_EQ(window->capture_buffer().size(), 1000u);
    window->save_survey_log();
    EXPECT_EQ(std::filesystem::file_size(log_path()), 1002u);
    window->reload_survey_log();
    ASSERT_EQ(window->capture_buffer().size(), 1002u);
    EXPECT_EQ(window->capture_buffer().substr(1000), "\r\n");
    EXPECT_EQ(window->capture_buffer().substr(0, 1000), dump);
}

TEST_F(WindowTest, EveryByteSurvivesSaveAndReload) {
    std::string dump;
    for (int round = 0; round < 3; ++round)
        for (int b = 0; b < 256; ++b) dump += static_cast<char>(b);
    reload(dump);
    EXPECT_EQ(window->capture_buffer(), marked(dump));
    window->save_survey_log();
    EXPECT_EQ(file_bytes(log_path()), marked(dump) + "\r\n");
}

TEST_F(WindowTest, ReloadingASavedDumpAddsAtMostTwoMarks) {
    reload(fixture_dump());
    const CaptureBuffer first = window->capture_buffer();
    window->save_survey_log();
    window->reload_survey_log();
    const CaptureBuffer& second = window->capture_buffer();
    ASSERT_EQ(second.size(), first.size() + 2);
    int new_marks = 0;
    for (std::size_t i = 0; i < first.size(); ++i)
        if (second[i] != first[i]) {
            EXPECT_EQ(second[i], '*');
            ++new_marks;
        }
    EXPECT_GE(new_marks, 1);
    EXPECT_LE(new_marks, 2);
}

TEST_F(WindowTest, AnEmptyFileGivesAnEmptyCapture) {
    reload("");
    EXPECT_TRUE(window->capture_buffer().empty());
    EXPECT_EQ(window->read_survey_header().Input_Batch_Number, "-A");
    EXPECT_TRUE(shown("FinishPanel"));
    EXPECT_TRUE(op.messages.empty());
}

struct ReloadFailure {
    const char* name;
    std::function<void(const std::filesystem::path& log)> make;
    const char* reason;
};
QUARVO_PRINT_CASE_BY_NAME(ReloadFailure)

class ReloadFailureTable : public WindowTest,
                           public ::testing::WithParamInterface<ReloadFailure> {};

TEST_P(ReloadFailureTable, TellsTheOperatorAndChangesNothing) {
    const ReloadFailure& c = GetParam();
    for (bool after_a_reload : {false, true}) {
        std::filesystem::remove_all(log_path());
        if (after_a_reload) reload(fixture_dump());
        std::filesystem::remove_all(log_path());
        c.make(log_path());
        op.messages.clear();
        const Snapshot before = snapshot(*this);
        window->reload_survey_log();
        EXPECT_EQ(snapshot(*this), before);
        ASSERT_EQ(op.messages.size(), 1u);
        EXPECT_NE(op.messages[0].find(log_path().string()), std::string::npos) << op.messages[0];
        EXPECT_NE(op.messages[0].find(c.reason), std::string::npos) << op.messages[0];
    }
}

const ReloadFailure reload_failures[] = {
    {"missing", [](const std::filesystem::path&) {}, "no such file or directory"},
    {"folder_missing",
     [](const std::filesystem::path& log) { std::filesystem::remove_all(log.parent_path()); },
     "no such file or directory"},
    {"a_folder", [](const std::filesystem::path& log) { std::filesystem::create_directory(log); },
     "it is a folder"},
    {"larger_than_a_day",
     [](const std::filesystem::path& log) {
         // Sparse, so that the test writes almost nothing: a byte more than a day's dump saved
         // with its line end.
         std::ofstream out(log, std::ios::binary);
         out.seekp(static_cast<std::streamoff>(largest_survey_log));
         out.put('x');
     },
     "larger than a sign sends in a day (82,944,000 bytes at 9600 baud)"},
};

INSTANTIATE_TEST_SUITE_P(Reload, ReloadFailureTable, ::testing::ValuesIn(reload_failures),
                         testing_support::CaseName());

#ifndef _WIN32
// Writes beyond `limit` bytes fail with EFBIG while it stands: a disk that fills up mid-save.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t limit) {
        previous_signal_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit lowered = previous_;
        lowered.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previous_signal_);
    }

  private:
    rlimit previous_{};
    void (*previous_signal_)(int);
};
#endif

struct SaveFailure {
    const char* name;
    std::function<void(const std::filesystem::path& folder)> breaks;  // the data folder
    const char* reason;
    bool write_limited;
};
QUARVO_PRINT_CASE_BY_NAME(SaveFailure)

class SaveFailureTable : public WindowTest, public ::testing::WithParamInterface<SaveFailure> {};

TEST_P(SaveFailureTable, TellsTheReasonAndKeepsTheCaptureAndTheOldFile) {
    const SaveFailure& c = GetParam();
#ifdef _WIN32
    if (c.write_limited) GTEST_SKIP() << "a file size limit needs POSIX";
#endif
    const std::filesystem::path sub = data_dir() / "sub";
    const std::filesystem::path log = sub / "radar.log";
    options.data_dir = QString::fromStdString(sub.string());
    window = std::make_unique<Download>(options, op);
    std::filesystem::create_directories(sub);
    write_file(log, fixture_dump());
    window->reload_survey_log();
    write_file(log, "the previous save");
    c.breaks(sub);

    const Snapshot before = snapshot(*this);
    if (c.write_limited) {
#ifndef _WIN32
        FileSizeLimit limit(64);
#endif
        window->save_survey_log();
    } else {
        window->save_survey_log();
    }
    EXPECT_EQ(snapshot(*this), before);
    EXPECT_TRUE(shown("SaveLog"));
    EXPECT_EQ(op.pointers, (std::vector<Pointer>{Pointer::Hourglass, Pointer::Arrow}));
    ASSERT_EQ(op.messages.size(), 1u);
    EXPECT_NE(op.messages[0].find(log.string()), std::string::npos) << op.messages[0];
    EXPECT_NE(op.messages[0].find(c.reason), std::string::npos) << op.messages[0];
    if (std::filesystem::is_directory(sub)) {
        EXPECT_EQ(file_bytes(log), "the previous save");
        EXPECT_TRUE(leftovers(sub).empty());
    }

    // Once the sub is sound again the same capture saves.
    std::filesystem::remove_all(sub);
    std::filesystem::create_directories(sub);
    op.messages.clear();
    window->save_survey_log();
    EXPECT_TRUE(op.messages.empty());
    EXPECT_EQ(file_bytes(log), before.buffer + "\r\n");
}

const SaveFailure save_failures[] = {
    {"folder_missing",
     [](const std::filesystem::path& folder) { std::filesystem::remove_all(folder); },
     "does not exist", false},
    {"folder_is_a_file",
     [](const std::filesystem::path& folder) {
         std::filesystem::remove_all(folder);
         write_file(folder, "not a folder");
     },
     "is not a folder", false},
    {"write_fails", [](const std::filesystem::path&) {}, "file too large", true},
};

INSTANTIATE_TEST_SUITE_P(Save, SaveFailureTable, ::testing::ValuesIn(save_failures),
                         testing_support::CaseName());

}  // namespace
}  // namespace quarvo::testing
