/*
 * Reads XML production plans and semicolon-separated price prognoses from an FTP server into time
 * series. Both fetches need an earlier Connect and return quietly without one. Each turns the grid
 * period into days of the computer's clock, builds one file name per day, skips names the server
 * does not have and reads the others through a temporary copy. The times found are moved onto the
 * grid before they are compared with the period. A time repeated within one file raises an error
 * that names both lines.
 */
#include "providers/web/MKFtp.h"

#include "foundation/ServerCallThread.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QTimeZone>
#include <QtXml/QDomDocument>
#include <limits>

#include "formula/KVCUtils.h"
#include "foundation/QELFileUtils.h"
#include "platform/rtl/NumFormat.h"
#include "foundation/GridClock.h"
#include "timeseries/ZoneTimes.h"
#include "providers/web/MKPlannerPort.h"

#include <map>
#include <vector>

namespace kx {

namespace {

QString MKDayDigits(TDateTime Day)
{
    uint16_t y = 0, m = 0, d = 0;
    DecodeDate(Day, y, m, d);
    return QStringLiteral("%1%2%3").arg(y).arg(m, 2, 10, QLatin1Char('0')).arg(d, 2, 10, QLatin1Char('0'));
}

// A copy in the temporary folder, made afresh for each file.
QString MKFetch(TFtpClient& Client, const QString& Name, const QString& LocalName)
{
    // Each caller uses one fixed local name, so the old copy is removed first and cannot be read
    // in place of a new one. The previous copy must be closed by then; in both fetches the QFile
    // ends with its turn of the loop.
    const QString local = QDir(GetTempDirectory()).filePath(LocalName);
    if (QFile::exists(local)) QFile::remove(local);
    Client.Get(Name, local);
    return local;
}

int MKStrictInt(const QString& Text)
{
    bool ok = false;
    const int v = Text.toInt(&ok);
    // Text that is no number raises, where toInt alone would give 0.
    if (!ok) throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(Text));
    return v;
}

QDomElement MKChild(const QDomElement& Parent, const char* Name)
{
    // A missing child comes back as a null element, and a lookup in that gives null again, so
    // calls can be chained and the last result tested.
    return Parent.firstChildElement(QLatin1String(Name));
}

}  // namespace

void TMKFtp::Connect(const QString& lURL, const QString& lUser, const QString& lPass)
{
    FClient.SetHost(lURL);
    FClient.SetUserName(lUser);
    FClient.SetPassword(lPass);
    FClient.SetPassive(true);
    try {
        FClient.Connect();
    } catch (const EServerCallAborted&) {
        // Passed on unchanged, ahead of the general handler, so that callers can tell an aborted
        // call from a failed connection.
        throw;
    } catch (const Exception& e) {
        // The client's words name the host and whether the connection or the login failed.
        throw Exception(QStringLiteral("Failed to connect: ") + e.Message());
    }
    if (!FClient.Connected()) throw Exception(QStringLiteral("Failed to connect"));
}

QString TMKFtp::PlanFileName(const QString& lunitStr, TDateTime Day)
{
    return QStringLiteral("prodplan_") + lunitStr + QLatin1Char('_') + MKDayDigits(Day) + QStringLiteral(".xml");
}

QString TMKFtp::PrognosisFileName(bool lIsWest, TDateTime Day)
{
    return (lIsWest ? QStringLiteral("ElspotPrisProgVest") : QStringLiteral("ElspotPrisProgOst")) + MKDayDigits(Day) +
           QStringLiteral(".txt");
}

namespace {

// An XML date-time's fields and, where it names its clock, its UTC instant.
TSourceTime MKXmlTime(const QString& Text)
{
    TSourceTime t;
    if (ReadIsoSourceTime(Text, t)) return t;
    // A date alone is its midnight.
    static const QRegularExpression day(QStringLiteral(R"(^\s*(\d{4})-(\d{2})-(\d{2})\s*$)"));
    const QRegularExpressionMatch m = day.match(Text);
    // The pattern checks digits alone: 2023-02-30 matches it and is refused by TryEncodeDate.
    if (!m.hasMatch() || !TryEncodeDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), t.Time))
        throw EConvertError(QStringLiteral("'%1' is not a valid date and time").arg(Text));
    t.Written = t.Time;
    return t;
}

}  // namespace

TDateTime TMKFtp::XmlDateTimeToLocal(const QString& Text)
{
    const TSourceTime t = MKXmlTime(Text);
    // A time without a zone is a local time as written, also in the spring's missing hour.
    return t.Instant ? ZoneUtcToLocal(t.Time, MKComputerZone(t.Time)) : t.Time;
}

