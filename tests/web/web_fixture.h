#pragma once

// The web view of the tests: a data folder of surveys stored by `quarvo import` (one at a
// hostile location), and the site served on 127.0.0.1 on a port of the system's choosing, in
// this process, answering on the test's event loop.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QSslConfiguration>
#include <QTemporaryDir>

#include <memory>
#include <optional>

#include "database/database_location.h"
#include "dump/survey_log.h"
#include "tests/app/run_binary.h"
#include "tests/report/gui_application.h"
#include "tests/web/web_client.h"
#include "tools/dump_generator.h"
#include "web/site.h"
#include "web/web_server.h"

namespace quarvo::testing_support {

// Not Run: that name is taken inside a test by GoogleTest's own.
using CommandRun = Run;

inline constexpr const char* hostile_location = "<script>alert(1)</script> Elm St";

// Batches 060901-A and 060901-B at the hostile location, the same dump twice.
inline QString stored_folder(const QTemporaryDir& dir) {
    const QString data = dir.path() + "/data";
    sign::DumpOptions options;
    options.seed = 7;
    options.records = 400;
    const QString dump = dir.path() + "/survey.log";
    EXPECT_TRUE(
        save_survey_log(dump.toStdString(), sign::generate_dump(options).value().text).ok());
    for (const char* trailer : {"A", "B"}) {
        const Run run =
            run_quarvo({"import", dump, "--location", hostile_location, "--direction", "North",
                        "--zone", "School", "--trailer", trailer, "--again", "--data-dir", data});
        EXPECT_EQ(run.status, 0) << run.err;
    }
    return data;
}

class Served {
  public:
    explicit Served(web::SiteSettings settings,
                    const std::optional<QSslConfiguration>& tls = std::nullopt)
        : site_(std::make_unique<web::Site>(std::move(settings))),
          server_([this](const web::WebRequest& r) { return site_->answer(r); }) {
        auto port = server_.listen_on(QHostAddress(QHostAddress::LocalHost), 0, tls);
        EXPECT_TRUE(port.ok()) << (port ? "" : port.error().toStdString());
        if (port) port_ = *port;
    }

    web::Site& site() { return *site_; }
    quint16 port() const { return port_; }

    Answer get(const QByteArray& target, const QByteArray& headers = {}) const {
        return exchange({port_}, request_of("GET", target, headers));
    }
    Answer send(const QByteArray& request) const { return exchange({port_}, request); }

  private:
    std::unique_ptr<web::Site> site_;
    web::WebServer server_;
    quint16 port_ = 0;
};

class WebTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        testing::gui_application();
        dir_ = new QTemporaryDir;
        data_ = new QString(stored_folder(*dir_));
    }
    static void TearDownTestSuite() {
        delete data_;
        delete dir_;
    }

    static DatabaseLocation location() { return database_location(*data_).value(); }
    static web::SiteSettings open_site() { return {location(), std::nullopt, std::nullopt, 2}; }

    static QTemporaryDir* dir_;
    static QString* data_;
};

inline QTemporaryDir* WebTest::dir_ = nullptr;
inline QString* WebTest::data_ = nullptr;

}  // namespace quarvo::testing_support
