/*
 * Builds the login form and reduces the path to go to afterwards to one on this server. login_page
 * puts `next` through local_path before writing it into the hidden field, so that field holds
 * either "/" or an encoded path beginning with a single slash.
 */
#include "web/login_page.h"

#include "text/latin1_text.h"
#include "web/html.h"
#include "web/page_frame.h"

namespace quarvo::web {

QByteArray login_page(const QString& next, const std::string& message) {
    Html html;
    if (!message.empty()) html.element("p", message, {{"id", "message"}, {"class", "message"}});
    html.open(
        "form",
        {{"class", "stacked"}, {"method", "post"}, {"action", "/login"}, {"id", "login-form"}});
    html.empty("input",
               {{"type", "hidden"}, {"name", "next"}, {"value", local_path(next).toStdString()}});
    html.open("label").text("Name");
    html.empty("input", {{"type", "text"},
                         {"name", "name"},
                         {"id", "name"},
                         {"autocomplete", "username"},
                         {"required", "required"}});
    html.close("label").open("label").text("Password");
    html.empty("input", {{"type", "password"},
                         {"name", "password"},
                         {"id", "password"},
                         {"autocomplete", "current-password"},
                         {"required", "required"}});
    html.close("label");
    html.element("button", "Log in", {{"type", "submit"}, {"id", "log-in"}});
    html.close("form");
    // With no account in the frame, page() leaves out the logout link.
    return page(PageFrame{"Log in", std::nullopt}, html.take());
}

QByteArray local_path(const QString& next) {
    const QByteArray path = next.toUtf8();
    // One slash and no more ("//host" is another server), nothing that ends a header.
    const bool ours = path.startsWith('/') && !path.startsWith("//") && !path.startsWith("/\\") &&
                      !path.contains('\r') && !path.contains('\n');
    if (!ours) return "/";
    // Escapes that do not decode to UTF-8 fall back to "/". "%" is among the characters left
    // alone, so "/surveys/a%20b" keeps its escape instead of becoming "a%2520b", while a raw space
    // still turns into "%20".
    return QByteArray::fromPercentEncoding(path).isValidUtf8()
               ? path.toPercentEncoding("/?&=%+-._~:,;")
               : "/";
}

}  // namespace quarvo::web
