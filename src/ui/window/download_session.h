#pragma once

// The download from the sign, without a widget: the port MSComm1, the capture and where it came
// from, the clock, what the line has brought since the port was opened, whether the download ended
// early, and the steps of the window's buttons on them, each telling the operator in its own
// words what stands in its way. The window shows what the session says has happened.

#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>

#include "base/operator.h"
#include "database/database_location.h"
#include "dump/capture.h"
#include "dump/capture_origin.h"
#include "serial/receive_progress.h"
#include "store/store_survey.h"

class QTimer;

namespace quarvo {

class DataSource;
class MSComm;

class DownloadSession : public QObject {
    Q_OBJECT
  public:
    enum class Stage {
        Idle,       // no port open for a download: at start, or after an opening failed
        Receiving,  // the port opened by "OK": the sign's dump comes in
        Finished,   // the download finished by "Process The Imported Data"
        Listening,  // the port opened again by "<< Download Another File", before the next "OK"
        Reloaded,   // the capture read from the saved survey file
    };
    Q_ENUM(Stage)

    // What dates the received characters, and what a quiet line is measured by.
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // The devices behind port numbers 1 and 2. Messages and questions go to `op`, which must
    // outlive the session.
    DownloadSession(const QString& port1, const QString& port2, Operator& op,
                    QObject* parent = nullptr);

    // "OK": a new capture from the chosen port (1 or 2), opened for the sign's line. A port that
    // cannot be opened is told; the capture is given up all the same.
    bool open(std::int16_t port);
    // A receive event of MSComm1: what waits is appended to the capture, one read a block; a
    // device gone is told.
    void receive();
    // "Process The Imported Data": the port closed and the capture given its end marks, once.
    // While characters still arrive the operator is asked first; No (false) changes nothing.
    bool finish();
    // "<< Download Another File": the port last handed to MSComm1 opened again. The capture
    // stays until the next "OK"; what comes now joins it.
    bool rearm();
    // "Process the old "radar.log" file.": the file at `path` becomes the capture. A capture at
    // risk is replaced only if the operator says so; a file that cannot be read changes nothing.
    bool reload(const std::filesystem::path& path);
    // "Save this file as "radar.log"": the capture saved at `path`.
    bool save(const std::filesystem::path& path);
    // "Process Data To Database >>": the capture stored with `header` and its origin, and the
    // summary of its batch written through Data1.
    StoreOutcome store(const SurveyHeader& header, const DatabaseLocation& location,
                       DataSource& Data1);

    Stage stage() const { return stage_; }
    // A download is in hand, and "Process The Imported Data" finishes it: from an "OK" that
    // opened the port until the re-arm, a reload or the next "OK".
    bool downloading() const { return stage_ == Stage::Receiving || stage_ == Stage::Finished; }
    const CaptureBuffer& capture() const { return capture_; }
    // Where the capture came from and whether its download ended early, for the import to store
    // with the survey: the port's device from "OK" on, with the time and the early end of each
    // finishing; the file's path and the time it was read for a reload.
    const CaptureOrigin& origin() const { return origin_; }
    // The capture holds characters that arrived since the port was last opened and were neither
    // saved nor stored.
    bool at_risk() const { return at_risk_; }
    // The capture has its end marks and nothing has been added since: finishing it again would
    // mark more direction characters and cut more vehicles from it.
    bool finished() const { return finished_; }
    // What came in since the port was last opened for a download.
    const ReceiveProgress& received() const { return received_; }
    // The line has been quiet long enough for the operator to be told that the sign stopped, as
    // of the last look at it; never once the line is lost.
    bool sign_stopped() const { return sign_stopped_; }
    // The line is looked at by itself while a download comes in, until it goes quiet.
    bool watching_line() const;

    MSComm& port() { return *MSComm1; }
    const MSComm& port() const { return *MSComm1; }
    void set_clock(Clock clock) { clock_ = std::move(clock); }

  signals:
    // Every step that ends in a stage says so, the same stage again included.
    void stage_changed(DownloadSession::Stage stage);
    // One read of the port, even one that found nothing waiting.
    void block_read();
    // received() or sign_stopped() changed while a download comes in.
    void progress_changed();
    // The device went away: the port is closed. Said before the operator is told.
    void line_lost();

  private:
    void enter(Stage stage);
    void close_port_if_open();
    // What a port just opened for a download starts from: nothing received, nothing at risk.
    void forget_received();
    // A character came in less than two seconds ago on a port still open: the sign is sending.
    bool characters_still_arriving() const;
    void look_at_line();
    void watch_line();
    void lose_line();

    Operator& operator_;
    MSComm* MSComm1 = nullptr;
    // Looks at the line while characters come, for the pause after the last of them.
    QTimer* line_watch_ = nullptr;
    Clock clock_ = [] { return std::chrono::steady_clock::now(); };
    Stage stage_ = Stage::Idle;
    CaptureBuffer capture_;
    CaptureOrigin origin_;
    ReceiveProgress received_;
    bool sign_stopped_ = false;
    bool at_risk_ = false;
    bool finished_ = false;
    // How the download since the port was last opened ended early, if it did.
    EarlyEnd early_end_ = EarlyEnd::None;
};

}  // namespace quarvo
