#include "dump/survey_log.h"

#include <gtest/gtest.h>

#ifdef __linux__
#include <sys/mount.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "tests/file_bytes.h"
#include "tests/test_paths.h"
#ifdef __linux__
#include "tests/scratch_nodes.h"
#endif

namespace quarvo {
namespace {

namespace fs = std::filesystem;

using testing_support::file_bytes;

class SurveyLog : public testing::Test {
  protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("quarvo-log-" + std::to_string(std::random_device{}()) + "-" +
                   testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override {
#ifdef __linux__
        if (mounted_) ::umount(mount_point().c_str());
#endif
        fs::remove_all(folder_);
    }

    fs::path mount_point() const {
        return folder_ / "disk";
    }

    // A tiny real file system, so that a full or read-only disk is a real one.
    bool mount_small_disk([[maybe_unused]] const char* options) {
#ifdef __linux__
        fs::create_directories(mount_point());
        mounted_ = ::mount("tmpfs", mount_point().c_str(), "tmpfs", 0, options) == 0;
#endif
        return mounted_;
    }

    std::size_t entries(const fs::path& dir) const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), {}));
    }

    fs::path folder_;
    bool mounted_ = false;
};

TEST_F(SurveyLog, SavesTheBytesAndOneLineEnd) {
    std::string buffer(1000, 'x');
    buffer[10] = '\r';
    buffer[11] = '\n';
    buffer[500] = '\xE9';
    buffer[600] = '\0';
    const fs::path log = folder_ / "radar.log";
    ASSERT_TRUE(save_survey_log(log, buffer));
    ASSERT_TRUE(save_survey_log(log, buffer));  // a second save replaces the first
    EXPECT_EQ(fs::file_size(log), 1002u);
    EXPECT_EQ(file_bytes(log), buffer + "\r\n");
    EXPECT_EQ(entries(folder_), 1u) << "no temporary file may stay behind";

    auto reloaded = read_survey_log(log);
    ASSERT_TRUE(reloaded);
    EXPECT_EQ(reloaded->size(), 1002u);
    EXPECT_EQ(*reloaded, buffer + "\r\n");
}

TEST_F(SurveyLog, EmptyBufferAndEmptyFile) {
    const fs::path log = folder_ / "radar.log";
    ASSERT_TRUE(save_survey_log(log, ""));
    EXPECT_EQ(file_bytes(log), "\r\n");
    std::ofstream(log, std::ios::trunc).close();
    auto reloaded = read_survey_log(log);
    ASSERT_TRUE(reloaded);
    EXPECT_TRUE(reloaded->empty());
}

TEST_F(SurveyLog, ReadFailuresNameTheFileAndTheReason) {
    auto missing = read_survey_log(folder_ / "radar.log");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().path, folder_ / "radar.log");
    EXPECT_EQ(missing.error().reason, "No such file or directory");
    EXPECT_NE(missing.error().message().find("radar.log"), std::string::npos);

    fs::create_directories(folder_ / "radar.log");
    auto folder = read_survey_log(folder_ / "radar.log");
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error().reason, "it is a folder, not a file");
}

TEST_F(SurveyLog, AFileLargerThanADaysDumpIsRefusedWithoutBeingRead) {
    EXPECT_EQ(largest_survey_dump, 82944000u);
    EXPECT_EQ(largest_survey_log, 82944002u);
    const fs::path day_and_one = folder_ / "day-and-one.log";
    {
        // Sparse: the size is there, the bytes are not, so a read of it all would be slow. One
        // byte more than a day's dump saved with its line end.
        std::ofstream out(day_and_one, std::ios::binary);
        out.seekp(static_cast<std::streamoff>(largest_survey_log));
        out.put('x');
    }
    std::ofstream(folder_ / "thousand.log", std::ios::binary) << std::string(1000, 'x');
    struct Case {
        const char* name;
        fs::path file;
        std::uint64_t limit;
        const char* reason;  // empty: read whole
    };
    const Case cases[] = {
        {"a day, its line end and one byte", day_and_one, largest_survey_log,
         "it is larger than a sign sends in a day (82,944,000 bytes at 9600 baud), so it is not "
         "a survey dump"},
        {"exactly the limit", folder_ / "thousand.log", 1000, ""},
        {"one byte over", folder_ / "thousand.log", 999,
         "it is larger than 999 bytes, so it is not a survey dump"},
#ifdef __unix__
        {"an endless device", "/dev/zero", 100000,
         "it is larger than 100,000 bytes, so it is not a survey dump"},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto read = read_survey_log(c.file, c.limit);
        if (std::string(c.reason).empty()) {
            ASSERT_TRUE(read);
            EXPECT_EQ(read->size(), 1000u);
            continue;
        }
        ASSERT_FALSE(read);
        EXPECT_TRUE(read.error().too_large);
        EXPECT_EQ(read.error().reason, c.reason);
    }
}

