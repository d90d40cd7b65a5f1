// Files written whole, devices and pipes written into as they are, and the paths that name one
// file: on real device nodes and pipes made in a scratch folder.

#include "report/rendering/saved_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <cstring>
#include <string>

#include "tests/file_bytes.h"
#include "tests/scratch_nodes.h"

namespace quarvo {
namespace {

using testing_support::make_node;
using testing_support::Node;
using testing_support::PipeReader;

enum class Reader { None, Reading, StopsReading };

struct TargetCase {
    const char* name;
    Node node;
    bool through_link;  // the path given is a symbolic link to the node
    Reader reader;
    const char* reason;  // what a failure says; none when every byte is taken
};

bool is_link(const QString& path) {
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISLNK(status.st_mode);
}

bool pipe_signal_pending() {
    sigset_t pending;
    sigpending(&pending);
    return sigismember(&pending, SIGPIPE) == 1;
}

// Writes a megabyte, more than a pipe holds, so that a reader that stops is met in the middle;
// whatever comes of it, the node stays where it was and nothing is put beside it.
void write_into(const TargetCase& c) {
    SCOPED_TRACE(c.name);
    std::string bytes(1 << 20, 'q');
    for (std::size_t i = 0; i < bytes.size(); i += 4096) bytes[i] = static_cast<char>('a' + i % 26);
    QTemporaryDir scratch;
    const QString node = scratch.filePath("node");
    if (const auto cannot = make_node(node.toStdString(), c.node)) GTEST_SKIP() << *cannot;
    const QString path = c.through_link ? scratch.filePath("link") : node;
    if (c.through_link) {
        ASSERT_TRUE(QFile::link(node, path));
    }
    PipeReader reader(node.toStdString());
    if (c.reader == Reader::None) reader.stop_reading();
    if (c.reader == Reader::Reading) reader.start();

    SavedFile file(path);
    bool saved = file.open();
    if (c.reader == Reader::StopsReading) reader.stop_reading();
    saved = saved && file.write(bytes.data(), bytes.size());
    saved = file.commit() && saved;

    EXPECT_EQ(saved, c.reason == nullptr) << file.reason().toStdString();
    if (c.reason != nullptr) {
        EXPECT_EQ(file.reason().toStdString(), c.reason);
    }
    if (c.reader == Reader::Reading) {
        EXPECT_TRUE(reader.bytes() == bytes);
    }
    EXPECT_TRUE(testing_support::is_node(node.toStdString(), c.node));
    if (c.through_link) {
        EXPECT_TRUE(is_link(path));
    }
    EXPECT_EQ(QDir(scratch.path()).entryList(QDir::Files | QDir::System).size(),
              c.through_link ? 2 : 1);
    EXPECT_FALSE(pipe_signal_pending());
}

TEST(SavedFile, APipeIsWrittenIntoOnlyWhileAProgramReadsFromIt) {
    const TargetCase cases[] = {
        {"a pipe that a program reads", Node::Pipe, false, Reader::Reading, nullptr},
        {"a link to a pipe that a program reads", Node::Pipe, true, Reader::Reading, nullptr},
        {"a pipe that no program reads", Node::Pipe, false, Reader::None,
         "No program is reading from this pipe"},
        {"a pipe whose reader stops reading", Node::Pipe, false, Reader::StopsReading,
         "The program reading from this pipe stopped reading"},
    };
    for (const TargetCase& c : cases) write_into(c);
}

TEST(SavedFile, ADeviceIsWrittenIntoOrRefusedNeverReplaced) {
    const TargetCase cases[] = {
        {"a null device", Node::NullDevice, false, Reader::None, nullptr},
        {"a link to a null device", Node::NullDevice, true, Reader::None, nullptr},
        {"a full device", Node::FullDevice, false, Reader::None, "No space left on device"},
        {"a disk device", Node::DiskDevice, false, Reader::None,
         "It is a disk device, which the file would overwrite"},
    };
    for (const TargetCase& c : cases) {
        write_into(c);
        if (IsSkipped()) return;
    }
}

TEST(SavedFile, AFileIsReplacedWholeAndThroughItsLink) {
    QTemporaryDir scratch;
    const QString file = scratch.filePath("report.csv");
    const QString link = scratch.filePath("latest.csv");
    ASSERT_TRUE(QFile::link(file, link));
    for (const char* text : {"first\r\n", "second\r\n"}) {
        SavedFile saved(link);
        ASSERT_TRUE(saved.open() && saved.write(text, std::strlen(text)) && saved.commit())
            << saved.reason().toStdString();
        EXPECT_EQ(testing_support::file_bytes(file.toStdString()), text);
        EXPECT_TRUE(is_link(link));
    }
}

TEST(SameWrittenFile, PathsThatWriteIntoOneFile) {
    QTemporaryDir scratch;
    auto at = [&](const char* name) { return scratch.filePath(QLatin1String(name)); };
    ASSERT_TRUE(QDir(scratch.path()).mkdir("folder"));
    QFile existing(at("folder/kept.csv"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    ASSERT_EQ(::link(QFile::encodeName(at("folder/kept.csv")).constData(),
                     QFile::encodeName(at("hard.pdf")).constData()),
              0);
    ASSERT_TRUE(QFile::link(at("new.csv"), at("to-new.pdf")));  // to a file not there yet
    ASSERT_TRUE(QFile::link(at("folder/kept.csv"), at("to-kept.pdf")));
    ASSERT_TRUE(QFile::link(at("to-kept.pdf"), at("to-to-kept.pdf")));
    ASSERT_TRUE(QFile::link(at("folder"), at("folder-link")));
    ASSERT_TRUE(QFile::link(at("other.csv"), at("to-other.pdf")));

    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {
        {"new.csv", "new.csv", true},
        {"new.csv", "missing/../new.csv", true},
        {"to-new.pdf", "new.csv", true},
        {"to-kept.pdf", "folder/kept.csv", true},
        {"to-to-kept.pdf", "folder/kept.csv", true},
        {"hard.pdf", "folder/kept.csv", true},
        {"folder-link/kept.csv", "folder/kept.csv", true},
        {"folder-link/new.csv", "folder/new.csv", true},
        {"new.csv", "other.csv", false},
        {"to-other.pdf", "new.csv", false},
        {"hard.pdf", "new.csv", false},
        {"folder/kept.csv", "kept.csv", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " and " + c.b);
        EXPECT_EQ(same_written_file(at(c.a), at(c.b)), c.same);
        EXPECT_EQ(same_written_file(at(c.b), at(c.a)), c.same);
    }
}

}  // namespace
}  // namespace quarvo
