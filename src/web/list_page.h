#pragma once

// The web view's first page: the stored surveys, a filter and sorting by column, a hundred to a
// page, each batch a link to its report.

#include <QByteArray>

#include "web/page_frame.h"
#include "web/survey_list.h"

namespace quarvo::web {

QByteArray list_page(const PageFrame& frame, const ListPage& list, const ListQuery& query);

}  // namespace quarvo::web
