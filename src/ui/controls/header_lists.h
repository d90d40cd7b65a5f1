#pragma once

// The entries of the header's drop-down lists and the length of its location box, shared by the
// finish panel and the dialog that corrects a stored survey's header.

#include <QString>
#include <QStringList>

namespace quarvo {

inline QStringList direction_entries() {
    return {QStringLiteral("North"), QStringLiteral("North East"),
            QStringLiteral("East"),  QStringLiteral("South East"),
            QStringLiteral("South"), QStringLiteral("South West"),
            QStringLiteral("West"),  QStringLiteral("NW")};
}

inline QStringList zone_entries() {
    return {
        QStringLiteral("School"),       QStringLiteral("Highway"),     QStringLiteral("Railroad"),
        QStringLiteral("Construction"), QStringLiteral("Residential"), QStringLiteral("Church"),
        QStringLiteral("Interstate"),   QStringLiteral("Hospital"),    QStringLiteral("Commercial"),
        QStringLiteral("Airport"),      QStringLiteral("Parks & Rec")};
}

inline QStringList radar_mode_entries() {
    return {QStringLiteral("MPH"), QStringLiteral("KPH")};
}

// The most characters Input_Location takes.
inline constexpr int location_length = 48;

}  // namespace quarvo