// A capture of a whole day's sending, saved with the line end the copy adds, reads back whole.
TEST_F(SurveyLog, ADaysCaptureOnceSavedReadsBack) {
    const std::string day(static_cast<std::size_t>(largest_survey_dump), '7');
    const fs::path log = folder_ / "radar.log";
    ASSERT_TRUE(save_survey_log(log, day));
    EXPECT_EQ(fs::file_size(log), largest_survey_dump + 2);
    auto reloaded = read_survey_log(log);
    ASSERT_TRUE(reloaded) << reloaded.error().message();
    EXPECT_EQ(reloaded->size(), largest_survey_dump + 2);
    EXPECT_TRUE(reloaded->starts_with(day));
    EXPECT_TRUE(reloaded->ends_with("7\r\n"));
}

TEST_F(SurveyLog, FailedSavesKeepThePreviousFile) {
    auto no_folder = save_survey_log(folder_ / "absent" / "radar.log", "dump");
    ASSERT_FALSE(no_folder);
    EXPECT_EQ(no_folder.error().reason, "No such file or directory");

    std::ofstream(folder_ / "plain").put('x');
    auto file_as_folder = save_survey_log(folder_ / "plain" / "radar.log", "dump");
    ASSERT_FALSE(file_as_folder);
    EXPECT_EQ(file_as_folder.error().reason, "Not a directory");

    // radar.log itself a folder: the new file is written, but cannot take its place.
    fs::create_directories(folder_ / "radar.log" / "inside");
    auto over_folder = save_survey_log(folder_ / "radar.log", "dump");
    ASSERT_FALSE(over_folder);
    EXPECT_TRUE(fs::is_directory(folder_ / "radar.log" / "inside"));
    EXPECT_EQ(entries(folder_), 2u) << "the temporary file must be removed";
}

#ifdef __linux__
// radar.log in the data folder is made a pipe or a device only on purpose; the save refuses it
// rather than put a file in its place (or write the survey where it cannot be read back).
TEST_F(SurveyLog, APipeOrADeviceInItsPlaceIsRefusedNeverReplaced) {
    using testing_support::Node;
    struct Case {
        Node node;
        std::string reason;
    };
    const Case cases[] = {
        {Node::Pipe, "it is a pipe, not a file, so it is not replaced"},
        {Node::NullDevice, "it is a device, not a file, so it is not replaced"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing_support::node_name(c.node));
        const fs::path log = folder_ / "radar.log";
        fs::remove(log);
        if (const auto cannot = testing_support::make_node(log, c.node)) GTEST_SKIP() << *cannot;
        auto saved = save_survey_log(log, "060901 survey");
        ASSERT_FALSE(saved.ok());
        EXPECT_EQ(saved.error().reason, c.reason);
        EXPECT_TRUE(testing_support::is_node(log, c.node));
        EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
    }
}
#endif

TEST_F(SurveyLog, FullDiskLeavesTheOldLogWhole) {
    if (!mount_small_disk("size=64k")) GTEST_SKIP() << "mounting a small disk needs Linux and root";
    const fs::path log = mount_point() / "radar.log";
    const std::string old_dump(20000, 'o');
    ASSERT_TRUE(save_survey_log(log, old_dump));

    auto full = save_survey_log(log, std::string(200000, 'n'));
    ASSERT_FALSE(full);
    EXPECT_EQ(full.error().reason, "No space left on device");
    EXPECT_EQ(file_bytes(log), old_dump + "\r\n");
    EXPECT_EQ(entries(mount_point()), 1u);
}

