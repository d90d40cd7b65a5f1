/*
 * Answers the web view's requests: answer deals with assets, login and logout, asks for a session
 * where accounts are set up, and passes the rest to routed and surveys, which read the path and
 * choose the work. Pages and documents are made on two thread pools, quick_ for the list and the
 * login check and reports_ for the rest, so the calling thread gets a future and is not held up.
 * The order of the tests in answer matters, since those before the session check are open to a
 * browser that has not logged in.
 */
#include "web/site.h"

#include <QFile>
#include <QtConcurrent>

#include <cstring>
#include <utility>

#include "database/batch_argument.h"
#include "text/latin1_text.h"
#include "web/form_fields.h"
#include "web/login_page.h"
#include "web/page_work.h"
#include "web/period_form.h"
#include "web/worker_priority.h"

namespace quarvo::web {
namespace {

// An extension listed here is cut from the paths of surveys, comparisons and histories alike, so
// their document work must be able to make the format.
constexpr std::pair<const char*, DocumentFormat> extensions[] = {
    {".json", DocumentFormat::Json},
    {".pdf", DocumentFormat::Pdf},
    {".csv", DocumentFormat::Csv},
    {".xlsx", DocumentFormat::Workbook},
};

// The document format of a path's last segment, and the segment without it: a last segment
// that ends in one of the extensions is always a download (batch numbers are a date stamp and a
// trailer letter, never a file name).
std::optional<DocumentFormat> split_extension(QByteArray& segment) {
    // The segment is shortened in place: "060901-A.pdf" becomes "060901-A" and gives Pdf. The
    // segment must be longer than the extension, so a bare ".pdf" is left as it is and gives no
    // format.
    for (const auto& [extension, format] : extensions)
        if (segment.endsWith(extension) && segment.size() > qsizetype(std::strlen(extension))) {
            segment.chop(static_cast<qsizetype>(std::strlen(extension)));
            return format;
        }
    return std::nullopt;
}

WebResponse asset(const char* resource, const QByteArray& type) {
    QFile file{QString::fromLatin1(resource)};
    if (!file.open(QIODevice::ReadOnly)) return text_response(404, QStringLiteral("Not found."));
    return WebResponse{200, type, file.readAll(), {}};
}

WebResponse not_allowed(const QByteArray& allow) {
    return text_response(405, QStringLiteral("This method is not allowed here."))
        .with("Allow", allow);
}

// Work of the report pool, at the priority of its threads.
template <class Work>
QFuture<WebResponse> on(QThreadPool& pool, Work work) {
    // The work is moved into the task, which runs after the caller has returned: it must own what
    // it uses and hold no reference to the request. The yield stands inside the task because it
    // has to act on the worker's thread.
    return QtConcurrent::run(&pool, [work = std::move(work)] {
        yield_to_short_pages();
        return work();
    });
}

WebResponse not_found() {
    return text_response(404, QStringLiteral("There is no such page."));
}

std::string latin1_field(const WebRequest& request, const char* name) {
    return to_latin1(request.field(QLatin1String(name)).trimmed());
}

}  // namespace

Site::Site(SiteSettings settings)
    : settings_(std::move(settings)), clock_([] { return QDateTime::currentDateTimeUtc(); }) {
    // Zero or less leaves QThreadPool's own default, which follows the number of processor cores.
    if (settings_.report_workers > 0) reports_.setMaxThreadCount(settings_.report_workers);
    // The list and the logins: threads of their own, never behind a report.
    quick_.setMaxThreadCount(8);
}

// A valid cookie is not enough: the account must still exist, so removing an account also ends its
// sessions, although the cookie's MAC still matches.
std::optional<QString> Site::session_of(const WebRequest& request) const {
    if (!settings_.sessions || !settings_.accounts) return std::nullopt;
    auto holder = settings_.sessions->holder(request.cookie, clock_());
    if (!holder || !settings_.accounts->has(*holder)) return std::nullopt;
    return holder;
}

Reply Site::answer(const WebRequest& request) {
    if (request.method == Method::Other) return not_allowed("GET, HEAD, POST");
    // The style sheet and the icon come before the session check because the login page is shown
    // to browsers without a session.
    if (request.path == "/style.css") return asset(":/web/style.css", "text/css; charset=utf-8");
    if (request.path == "/favicon.svg" || request.path == "/favicon.ico")
        return asset(":/web/favicon.svg", "image/svg+xml");
    // Must stand before the refusal of POST below, as the login form is the one place that takes
    // it.
    if (request.path == "/login") return login(request);
    if (request.method == Method::Post) return not_allowed("GET, HEAD");
    // Needs no session: a browser whose session has already ended gets its cookie cleared all the
    // same.
    if (request.path == "/logout") return redirect("/login").with("Set-Cookie", Sessions::end());
    std::optional<QString> account;
    // Without accounts there is no login, and the pages are served with no account in their
    // context.
    if (settings_.accounts) {
        account = session_of(request);
        if (!account) {
            QByteArray next = request.path;
            if (!request.query.empty()) {
                // The page asked for, to come back to after the login.
                QByteArray query;
                // Builds the query again from its parsed fields, "?" before the first and "&"
                // before the others: location=A and x=1 on /history give
                // "/history?location=A&x=1". The redirect below passes the whole of it as the
                // single field next.
                for (const auto& [name, value] : request.query)
                    query += (query.isEmpty() ? "?" : "&") + link_escaped(name) + "=" +
                             link_escaped(value);
                next += query;
            }
            return redirect("/login" + query_string({{"next", QString::fromUtf8(next)}}));
        }
    }
    return routed(request, account);
}

Reply Site::routed(const WebRequest& request, const std::optional<QString>& account) {
    const PageContext context{settings_.location, account};
    const PeriodTexts period = period_texts_of(request);
    // The list runs on quick_, so it does not wait for reports being made. The query is read from
    // the request here, before the task starts, because the request is only a reference.
    if (request.path == "/")
        return QtConcurrent::run(
            &quick_, [context, query = list_query(request)] { return list_work(context, query); });
    QByteArray path = request.path;
    // Survey paths leave before split_extension, since surveys works from the request's own path
    // and decides itself where an extension counts.
    if (path.startsWith("/surveys/")) return surveys(request, account);
    // Cuts the extension off path, so "/history" and "/history.csv" meet the same test below and
    // differ only in format.
    const std::optional<DocumentFormat> format = split_extension(path);
    if (path == "/compare") {
        std::string before = latin1_field(request, "before");
        std::string after = latin1_field(request, "after");
        if (format)
            return on(reports_, [=] {
                return compare_document_work(context, before, after, period, *format);
            });
        return on(reports_, [=] { return compare_work(context, before, after, period); });
    }
    if (path == "/history") {
        std::string location = latin1_field(request, "location");
        if (format)
            return on(reports_,
                      [=] { return history_document_work(context, location, period, *format); });
        return on(reports_, [=] { return history_work(context, location, period); });
    }
    return not_found();
}

Reply Site::surveys(const WebRequest& request, const std::optional<QString>& account) {
    const PageContext context{settings_.location, account};
    const PeriodTexts period = period_texts_of(request);
    const QList<QByteArray> segments =
        request.path.mid(qsizetype(std::strlen("/surveys/"))).split('/');
    // One segment is a report or its download, two are a batch with "dump" or "figures.csv". A
    // slash at the end also makes a second, empty segment and is not found.
    if (segments.size() > 2) return not_found();
    QByteArray first = segments.front();
    std::optional<DocumentFormat> format;
    // Tells two CSV files of a batch apart: "060901-A.csv" keeps Asked, while
    // "060901-A/figures.csv" becomes Beside.
    DocumentPart part = DocumentPart::Asked;
    bool dump = false;
    if (segments.size() == 2) {
        if (segments[1] == "dump") {
            dump = true;
        } else if (segments[1] == "figures.csv") {
            format = DocumentFormat::Csv;
            part = DocumentPart::Beside;
        } else {
            return not_found();
        }
    } else {
        // Only a lone segment can carry an extension; this must come before the batch is read, or
        // ".pdf" would be taken as part of its number.
        format = split_extension(first);
    }
    // The batch exactly as the path gives it, once its escapes are read.
    auto batch = batch_argument(path_segment(first));
    if (!batch) return text_response(404, batch.error());
    if (dump) return on(reports_, [=, b = *batch] { return dump_work(context, b); });
    if (format)
        return on(reports_, [=, b = *batch, f = *format] {
            return report_document_work(context, b, period, f, part);
        });
    return on(reports_, [=, b = *batch] { return report_work(context, b, period); });
}

Reply Site::login(const WebRequest& request) {
    const QString next = request.field(QStringLiteral("next"));
    // With no accounts or no sessions there is nothing to log in to, so the browser goes straight
    // on to the page it wanted.
    if (!settings_.accounts || !settings_.sessions) return redirect(local_path(next));
    if (request.method != Method::Post) return html_response(login_page(next, {}));
    // The password's slow hash is checked off the event loop.
    return QtConcurrent::run(&quick_, [this, request] { return login_post(request); });
}

WebResponse Site::login_post(const WebRequest& request) {
    const std::map<QString, QString> fields = form_fields(request.body);
    auto field = [&](const char* name) {
        const auto found = fields.find(QLatin1String(name));
        return found == fields.end() ? QString() : found->second;
    };
    // One reading of the clock serves the throttle and the new session.
    const QDateTime now = clock_();
    // Asked before the password is checked, so a peer that has to wait costs no slow hash. The
    // seconds are given twice, in the page for the reader and in Retry-After for programs.
    if (const auto wait = throttle_.wait(request.peer, now); wait.count() > 0)
        return html_response(login_page(field("next"),
                                        "Too many failed logins from this computer: try again in " +
                                            std::to_string(wait.count()) + " seconds."),
                             429)
            .with("Retry-After", QByteArray::number(static_cast<qlonglong>(wait.count())));
    const QString name = field("name");
    if (!settings_.accounts->check(name, field("password"))) {
        throttle_.failed(request.peer, now);
        return html_response(login_page(field("next"), "The name or the password is wrong."), 403);
    }
    // Only after the check has passed: the throttle is told of the success, and the cookie goes
    // out with the redirect to the page asked for.
    throttle_.succeeded(request.peer);
    return redirect(local_path(field("next")))
        .with("Set-Cookie", settings_.sessions->begin(name, now));
}

}  // namespace quarvo::web
