/*
 * Keeps the last copy targets in the user's INI settings, each call opening the settings anew, so
 * nothing is held in memory between calls. Each remember function also records which kind of
 * target was used last, which decides the option offered first.
 */
#include "ui/documents/copy_targets.h"

#include <QSettings>

namespace quarvo {
namespace {

constexpr qsizetype servers_kept = 8;

QSettings user_settings() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("quarvo"),
                     QStringLiteral("quarvo"));
}

constexpr QLatin1String servers_key("copy/servers");
constexpr QLatin1String folder_key("copy/folder");
constexpr QLatin1String to_key("copy/to");

}  // namespace

QStringList remembered_copy_servers() {
    return user_settings().value(servers_key).toStringList();
}

QString remembered_copy_folder() {
    return user_settings().value(folder_key).toString();
}

// Without a stored value the text is empty, so the answer is false and the folder is offered.
bool last_copy_to_server() {
    return user_settings().value(to_key).toString() == QLatin1String("server");
}

void remember_copy_server(const QString& address) {
    QSettings settings = user_settings();
    settings.setValue(to_key, QStringLiteral("server"));
    QStringList servers = settings.value(servers_key).toStringList();
    // Removing the address before putting it in front moves a known server up instead of listing
    // it twice. A ninth address pushes out the oldest.
    servers.removeAll(address);
    servers.prepend(address);
    settings.setValue(servers_key, servers.mid(0, servers_kept));
}

void remember_copy_folder(const QString& folder) {
    QSettings settings = user_settings();
    settings.setValue(to_key, QStringLiteral("folder"));
    settings.setValue(folder_key, folder);
}

}  // namespace quarvo