TDateTime TMKFtp::XmlDateTimeToUtc(const QString& Text)
{
    const TSourceTime t = MKXmlTime(Text);
    // The reverse case of XmlDateTimeToLocal: on a computer two hours ahead of UTC, 13:00 without
    // a zone becomes 11:00, while 11:00Z is used as it is.
    return t.Instant ? t.Time : ZoneLocalToUtc(t.Time, MKComputerZone(t.Time));
}

TTZI TMKFtp::GridZone(TDateTime Utc) const
{
    return FGridZone ? *FGridZone : MKComputerZone(Utc);
}

TDateTime TMKFtp::UtcToGrid(TDateTime Utc) const
{
    return UtcToGridTime(Utc, GridZone(Utc));
}

void TMKFtp::FetchProdSched(TDateTime lStartTime, TDateTime lEndTime, const QString& lunitStr, TTimeValue& TV)
{
    if (!FClient.Connected()) return;
    FClient.SetFolder(QStringLiteral("/mkplant/plans/") + lunitStr);
    bool anyRead = false;
    TDateTime lastRead = 0;
    // The files are the computer's days of the period's instants.
    const TDateTime startUtc = GridTimeToUtc(lStartTime, GridZone(lStartTime));
    const TDateTime endUtc = GridTimeToUtc(lEndTime, GridZone(lEndTime));
    const TDateTime localStart = ZoneUtcToLocal(startUtc, MKComputerZone(startUtc));
    const TDateTime localEnd = ZoneUtcToLocal(endUtc, MKComputerZone(endUtc));
    try {
        const TDateTime now = CurrentOrSimulatedTime();
        const TDateTime tomorrow = DateOf(now) + 1;
        // The end is inclusive, so a period ending at midnight also reads the file of the day
        // starting there, which may hold a value for that instant.
        for (TDateTime D = DateOf(localStart); D <= localEnd; D = D + 1) {
            const QString name = PlanFileName(lunitStr, D);
            TDateTime modified = 0;
            if (!FClient.TryFileDate(name, modified)) continue;
            QFile f(MKFetch(FClient, name, QStringLiteral("mkplan.xml")));
            if (!f.open(QIODevice::ReadOnly))
                throw EInOutError(QStringLiteral("Cannot open file \"%1\"").arg(f.fileName()));
            QDomDocument doc;
            QString error;
            int line = 0;
            // Namespace processing is off, which keeps the prefix in the tag name; the lookup of
            // "ns2:MessageHeader" depends on it.
            if (!doc.setContent(&f, false, &error, &line))
                throw Exception(QStringLiteral("%1: %2 (line %3)").arg(name, error).arg(line));
            const QDomElement top = doc.documentElement();
            if (top.tagName() != QLatin1String("OperationalScheduleDocument")) continue;
            // The added second keeps a day value a hair under midnight from falling back to the
            // day before.
            const TDateTime day = DateOf(IncSecond(D, 1));
            if (day > tomorrow) continue;
            if (day == tomorrow) {
                const QDomElement made = MKChild(MKChild(top, "ns2:MessageHeader"), "ns2:DocumentDateTime");
                // A plan for tomorrow counts once the party has fixed it, from 13:00 on.
                if (!made.isNull() && made.hasAttribute(QStringLiteral("v"))) {
                    const TDateTime madeAt = XmlDateTimeToLocal(made.attribute(QStringLiteral("v")));
                    // Only the time of day is compared: 12:59 is refused and 13:00 accepted, with
                    // 1e-9 of a day absorbing the rounding of 13/24. A plan without this time in
                    // its header is not held back.
                    if (TimeOf(madeAt) < 13.0 / 24 - 1e-9) continue;
                }
            }
            const QDomElement period = MKChild(MKChild(top, "OperationalScheduleTimeSeries"), "Period");
            // The party may write "start/end"; the plan starts at the first. Its positions are
            // five-minute steps from that instant, so they lie on the grid as they come.
            const TDateTime start = UtcToGrid(
                XmlDateTimeToUtc(MKChild(period, "TimeInterval").attribute(QStringLiteral("v")).section(u'/', 0, 0)));
            std::map<int64_t, int> lineOf;
            for (QDomElement i = MKChild(period, "Interval"); !i.isNull();
                 i = i.nextSiblingElement(QStringLiteral("Interval"))) {
                const QDomElement pos = MKChild(i, "Position");
                const QDomElement qty = MKChild(i, "Quantity");
                if (pos.isNull() || qty.isNull()) continue;
                // Position 1 is the start itself and position 13 lies one hour later. The grid has
                // no clock changes, so days of 23 or 25 hours need no special case.
                const TDateTime t = IncMinute(start, 5 * (MKStrictInt(pos.attribute(QStringLiteral("v"))) - 1));
                // emplace leaves an existing entry alone, so at->second is still the earlier line.
                const auto [at, first] = lineOf.emplace(DateTimeToMilliseconds(t), pos.lineNumber());
                if (!first)
                    throw Exception(QStringLiteral("%1: line %2 repeats the position of line %3")
                                        .arg(name)
                                        .arg(pos.lineNumber())
                                        .arg(at->second));
                // Noted before the range check, so the closing 0 lands on the last position read,
                // even one outside the period.
                anyRead = true;
                lastRead = t;
                // Both ends count as inside. A quantity of 2500 is stored as 2.5.
                if (lStartTime <= t && t <= lEndTime)
                    TV.InsertTimeValue(
                        t, StrToFloat(qty.attribute(QStringLiteral("v")), TFormatSettings::Invariant()) / 1000);
            }
        }
    } catch (...) {
        // Points read before the failure stay in the series and are closed like a full read before
        // the error goes on.
        if (anyRead) TV.InsertTimeValue(lastRead, 0);
        throw;
    }
    // The day's end point closes the series.
    if (anyRead) TV.InsertTimeValue(lastRead, 0);
}

