/*
 * Builds a sorted list of Windows zone identifiers with display names from Qt's time-zone
 * database, and turns an identifier or display name into a rule record. The two free functions
 * translate between IANA and Windows identifiers and fall back on the renamed pairs where the
 * plain mapping gives nothing usable. The lists are loaded on first use through EnsureLoaded and
 * then kept. Identifiers and display names are parallel lists, so an index found in one is used
 * directly in the other. The country file only narrows which display names are offered.
 */
#include "timeseries/AXTimezone.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTextStream>
#include <QtCore/QTimeZone>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <utility>

namespace kx {

namespace {

// Zones that the Windows mapping knows only by their former names: current, former.
const std::pair<const char*, const char*> RenamedZones[] = {
    {"Asia/Kolkata", "Asia/Calcutta"},
    {"Asia/Kathmandu", "Asia/Katmandu"},
    {"Asia/Ho_Chi_Minh", "Asia/Saigon"},
    {"Asia/Yangon", "Asia/Rangoon"},
    {"Europe/Kyiv", "Europe/Kiev"},
    {"Atlantic/Faroe", "Atlantic/Faeroe"},
    {"America/Nuuk", "America/Godthab"},
    {"America/Argentina/Buenos_Aires", "America/Buenos_Aires"},
    {"America/Indiana/Indianapolis", "America/Indianapolis"},
    {"America/Kentucky/Louisville", "America/Louisville"},
    {"Pacific/Chuuk", "Pacific/Truk"},
    {"Pacific/Pohnpei", "Pacific/Ponape"},
};

// Gives the first match, or -1 when there is none.
int IndexOfCi(const QStringList& L, const QString& S)
{
    for (int i = 0; i < L.size(); ++i)
        if (L[i].compare(S, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// "(UTC+01:00) Romance Standard Time": the standard offset in the Windows manner.
QString DisplayNameOf(const QString& windowsId)
{
    // The standard offset leaves daylight saving out, so a January date also suits zones where
    // January is summer. An invalid zone keeps offset 0 and is shown as plain "(UTC)".
    const QTimeZone zone(IanaIdOfWindowsId(windowsId));
    int offset = 0;
    if (zone.isValid()) {
        const QDateTime jan(QDate(QDate::currentDate().year(), 1, 15), QTime(12, 0), QTimeZone::utc());
        offset = zone.standardTimeOffset(jan);
    }
    if (offset == 0) return QStringLiteral("(UTC) %1").arg(windowsId);
    // The sign is written separately, so hours and minutes are taken from the absolute value:
    // -12600 seconds give 210 minutes, then 3 and 30, shown as "(UTC-03:30)".
    const int minutes = std::abs(offset) / 60;
    return QStringLiteral("(UTC%1%2:%3) %4")
        .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'))
        .arg(windowsId);
}

}  // namespace

// Up to three tries, each made only while the result is still empty: the identifier itself, its
// former name, then the identifier under "Etc/". One that contains a slash skips the last try.
QString WindowsIdOfIanaId(const QByteArray& IanaId)
{
    QByteArray w = QTimeZone::ianaIdToWindowsId(IanaId);
    if (w.isEmpty()) {
        // The Windows mapping knows some zones only by their former names.
        for (const auto& [now, before] : RenamedZones)
            if (IanaId == now) w = QTimeZone::ianaIdToWindowsId(before);
    }
    // TZ=UTC (or GMT, Universal, ...) names the zone without the "Etc/" the mapping knows
    // it by: else the machine's zone would read as user-defined.
    if (w.isEmpty() && !IanaId.isEmpty() && !IanaId.contains('/'))
        w = QTimeZone::ianaIdToWindowsId("Etc/" + IanaId);
    return QString::fromUtf8(w);
}

// The mapping may answer with a former name that the installed database lacks. If it gives
// "Asia/Calcutta" and only "Asia/Kolkata" is available, the latter is returned.
QByteArray IanaIdOfWindowsId(const QString& WindowsId)
{
    const QByteArray iana = QTimeZone::windowsIdToDefaultIanaId(WindowsId.toUtf8());
    if (iana.isEmpty() || QTimeZone::isTimeZoneIdAvailable(iana)) return iana;
    for (const auto& [now, before] : RenamedZones)
        if (iana == before && QTimeZone::isTimeZoneIdAvailable(now)) return now;
    // With neither name available the mapped one is returned as it is, so a result that is not
    // empty may still give an invalid zone; callers check isValid.
    return iana;
}

TAXTimezones& AXTimezones()
{
    // Created on the first call and shared from then on, so the lists are built once for all
    // callers.
    static TAXTimezones instance;
    return instance;
}

void TAXTimezones::LoadTimeZoneList()
{
    // A filled list doubles as the sign that loading has been done.
    if (!FTimezoneIDList.isEmpty()) return;
    // The registry lists its keys by name: the Windows identifiers known to the
    // database's mapping, each once, sorted.
    std::set<QString> ids;
    // Many IANA zones share one Windows identifier; the set drops the repeats and sorts. An
    // identifier that cannot be mapped back is left out, as no rules could be found for it.
    for (const QByteArray& iana : QTimeZone::availableTimeZoneIds()) {
        const QString w = WindowsIdOfIanaId(iana);
        if (!w.isEmpty() && !IanaIdOfWindowsId(w).isEmpty()) ids.insert(w);
    }
    FTimezoneDisplayList.clear();
    // Both lists grow in the same step, which keeps their indexes matched; the lookups depend on
    // this.
    for (const QString& id : ids) {
        FTimezoneIDList << id;
        FTimezoneDisplayList << DisplayNameOf(id);
    }
}

void TAXTimezones::SetCountryFileFolder(const QString& Folder)
{
    // Emptying the country lines makes the next lookup read from the new folder. The flag lets an
    // empty Folder mean "no file" instead of the program's folder.
    FCountryFolder = Folder;
    FCountryFolderSet = true;
    FCountryToTimezoneList.clear();
}

void TAXTimezones::LoadCountryTimezoneList()
{
    if (!FCountryToTimezoneList.isEmpty()) return;
    QString folder = FCountryFolder;
    // The program's folder can be asked for only once an application object exists; before that
    // the folder stays empty and a later call tries again.
    if (!FCountryFolderSet && QCoreApplication::instance()) folder = QCoreApplication::applicationDirPath();
    if (folder.isEmpty()) return;
    QFile f(QDir(folder).filePath(QStringLiteral("CountryTimezone.qel")));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return;  // optional; looked for again next time
    QTextStream in(&f);
    while (!in.atEnd()) FCountryToTimezoneList << in.readLine();
}

void TAXTimezones::EnsureLoaded()
{
    LoadTimeZoneList();
    LoadCountryTimezoneList();
}

const QStringList& TAXTimezones::TimezoneIDList()
{
    EnsureLoaded();
    return FTimezoneIDList;
}

const QStringList& TAXTimezones::TimezoneDisplayList()
{
    EnsureLoaded();
    return FTimezoneDisplayList;
}

void TAXTimezones::PopulateTimeZoneList(QStringList& L)
{
    EnsureLoaded();
    L = FTimezoneDisplayList;
}

// A line has the form "country=id;id". The first line whose key matches decides, even if its value
// is empty, and lines without "=" are passed over.
void TAXTimezones::PopulateTimeZoneList(QStringList& L, const QString& CountryID)
{
    EnsureLoaded();
    QString value;
    for (const QString& line : FCountryToTimezoneList) {
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq < 0) continue;
        if (line.left(eq).compare(CountryID, Qt::CaseInsensitive) == 0) {
            value = line.mid(eq + 1);
            break;
        }
    }
    if (value.isEmpty()) {
        L = FTimezoneDisplayList;
        return;
    }
    // The result follows the order of the loaded list, not that of the line, and identifiers the
    // list does not hold are dropped.
    const QStringList wanted = value.split(QLatin1Char(';'));
    for (int i = 0; i < FTimezoneIDList.size(); ++i)
        if (IndexOfCi(wanted, FTimezoneIDList[i]) >= 0) L << FTimezoneDisplayList[i];
}

QString TAXTimezones::IDFromDisplayName(const QString& DisplayName)
{
    EnsureLoaded();
    const int i = IndexOfCi(FTimezoneDisplayList, DisplayName);
    return i < 0 ? QString() : FTimezoneIDList[i];
}

QString TAXTimezones::DisplayNameFromID(const QString& ID)
{
    EnsureLoaded();
    const int i = IndexOfCi(FTimezoneIDList, ID);
    return i < 0 ? QString() : FTimezoneDisplayList[i];
}

// The identifier is first mapped as given. If that fails, the list supplies its own spelling, so
// "romance standard time" can still be found as "Romance Standard Time".
TTZI TAXTimezones::TimezoneInfoFromID(const QString& ID)
{
    if (ID.isEmpty()) return {};
    // Windows identifiers are matched without regard to case, as registry keys are.
    QByteArray iana = IanaIdOfWindowsId(ID);
    if (iana.isEmpty()) {
        const int i = IndexOfCi(TimezoneIDList(), ID);
        if (i < 0) return {};
        iana = IanaIdOfWindowsId(FTimezoneIDList[i]);
    }
    const QTimeZone zone(iana);
    if (!zone.isValid()) return {};
    return TimeZoneInfoForYear(zone, QDate::currentDate().year());
}

TTZI TAXTimezones::TimezoneInfoFromDisplayName(const QString& DisplayName)
{
    // An unknown display name gives an empty identifier, which in turn gives the all-zero record.
    return TimezoneInfoFromID(IDFromDisplayName(DisplayName));
}

QString TAXTimezones::GetCurrentTimeZone()
{
    const QString w = WindowsIdOfIanaId(QTimeZone::systemTimeZoneId());
    return w.isEmpty() ? UserDefinedTimeZone : w;
}

}  // namespace kx
