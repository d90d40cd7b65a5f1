#pragma once

// What every page of the web view shares: the document's head (the style sheet, no script), the
// bar at the top (the surveys, a comparison, a site's history, the account and its logout) and
// the page's title.

#include <QByteArray>
#include <QString>

#include <optional>
#include <string>

namespace quarvo::web {

struct PageFrame {
    std::string title;               // Latin-1
    std::optional<QString> account;  // the account logged in, where there are accounts
};

QByteArray page(const PageFrame& frame, const QByteArray& main);

// A page that says, in the operator's words (Latin-1), why it shows nothing else.
QByteArray message_page(const PageFrame& frame, const std::string& message);

}  // namespace quarvo::web