void TMKFtp::FetchSpotProg(TDateTime lStartTime, TDateTime lEndTime, bool lIsWest, TTimeValue& TV, TDateTime& progTime)
{
    if (!FClient.Connected()) return;
    FClient.SetFolder(QStringLiteral("/Prisprognoser/"));
    // Ends as the newest modification time of the files found, or 0 if there are none.
    progTime = 0;
    TDateTime cutOff = std::numeric_limits<double>::max();
    // The files are the computer's days of the period's instants.
    const TDateTime startUtc = GridTimeToUtc(lStartTime, GridZone(lStartTime));
    const TDateTime endUtc = GridTimeToUtc(lEndTime, GridZone(lEndTime));
    const TDateTime localStart = ZoneUtcToLocal(startUtc, MKComputerZone(startUtc));
    const TDateTime localEnd = ZoneUtcToLocal(endUtc, MKComputerZone(endUtc));
    // From the day of the period's last instant back to the day before its first.
    for (TDateTime D = DateOf(IncMilliSecond(localEnd, -1)); D >= DateOf(localStart) - 1; D = D - 1) {
        const QString name = PrognosisFileName(lIsWest, D);
        TDateTime modified = 0;
        if (!FClient.TryFileDate(name, modified)) continue;
        progTime = std::max(progTime, modified);
        QFile f(MKFetch(FClient, name, QStringLiteral("mkprog.txt")));
        if (!f.open(QIODevice::ReadOnly))
            throw EInOutError(QStringLiteral("Cannot open file \"%1\"").arg(f.fileName()));
        const QStringList lines = QString::fromLatin1(f.readAll()).split(QRegularExpression(QStringLiteral("\r?\n")));
        std::vector<double> times;
        std::vector<int> prices, lineNumbers;
        // The first two lines are skipped. "01-07-2024;1;35" gives 1 July 00:00 with price 35, as
        // hours count from 1 and hour 24 is 23:00. Lines of another shape are passed over, but a
        // bad number in a line of this shape raises.
        for (int n = 2; n < lines.size(); ++n) {
            const QStringList fields = lines[n].split(u';');
            if (fields.size() != 3) continue;
            const QStringList date = fields[0].split(u'-');
            if (date.size() != 3) continue;
            const TDateTime dayStart = EncodeDate(MKStrictInt(date[2]), MKStrictInt(date[1]), MKStrictInt(date[0]));
            times.push_back(IncHour(dayStart, MKStrictInt(fields[1]) - 1));
            prices.push_back(StrToInt(fields[2]));
            lineNumbers.push_back(n + 1);
        }
        // The lines below need a first time, and a file without usable lines leaves cutOff as it
        // was.
        if (times.empty()) continue;
        // The hours on the computer's clock, in the file's order, onto the grid.
        const TDateTime fileUtc = ZoneLocalToUtc(times.front(), MKComputerZone(times.front()));
        ToProjectGrid(times, TSourceClock::LocalClock, MKComputerZone(times.front()), GridZone(fileUtc));
        // The whole file is checked before anything is inserted, so one with a repeated hour adds
        // no points.
        std::map<int64_t, int> lineOf;
        for (size_t k = 0; k < times.size(); ++k) {
            const auto [at, first] = lineOf.emplace(DateTimeToMilliseconds(times[k]), lineNumbers[k]);
            if (!first)
                throw Exception(QStringLiteral("%1: line %2 repeats the hour of line %3")
                                    .arg(name)
                                    .arg(lineNumbers[k])
                                    .arg(at->second));
        }
        // If the newer file starts at 2 July 00:00, an older one covering 1 to 3 July supplies
        // just the hours of 1 July.
        for (size_t k = 0; k < times.size(); ++k)
            if (lStartTime <= times[k] && times[k] <= lEndTime && times[k] < cutOff) TV.InsertTimeValue(times[k], prices[k]);
        // An older file only fills the hours before every newer file.
        cutOff = times.front();
    }
}

}  // namespace kx
