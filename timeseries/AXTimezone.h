// The program's list of time zones: Windows zone identifiers (what project files
// store) with display names and rule records, built from the system's time-zone
// database; an optional per-country filter file; the zone the computer is set to.
#pragma once

#include "foundation/QELTimeZoneRules.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace kx {

class TAXTimezones {
public:
    // Replaces L by all display names in list order.
    void PopulateTimeZoneList(QStringList& L);
    // Appends the display names of the country's zones (file "CountryTimezone.qel");
    // a country that is unknown or has no zones gives all display names instead.
    void PopulateTimeZoneList(QStringList& L, const QString& CountryID);
    // Empty when not in the list (case ignored).
    QString IDFromDisplayName(const QString& DisplayName);
    QString DisplayNameFromID(const QString& ID);
    // The zone's record for the current year; the all-zero record for an unknown id.
    TTZI TimezoneInfoFromID(const QString& ID);
    TTZI TimezoneInfoFromDisplayName(const QString& DisplayName);
    // The Windows identifier of the system's zone, "User defined" when it has none.
    QString GetCurrentTimeZone();

    const QStringList& TimezoneIDList();
    const QStringList& TimezoneDisplayList();

    // The folder of "CountryTimezone.qel": the program's folder unless set (tests).
    void SetCountryFileFolder(const QString& Folder);

private:
    QStringList FTimezoneIDList;
    QStringList FTimezoneDisplayList;
    QStringList FCountryToTimezoneList;
    QString FCountryFolder;
    bool FCountryFolderSet = false;

    void LoadTimeZoneList();
    void LoadCountryTimezoneList();
    void EnsureLoaded();
};

// The process-wide instance.
TAXTimezones& AXTimezones();

inline const QString UserDefinedTimeZone = QStringLiteral("User defined");

// The IANA zone that stands for a Windows identifier (its territory-wide default).
QByteArray IanaIdOfWindowsId(const QString& WindowsId);
// The Windows identifier of an IANA zone (also of a few renamed ones); empty when none.
QString WindowsIdOfIanaId(const QByteArray& IanaId);

}  // namespace kx
