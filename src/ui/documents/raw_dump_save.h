#pragma once

// "Save Raw Dump...", the same in the report window and the list of stored surveys: the survey's
// raw dump written back to a file chosen by the operator, off the window's thread, then told as
// every save is told, with the offer to open the file or its folder.

#include <QString>

#include <functional>
#include <string>

#include "database/database_location.h"
#include "ui/documents/open_offer.h"
#include "ui/documents/report_launcher.h"

class QLabel;
class QWidget;

namespace quarvo {

// Asks where, suggesting "dump-060901-A.log" in the data folder; empty when the operator cancels.
QString choose_dump_path(QWidget* parent, const QString& data_dir, const std::string& batch);

// `done` is told whether it was saved and what the window said.
void save_dump_in_background(QWidget* window, QLabel* status, BackgroundWork& work,
                             const DatabaseLocation& location, const std::string& batch,
                             const QString& path, const UrlOpener& opener,
                             const std::function<void(bool ok, const QString& message)>& done);

}  // namespace quarvo
