#pragma once

// After a file is saved, the window offers to open it, or its folder, with the desktop's own
// handler; the offer leaves every window usable meanwhile.

#include <QString>
#include <QUrl>

#include <functional>
#include <utility>
#include <vector>

class QLabel;
class QMessageBox;
class QWidget;

namespace quarvo {

// Hands a file or folder to the desktop (QDesktopServices::openUrl); tests put their own.
using UrlOpener = std::function<bool(const QUrl&)>;
UrlOpener desktop_opener();

struct SavedFileEntry {
    QString button;  // "Open PDF", "Open Figures"
    QString path;
};

// A box like the main window's (the application's title, the text, no icon) with a button for
// each file, "Open Folder" for the first one's folder, and "Close"; named "OpenSaved". A file
// that nothing opens is told in a box of its own.
QMessageBox* offer_to_open(QWidget* parent, const QString& message,
                           const std::vector<SavedFileEntry>& files, const UrlOpener& opener);

// How a save ended: the message to show, and the files that can be opened when it was saved.
struct SaveOutcome {
    bool ok = false;
    QString message;
    std::vector<SavedFileEntry> files;
};

// How a report window ends a save: a saved file's message in its status line and the offer to
// open the files; a failure told in a box that leaves the window usable, the status line cleared.
void show_save_outcome(QWidget* window, QLabel* status, const SaveOutcome& outcome,
                       const UrlOpener& opener);

}  // namespace quarvo
