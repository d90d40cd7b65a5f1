// What the window tells of the line to the sign, on real pseudo-terminals: the characters, time
// and rate while a download comes in, that the sign has stopped once the line is quiet, the early
// end of a download and where each capture came from, the port status and the focus after each
// step of a download.

#include <QDir>
#include <QTest>

#include <functional>
#include <regex>
#include <thread>

#include "tests/test_paths.h"
#include "tests/ui/download_fixture.h"

namespace quarvo::testing {
namespace {

using namespace std::chrono_literals;

const QString port_open = QStringLiteral("Communication Port #1 Open For Download");
const QString port_closed = QStringLiteral("Communication Port #1 Closed");

class LineTruth : public DownloadTest {
  public:
    bool caption_shown(const char* name) const { return shown(QLatin1String(name)); }
    std::string text(const char* name) const { return caption(name).toStdString(); }
    // The first part of what the sign sent, then the rest while the adapter is pulled, right
    // after its last character.
    void send_and_pull_the_cable(PtyPair& line, const std::string& sent) {
        send(line, sent.substr(0, 4000));
        std::thread sign([&] {
            line.write(sent.substr(std::min<std::size_t>(4000, sent.size())));
            line.close_master();
        });
        const bool told = wait_until([&] { return !op.messages.empty(); }, 15000);
        sign.join();
        ASSERT_TRUE(told);
        QCoreApplication::processEvents();
    }
};

std::string now_utc() {
    return utc_timestamp(std::chrono::system_clock::now());
}

struct EndCase {
    const char* name;
    std::function<void(LineTruth&, PtyPair& line, const std::string& dump)> finish;
    EarlyEnd early_end;
    const char* reason;
    bool cable_pulled = false;
};

TEST_F(LineTruth, TheFinishingKeepsHowTheDownloadEndedAndTheFinishPanelSaysSo) {
    const EndCase cases[] = {
        {"the sign finished",
         [](LineTruth& t, PtyPair& line, const std::string& dump) {
             t.send(line, dump);
             t.process();
         },
         EarlyEnd::None, ""},
        {"the cable pulled inside the dump",
         [](LineTruth& t, PtyPair& line, const std::string& dump) {
             t.send_and_pull_the_cable(line, dump.substr(0, 9000));
             t.process();
         },
         EarlyEnd::LineLost, "line lost", true},
        // The sign had ended its dump: what the line did after it changes nothing.
        {"the cable pulled once the whole dump had come",
         [](LineTruth& t, PtyPair& line, const std::string& dump) {
             t.send(line, dump);
             line.close_master();
             ASSERT_TRUE(wait_until([&] { return !t.op.messages.empty(); }));
             t.process();
         },
         EarlyEnd::None, "", true},
        {"the cable pulled inside the sign's closing line",
         [](LineTruth& t, PtyPair& line, const std::string& dump) {
             t.send_and_pull_the_cable(line, dump.substr(0, dump.size() - 5));
             t.process();
         },
         EarlyEnd::LineLost, "line lost", true},
        {"the cable pulled after the sign had stopped and the operator was told",
         [](LineTruth& t, PtyPair& line, const std::string& dump) {
             t.send(line, dump);
             t.now += 3s;
             ASSERT_TRUE(wait_until([&] { return t.caption_shown("SignStopped"); }));
             line.close_master();
             ASSERT_TRUE(wait_until([&] { return !t.op.messages.empty(); }));
             t.process();
         },
         EarlyEnd::None, "", true},
        {"processed while the sign was sending",
         [](LineTruth& t, PtyPair& line, const std::string& dump) {
             t.send(line, dump.substr(0, 4000));
             t.now += 1900ms;
             t.op.answers = {true};
             t.click("Process_Data");
             ASSERT_EQ(t.op.questions.size(), 1u);
         },
         EarlyEnd::ProcessedWhileSending, "processed while the sign was sending"},
        // Asked within the pause after the last character, once the sign had ended its dump.
        {"Yes once the whole dump had come",
         [](LineTruth& t, PtyPair& line, const std::string& dump) {
             t.send(line, dump);
             t.now += 1900ms;
             t.op.answers = {true};
             t.click("Process_Data");
             ASSERT_EQ(t.op.questions.size(), 1u);
         },
         EarlyEnd::None, ""},
        {"No, then processed once the line was quiet",
         [](LineTruth& t, PtyPair& line, const std::string& dump) {
             t.send(line, dump.substr(0, 4000));
             t.now += 1900ms;
             t.op.answers = {false};
             t.click("Process_Data");
             t.send(line, dump.substr(4000));
             t.process();
             ASSERT_EQ(t.op.questions.size(), 1u);
         },
         EarlyEnd::None, ""},
    };
    const std::string dump = generated_dump(1000);
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        PtyPair line;
        make_window(line.device(), missing_device);
        const std::string device = line.device().toStdString();
        op.messages.clear();
        op.questions.clear();
        click("Command7");
        EXPECT_EQ(window->capture_origin(), (CaptureOrigin{device, "", EarlyEnd::None}));
        const std::string before = now_utc();
        c.finish(*this, line, dump);
        ASSERT_FALSE(HasFatalFailure());
        const std::string after = now_utc();

        const CaptureOrigin& origin = window->capture_origin();
        EXPECT_EQ(origin.source, device);
        EXPECT_EQ(origin.early_end, c.early_end);
        EXPECT_EQ(origin.reason(), c.reason);
        EXPECT_TRUE(
            std::regex_match(origin.received_at, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")))
            << origin.received_at;
        EXPECT_LE(before, origin.received_at);
        EXPECT_LE(origin.received_at, after);
        EXPECT_EQ(caption("Label2"), port_closed);
        EXPECT_TRUE(shown("FinishPanel"));
        EXPECT_EQ(caption_shown("EarlyEndNote"), c.early_end != EarlyEnd::None);
        if (c.early_end != EarlyEnd::None) {
            EXPECT_EQ(text("EarlyEndNote"), early_end_warning(c.early_end));
        }
        // Finished again: the same end.
        process();
        EXPECT_EQ(window->capture_origin().early_end, c.early_end);

        // "<< Download Another File" gives the capture up, and its note with it.
        click("Command3");
        EXPECT_FALSE(caption_shown("EarlyEndNote"));
        if (c.cable_pulled) {
            EXPECT_EQ(op.messages.size(), 2u) << "the lost port cannot be opened again";
        } else {
            click("Command7");
            EXPECT_EQ(window->capture_origin(), (CaptureOrigin{device, "", EarlyEnd::None}));
        }
        window.reset();
    }
}

TEST_F(LineTruth, AReloadedFileIsTheCaptureItCameFromAndEndedAsSaved) {
    click("Command7");
    send_and_pull_the_cable(line1, generated_dump(1000).substr(0, 9000));
    process();
    ASSERT_TRUE(caption_shown("EarlyEndNote"));

    const std::string before = now_utc();
    // The lost download is neither saved nor stored: the reload asks before it replaces it.
    op.answers = {true};
    reload(generated_dump(40));
    const CaptureOrigin& origin = window->capture_origin();
    EXPECT_EQ(origin.source,
              QDir::toNativeSeparators(QString::fromStdString(log_path().string())).toStdString());
    EXPECT_EQ(origin.early_end, EarlyEnd::None);
    EXPECT_LE(before, origin.received_at);
    EXPECT_LE(origin.received_at, now_utc());
    EXPECT_FALSE(caption_shown("EarlyEndNote"));
}

TEST_F(LineTruth, WhileReceivingTheWindowShowsTheCountTimeAndRateThenThatTheSignStopped) {
    click("Command7");
    EXPECT_FALSE(caption_shown("ReceiveProgress"));
    send(line1, std::string(345, 'a'));
    EXPECT_TRUE(caption_shown("ReceiveProgress"));
    EXPECT_EQ(text("ReceiveProgress"), "345 characters in 0:00");
    now += 6500ms;
    send(line1, std::string(6000, 'b'));
    now += 6500ms;
    send(line1, std::string(6000, 'c'));
    EXPECT_EQ(text("ReceiveProgress"), "12,345 characters in 0:13, 950 characters a second");
    EXPECT_FALSE(caption_shown("SignStopped"));

    // The window looks at the line by itself; only the clock says how long it has been quiet.
    now += 2900ms;
    QTest::qWait(700);
    EXPECT_FALSE(caption_shown("SignStopped"));
    now += 100ms;
    ASSERT_TRUE(wait_until([&] { return caption_shown("SignStopped"); }));
    EXPECT_EQ(text("SignStopped"), "The sign has stopped sending.");
    EXPECT_EQ(text("ReceiveProgress"), "12,345 characters in 0:13, 950 characters a second");

    // The sign sends again.
    now += 1s;
    send(line1, std::string(655, 'd'));
    EXPECT_FALSE(caption_shown("SignStopped"));
    EXPECT_EQ(text("ReceiveProgress"), "13,000 characters in 0:17, 765 characters a second");

    // The dump view takes the place of the progress.
    process();
    EXPECT_FALSE(caption_shown("ReceiveProgress"));
    EXPECT_FALSE(caption_shown("SignStopped"));
    click("Command3");
    send(line1, "stray");
    EXPECT_FALSE(caption_shown("ReceiveProgress")) << "no download panel, no progress";
    click("Command7");
    EXPECT_FALSE(caption_shown("ReceiveProgress"));
    send(line1, "next");
    EXPECT_EQ(text("ReceiveProgress"), "4 characters in 0:00");
}

TEST_F(LineTruth, ALostLineIsNotTakenForASignThatStopped) {
    click("Command7");
    send_and_pull_the_cable(line1, generated_dump(1000));
    now += 10s;
    QTest::qWait(700);
    EXPECT_FALSE(caption_shown("SignStopped"));
    EXPECT_TRUE(caption_shown("ReceiveProgress"));
    EXPECT_EQ(caption("Label2"), QStringLiteral("Communication Port #1 Is No Longer Available"));
}

class LineFocus : public LineTruth {
  public:
    void SetUp() override {
        LineTruth::SetUp();
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    // The button pressed from the keyboard: it has the focus as the Space key goes down.
    void press(const char* name) {
        QWidget* button = control(QLatin1String(name));
        button->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), button);
        QTest::keyClick(button, Qt::Key_Space);
    }
    std::string focus() const {
        return QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                           : "(none)";
    }
};

TEST_F(LineFocus, ThePortStatusAndTheFocusAfterEachStepOfADownload) {
    // The port panel goes: the focus moves on to the next control in sight, past the reload
    // button under the download panel.
    press("Command7");
    EXPECT_EQ(caption("Label2"), port_open);
    EXPECT_EQ(focus(), "Process_Data");

    send(line1, generated_dump(100));
    now += 2s;
    // The download panel stays beside the finish panel, and its button keeps the focus.
    press("Process_Data");
    EXPECT_FALSE(port().PortOpen());
    EXPECT_EQ(caption("Label2"), port_closed);
    EXPECT_EQ(focus(), "Process_Data");

    // The finish panel goes; past the last control of the designed order the focus comes round
    // to "Close".
    press("Command3");
    EXPECT_TRUE(port().PortOpen());
    EXPECT_EQ(caption("Label2"), port_open);
    EXPECT_EQ(focus(), "Command1");
}

// Enter after "OK" never reaches what the download panel covers: no reload of the old file closes
// the port under a status that says it is open; Enter finishes the download that came.
TEST_F(LineFocus, AfterOKTheKeysReachOnlyWhatTheDownloadPanelLeavesInSight) {
    write_file(log_path(), generated_dump(40));
    const std::string device = line1.device().toStdString();
    QWidget* ok = control("Command7");
    ok->setFocus();
    QTest::keyClick(ok, Qt::Key_Return);
    ASSERT_TRUE(port().PortOpen());
    EXPECT_EQ(focus(), "Process_Data");
    std::vector<std::string> visited;
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.push_back(focus());
    }
    EXPECT_EQ(visited, (std::vector<std::string>{"Command1", "Reports", "Process_Data"}));

