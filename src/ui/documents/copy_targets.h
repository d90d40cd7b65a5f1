#pragma once

// The databases surveys were copied to from the window, kept between runs as the devices of the
// ports are (~/.config/quarvo/quarvo.ini): the server addresses, the latest first, and the last
// data folder. A password is never part of an address, so none is kept.

#include <QString>
#include <QStringList>

namespace quarvo {

QStringList remembered_copy_servers();
QString remembered_copy_folder();
// Whether the last copy went to a server rather than a folder.
bool last_copy_to_server();

// The address put first, each address kept once, a few at most.
void remember_copy_server(const QString& address);
void remember_copy_folder(const QString& folder);

}  // namespace quarvo