#ifdef __unix__
// The system calls of one save, one a line, as strace writes them.
std::vector<std::string> traced_save(const fs::path& log, const fs::path& trace) {
    // LeakSanitizer cannot stop a process that strace already traces.
    const std::string command = "ASAN_OPTIONS=detect_leaks=0 strace -f -qq -o '" + trace.string() +
                                "' -e trace=openat,open,fsync,fdatasync,rename,renameat,renameat2 "
                                "'" +
                                testing_support::test_path("QUARVO_SAVE_LOG_PROBE") + "' '" +
                                log.string() + "' 'new dump' 2>/dev/null";
    if (std::system(command.c_str()) != 0) return {};
    std::vector<std::string> lines;
    std::ifstream in(trace);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The index of the first line from `from` on that matches, or lines.size().
std::size_t find_line(const std::vector<std::string>& lines, std::size_t from,
                      const std::regex& pattern, std::smatch* match = nullptr) {
    for (std::size_t i = from; i < lines.size(); ++i) {
        std::smatch found;
        if (std::regex_search(lines[i], found, pattern)) {
            if (match != nullptr) *match = found;
            return i;
        }
    }
    return lines.size();
}

TEST_F(SurveyLog, TheNewFileIsOnTheDiskBeforeItReplacesTheOldOneAndTheFolderAfter) {
    if (std::system("strace -qq -o /dev/null true >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "strace is missing or may not trace here";
    const fs::path log = folder_ / "radar.log";
    ASSERT_TRUE(save_survey_log(log, "old dump"));
    const std::vector<std::string> calls = traced_save(log, folder_ / "trace");
    ASSERT_FALSE(calls.empty()) << "the traced save failed";
    EXPECT_EQ(file_bytes(log), "new dump\r\n");

    std::smatch match;
    const std::size_t created = find_line(
        calls, 0, std::regex(R"(open(at)?\(.*radar\.log\.new-[0-9]+", .*O_CREAT.*\)\s*= ([0-9]+))"),
        &match);
    ASSERT_LT(created, calls.size()) << "the new file is never created";
    const std::string file_fd = match[2];
    const std::size_t file_synced =
        find_line(calls, created, std::regex("f(data)?sync\\(" + file_fd + "\\)\\s*= 0"));
    const std::size_t renamed = find_line(
        calls, created, std::regex(R"(rename(at2?)?\(.*radar\.log\.new-[0-9]+", .*radar\.log")"));
    EXPECT_LT(file_synced, calls.size()) << "the new file is never synced";
    ASSERT_LT(renamed, calls.size()) << "the new file never replaces the old one";
    EXPECT_LT(file_synced, renamed) << "the new file is renamed before it is on the disk";

    const std::size_t folder_opened = find_line(
        calls, renamed, std::regex(R"(open(at)?\(.*O_DIRECTORY.*\)\s*= ([0-9]+))"), &match);
    ASSERT_LT(folder_opened, calls.size()) << "the folder is never opened after the rename";
    const std::string folder_fd = match[2];
    EXPECT_LT(
        find_line(calls, folder_opened, std::regex("f(data)?sync\\(" + folder_fd + "\\)\\s*= 0")),
        calls.size())
        << "the folder is never synced after the rename";
}
#endif

#ifdef __linux__
TEST_F(SurveyLog, ReadOnlyDisk) {
    if (!mount_small_disk("size=64k,mode=755")) GTEST_SKIP() << "mounting a small disk needs root";
    ASSERT_EQ(::mount("tmpfs", mount_point().c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr), 0);
    auto read_only = save_survey_log(mount_point() / "radar.log", "dump");
    ASSERT_FALSE(read_only);
    EXPECT_EQ(read_only.error().reason, "Read-only file system");
}
#endif

}  // namespace
}  // namespace quarvo
