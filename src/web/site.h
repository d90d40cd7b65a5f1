#pragma once

// The web view's routes: which path gives which page or download, for whom, and on which
// thread. Pages and downloads that read the database are worked out off the event loop: the
// reports, comparisons, histories and their documents on a pool of their own, the list on
// another, so that a report of a million vehicles never holds up the list. Only GET and HEAD
// are answered, and POST of the login; every other method gets 405.
//
//   /                              the stored surveys (?q=, sort=, order=, page=)
//   /surveys/BATCH                 its report (?from=, to=, hours=, days=)
//   /surveys/BATCH.json .pdf .csv .xlsx, /surveys/BATCH/figures.csv, /surveys/BATCH/dump
//   /compare?before=B&after=A      the comparison, and /compare.json .pdf .csv .xlsx
//   /history?location=TEXT         a site's history, and /history.json .pdf .csv .xlsx
//   /login, /logout                where there are accounts
//   /style.css, /favicon.svg, /favicon.ico

#include <QDateTime>
#include <QThreadPool>

#include <functional>
#include <optional>

#include "database/database_location.h"
#include "web/accounts.h"
#include "web/login_throttle.h"
#include "web/sessions.h"
#include "web/web_server.h"

namespace quarvo::web {

struct SiteSettings {
    DatabaseLocation location;
    // Both, or neither: with accounts every page but the login's needs a session.
    std::optional<Accounts> accounts;
    std::optional<Sessions> sessions;
    int report_workers = 0;  // 0: as many as the machine has cores
};

class Site {
  public:
    explicit Site(SiteSettings settings);
    Reply answer(const WebRequest& request);

    // For tests: the clock that decides sessions and the waits between failed logins.
    void set_clock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }

  private:
    Reply routed(const WebRequest& request, const std::optional<QString>& account);
    Reply surveys(const WebRequest& request, const std::optional<QString>& account);
    Reply login(const WebRequest& request);
    std::optional<QString> session_of(const WebRequest& request) const;

    WebResponse login_post(const WebRequest& request);

    SiteSettings settings_;
    LoginThrottle throttle_;
    std::function<QDateTime()> clock_;
    // Last, so that they are gone, their work done, before what the work uses.
    QThreadPool reports_;
    QThreadPool quick_;
};

}  // namespace quarvo::web