    // Sent to the covered reload button itself, the keys press nothing.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) QTest::keyClick(control("Command14"), key);
    EXPECT_TRUE(port().PortOpen());
    EXPECT_EQ(caption("Label2"), port_open);
    EXPECT_TRUE(buffer().empty());
    EXPECT_EQ(window->capture_origin().source, device);

    const std::string dump = generated_dump(100);
    send(line1, dump);
    now += 2s;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(op.questions.empty());
    EXPECT_FALSE(port().PortOpen());
    EXPECT_EQ(caption("Label2"), port_closed);
    EXPECT_EQ(buffer(), finished_as_inspect_does(dump).buffer);
    EXPECT_EQ(window->capture_origin().source, device);
    EXPECT_EQ(focus(), "Process_Data");
}

TEST_F(LineTruth, TheLinesFitTheirStripOverNothingTheWindowShowsAndArePicturedForAPerson) {
    window->show();
    const std::filesystem::path shots = testing_support::test_path("QUARVO_UI_SHOTS");
    auto check = [&](const char* name) {
        SCOPED_TRACE(name);
        auto* line = control<Caption>(QLatin1String(name));
        ASSERT_TRUE(line->isVisible());
        for (const Caption::Line& l : line->lines()) {
            EXPECT_LE(l.place.bottom(), line->text_area().bottom() + 0.01) << l.text.toStdString();
            EXPECT_LE(l.place.right(), line->text_area().right() + 0.01) << l.text.toStdString();
        }
        EXPECT_TRUE(window->rect().contains(
            line->geometry().translated(line->parentWidget()->mapTo(window.get(), QPoint(0, 0)))));
        // Over no other control of Frame1, shown or not, but the lines that take turns with it.
        for (QObject* other : line->parentWidget()->children()) {
            auto* sibling = qobject_cast<QWidget*>(other);
            if (sibling == nullptr || sibling == line) continue;
            const QString who = sibling->objectName();
            if (who == "ReceiveProgress" || who == "SignStopped" || who == "EarlyEndNote") continue;
            EXPECT_FALSE(sibling->geometry().intersects(line->geometry())) << who.toStdString();
        }
    };
    click("Command7");
    send(line1, std::string(1000, 'a'));
    now += 3s;
    ASSERT_TRUE(wait_until([&] { return caption_shown("SignStopped"); }));
    // The longest the progress gets: a whole day at the sign's pace.
    control<Caption>("ReceiveProgress")
        ->setText(QStringLiteral("82,944,000 characters in 23:59:59, 960 characters a second"));
    check("ReceiveProgress");
    check("SignStopped");
    ASSERT_TRUE(
        window->grab().save(QString::fromStdString((shots / "window_receiving.png").string())));

    for (EarlyEnd end : {EarlyEnd::ProcessedWhileSending, EarlyEnd::LineLost}) {
        PtyPair line;
        make_window(line.device(), missing_device);
        window->show();
        click("Command7");
        send(line, generated_dump(1000).substr(0, 3000));
        if (end == EarlyEnd::LineLost) {
            line.close_master();
            ASSERT_TRUE(wait_until([&] { return !op.messages.empty(); }));
            process();
        } else {
            op.answers = {true};
            click("Process_Data");
        }
        check("EarlyEndNote");
        if (end == EarlyEnd::LineLost) {
            ASSERT_TRUE(window->grab().save(
                QString::fromStdString((shots / "window_line_lost.png").string())));
        }
        window.reset();
    }
}

}  // namespace
}  // namespace quarvo::testing
