/*
 * Wraps a page's finished body in the shared document: head, navigation bar, title and main
 * element. message_page builds a one-paragraph body and hands it to page(), so refusals look like
 * any other page.
 */
#include "web/page_frame.h"

#include "web/html.h"

namespace quarvo::web {

QByteArray page(const PageFrame& frame, const QByteArray& main) {
    Html html;
    html.markup("<!DOCTYPE html>\n").open("html", {{"lang", "en"}}).open("head");
    html.empty("meta", {{"charset", "utf-8"}});
    html.empty("meta", {{"name", "viewport"}, {"content", "width=device-width, initial-scale=1"}});
    // The title serves twice, here with the suffix ("Log in - quarvo") and bare as the h1 below.
    html.element("title", frame.title + " - quarvo");
    html.empty("link", {{"rel", "stylesheet"}, {"href", "/style.css"}});
    html.empty("link", {{"rel", "icon"}, {"href", "/favicon.svg"}, {"type", "image/svg+xml"}});
    html.close("head").open("body");
    html.open("header", {{"class", "bar"}}).open("nav");
    html.element("a", "quarvo", {{"href", "/"}, {"class", "home"}});
    html.element("a", "Surveys", {{"href", "/"}});
    html.element("a", "Before and after", {{"href", "/compare"}});
    html.element("a", "Site history", {{"href", "/history"}});
    if (frame.account) {
        html.open("span", {{"class", "account"}}).text(*frame.account).close("span");
        html.element("a", "Log out", {{"href", "/logout"}});
    }
    html.close("nav").close("header");
    html.open("main").element("h1", frame.title, {{"id", "title"}});
    // `main` is markup already, so it goes in as it stands, unlike the title and account, which go
    // in as text. The view borrows its bytes and takes their length from size().
    html.markup(std::string_view(main.constData(), static_cast<std::size_t>(main.size())));
    html.close("main").close("body").close("html");
    return html.take();
}

QByteArray message_page(const PageFrame& frame, const std::string& message) {
    Html html;
    html.element("p", message, {{"id", "message"}, {"class", "message"}});
    return page(frame, html.take());
}

}  // namespace quarvo::web
