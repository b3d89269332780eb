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
#include "providers/ZoneTimes.h"
#include "providers/web/MKPlannerPort.h"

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
    const QString local = QDir(GetTempDirectory()).filePath(LocalName);
    if (QFile::exists(local)) QFile::remove(local);
    Client.Get(Name, local);
    return local;
}

int MKStrictInt(const QString& Text)
{
    bool ok = false;
    const int v = Text.toInt(&ok);
    if (!ok) throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(Text));
    return v;
}

QDomElement MKChild(const QDomElement& Parent, const char* Name)
{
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

TDateTime TMKFtp::XmlDateTimeToLocal(const QString& Text)
{
    static const QRegularExpression re(QStringLiteral(
        R"(^\s*(\d{4})-(\d{2})-(\d{2})(?:T(\d{2}):(\d{2})(?::(\d{2})(?:\.(\d{1,9}))?)?)?\s*(Z|[+-]\d{2}:\d{2})?\s*$)"));
    const QRegularExpressionMatch m = re.match(Text);
    if (!m.hasMatch()) throw EConvertError(QStringLiteral("'%1' is not a valid date and time").arg(Text));
    const int ms = m.captured(7).isEmpty() ? 0 : QStringLiteral("0.%1").arg(m.captured(7)).toDouble() * 1000;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), ms);
    if (!date.isValid() || !time.isValid())
        throw EConvertError(QStringLiteral("'%1' is not a valid date and time").arg(Text));
    const QString zone = m.captured(8);
    TDateTime written = 0;
    if (!TryEncodeDateTime(date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second(),
                           time.msec(), written))
        throw EConvertError(QStringLiteral("'%1' is not a valid date and time").arg(Text));
    // A time without a zone is a local time as written, also in the spring's missing hour.
    if (zone.isEmpty()) return written;
    int offset = 0;
    if (zone != QLatin1String("Z"))
        offset = (zone.mid(1, 2).toInt() * 60 + zone.mid(4, 2).toInt()) * (zone.startsWith(u'-') ? -1 : 1);
    const TDateTime utc = written - offset / 1440.0;
    return ZoneUtcToLocal(utc, MKComputerZone(utc));
}

void TMKFtp::FetchProdSched(TDateTime lStartTime, TDateTime lEndTime, const QString& lunitStr, TTimeValue& TV)
{
    if (!FClient.Connected()) return;
    FClient.SetFolder(QStringLiteral("/mkplant/plans/") + lunitStr);
    bool anyRead = false;
    TDateTime lastRead = 0;
    try {
        const TDateTime now = CurrentOrSimulatedTime();
        const TDateTime tomorrow = DateOf(now) + 1;
        for (TDateTime D = lStartTime; D <= lEndTime; D = D + 1) {
            const QString name = PlanFileName(lunitStr, D);
            TDateTime modified = 0;
            if (!FClient.TryFileDate(name, modified)) continue;
            QFile f(MKFetch(FClient, name, QStringLiteral("mkplan.xml")));
            if (!f.open(QIODevice::ReadOnly))
                throw EInOutError(QStringLiteral("Cannot open file \"%1\"").arg(f.fileName()));
            QDomDocument doc;
            QString error;
            int line = 0;
            if (!doc.setContent(&f, false, &error, &line))
                throw Exception(QStringLiteral("%1: %2 (line %3)").arg(name, error).arg(line));
            const QDomElement top = doc.documentElement();
            if (top.tagName() != QLatin1String("OperationalScheduleDocument")) continue;
            const TDateTime day = DateOf(IncSecond(D, 1));
            if (day > tomorrow) continue;
            if (day == tomorrow) {
                const QDomElement made = MKChild(MKChild(top, "ns2:MessageHeader"), "ns2:DocumentDateTime");
                // A plan for tomorrow counts once the party has fixed it, from 13:00 on.
                if (!made.isNull() && made.hasAttribute(QStringLiteral("v"))) {
                    const TDateTime madeAt = XmlDateTimeToLocal(made.attribute(QStringLiteral("v")));
                    if (TimeOf(madeAt) < 13.0 / 24 - 1e-9) continue;
                }
            }
            const QDomElement period = MKChild(MKChild(top, "OperationalScheduleTimeSeries"), "Period");
            // The party may write "start/end"; the plan starts at the first.
            const TDateTime start =
                XmlDateTimeToLocal(MKChild(period, "TimeInterval").attribute(QStringLiteral("v")).section(u'/', 0, 0));
            for (QDomElement i = MKChild(period, "Interval"); !i.isNull();
                 i = i.nextSiblingElement(QStringLiteral("Interval"))) {
                const QDomElement pos = MKChild(i, "Position");
                const QDomElement qty = MKChild(i, "Quantity");
                if (pos.isNull() || qty.isNull()) continue;
                const TDateTime t = IncMinute(start, 5 * (MKStrictInt(pos.attribute(QStringLiteral("v"))) - 1));
                anyRead = true;
                lastRead = t;
                if (lStartTime <= t && t <= lEndTime)
                    TV.InsertTimeValue(
                        t, StrToFloat(qty.attribute(QStringLiteral("v")), TFormatSettings::Invariant()) / 1000);
            }
        }
    } catch (...) {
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
    progTime = 0;
    TDateTime cutOff = std::numeric_limits<double>::max();
    for (TDateTime D = lEndTime - 1; D >= lStartTime - 1; D = D - 1) {
        const QString name = PrognosisFileName(lIsWest, D);
        TDateTime modified = 0;
        if (!FClient.TryFileDate(name, modified)) continue;
        progTime = std::max(progTime, modified);
        QFile f(MKFetch(FClient, name, QStringLiteral("mkprog.txt")));
        if (!f.open(QIODevice::ReadOnly))
            throw EInOutError(QStringLiteral("Cannot open file \"%1\"").arg(f.fileName()));
        const QStringList lines = QString::fromLatin1(f.readAll()).split(QRegularExpression(QStringLiteral("\r?\n")));
        bool first = true;
        TDateTime firstHour = cutOff;
        for (int n = 2; n < lines.size(); ++n) {
            const QStringList fields = lines[n].split(u';');
            if (fields.size() != 3) continue;
            const QStringList date = fields[0].split(u'-');
            if (date.size() != 3) continue;
            const TDateTime dayStart = EncodeDate(MKStrictInt(date[2]), MKStrictInt(date[1]), MKStrictInt(date[0]));
            const TDateTime t = IncHour(dayStart, MKStrictInt(fields[1]) - 1);
            const int price = StrToInt(fields[2]);
            if (first) {
                firstHour = t;
                first = false;
            }
            if (lStartTime <= t && t <= lEndTime && t < cutOff) TV.InsertTimeValue(t, price);
        }
        // An older file only fills the hours before every newer file.
        if (!first) cutOff = firstHour;
    }
}

}  // namespace kx
