/*
 * Tells how a save ended and, when it succeeded, offers buttons that open the saved files or their
 * folder. Each button is paired with a path, and a click looks up its path and hands it to the
 * opener passed in. The offer does not block: the function returns while the box is still open, so
 * the box owns copies of all it needs later.
 */
#include "ui/documents/open_offer.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include "ui/controls/message_box_operator.h"
#include "ui/documents/report_launcher.h"

namespace quarvo {
namespace {

// "Open &PDF": the key of a button that opens a file is the first letter of what it opens.
QString with_key(QString caption) {
    // In "Open PDF" the space is at 4, so the mark goes in at 5 and gives "Open &PDF". A caption
    // without a space gets it at the front.
    const qsizetype space = caption.indexOf(QLatin1Char(' '));
    caption.insert(space < 0 ? 0 : space + 1, QLatin1Char('&'));
    return caption;
}

}  // namespace

UrlOpener desktop_opener() {
    return [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

QMessageBox* offer_to_open(QWidget* parent, const QString& message,
                           const std::vector<SavedFileEntry>& files, const UrlOpener& opener) {
    QMessageBox* box = new_message_box(parent, message);
    box->setObjectName(QStringLiteral("OpenSaved"));
    box->setWindowModality(Qt::NonModal);
    // The box deletes itself when closed, so the returned pointer is good only until then.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setStandardButtons(QMessageBox::NoButton);
    std::vector<std::pair<QAbstractButton*, QString>> targets;
    targets.reserve(files.size() + 1);
    for (const SavedFileEntry& file : files)
        targets.emplace_back(box->addButton(with_key(file.button), QMessageBox::ActionRole),
                             file.path);
    // The folder is taken from the first file, so an empty list must not get here; it leaves just
    // the "Close" button.
    if (!files.empty())
        targets.emplace_back(
            box->addButton(QStringLiteral("Open F&older"), QMessageBox::ActionRole),
            QFileInfo(files.front().path).absolutePath());
    box->setDefaultButton(box->addButton(QStringLiteral("C&lose"), QMessageBox::RejectRole));
    // The pairs and the opener are captured by value because the click comes after this function
    // has returned. "Close" has no pair, so clicking it opens nothing.
    QObject::connect(box, &QMessageBox::buttonClicked, box,
                     [parent, targets, opener](QAbstractButton* clicked) {
                         for (const auto& [button, path] : targets) {
                             if (button != clicked) continue;
                             if (!opener(QUrl::fromLocalFile(path)))
                                 tell_without_blocking(
                                     parent, QStringLiteral("Nothing on this computer opens ") +
                                                 QDir::toNativeSeparators(path) + QLatin1Char('.'));
                         }
                     });
    box->show();
    return box;
}

void show_save_outcome(QWidget* window, QLabel* status, const SaveOutcome& outcome,
                       const UrlOpener& opener) {
    status->setText(outcome.ok ? outcome.message : QString());
    status->setToolTip(outcome.ok ? outcome.message : QString());
    if (outcome.ok)
        offer_to_open(window, outcome.message, outcome.files, opener);
    else
        tell_without_blocking(window, outcome.message);
}

}  // namespace quarvo
