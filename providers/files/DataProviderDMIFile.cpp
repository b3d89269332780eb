/*
 * Fetches the newest weather forecast from an FTP server and turns it into one time series per
 * named item. ReadProviderData picks the file by the time stamp in its name, downloads it to the
 * temporary directory and passes it to ReadWeatherFile with the server's file date. The text is
 * read in order: the first line gives the start date, the second the start hour and the hour
 * offsets, and later lines the values that are matched to those offsets. Malformed numbers and
 * dates leave as exceptions, other failures as a false result.
 */
#include "providers/files/DataProviderDMIFile.h"

#include <QtCore/QFile>
#include <QtCore/QRegularExpression>

#include <set>

#include "formula/KVCTimeValue.h"
#include "foundation/QELFileUtils.h"
#include "platform/rtl/DateUtils.h"
#include "timeseries/ZoneTimes.h"
#include "providers/files/FtpClient.h"
#include "trading/providers/DataProviderFileLineReader.h"

namespace kx {

KX_DEFINE_PERSISTENT_CLASS(TDataProviderDMIFile, TDataProviderFtpServerBase)

namespace {

// Empty text fails as well, so a date cut short is refused: "202403" leaves no characters for the
// day and throws.
int WeatherInt(const QString& Text)
{
    bool ok = false;
    const int v = Text.toInt(&ok);
    if (!ok) throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(Text));
    return v;
}

double WeatherValue(const QString& Text)
{
    bool ok = false;
    const double v = Text.toDouble(&ok);
    if (!ok) throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(Text));
    return v;
}

TDateTime WeatherHour(int y, int mo, int d, int h)
{
    TDateTime t = 0;
    if (!TryEncodeDateTime(y, mo, d, h, 0, 0, 0, t))
        throw EConvertError(QStringLiteral("%1-%2-%3 %4:00 is not a valid date and time").arg(y).arg(mo).arg(d).arg(h));
    return t;
}

}  // namespace

bool TDataProviderDMIFile::ReadWeatherFile(const QString& Path, TDateTime ServerTime, QString& Emsg)
{
    QFile f(Path);
    if (!f.exists() || !f.open(QIODevice::ReadOnly)) return false;
    // Lines are split at the line feed only; a carriage return left at the end counts as blank and
    // drops out here.
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
    std::vector<int> offsets;
    // The start hour is the project's wall clock; the offsets are hours after that instant,
    // so a forecast across a clock change keeps its hours once each on the grid.
    const TTZI zone = ProjectZoneInfo();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringList fields = lines[i].split(blanks, Qt::SkipEmptyParts);
        if (i == 0 && fields.size() == 2) {
            const QString date = fields[1];
            FLocation = fields[0];
            FStartTime =
                WeatherHour(WeatherInt(date.mid(0, 4)), WeatherInt(date.mid(4, 2)), WeatherInt(date.mid(6, 2)), 0);
        } else if (i == 1) {
            if (fields.isEmpty()) continue;
            // Times count in days: "06" adds 6 / 24 = 0.25.
            FStartTime += WeatherInt(fields[0].left(2)) / 24.0;
            std::set<int> seen;
            for (qsizetype j = 1; j < fields.size(); ++j) {
                offsets.push_back(WeatherInt(fields[j]));
                // A repeated offset would put two values of one line on the same hour.
                if (!seen.insert(offsets.back()).second) {
                    Emsg = QStringLiteral("Line 2 repeats the offset of %1 hours").arg(offsets.back());
                    return false;
                }
            }
        } else if (fields.size() > 5) {
            TDataProviderItem* item = ProviderItems().GetItemFromName(fields[0]);
            if (!item) item = &ProviderItems().Add(fields[0], 0);
            // The new forecast replaces the item's earlier values instead of mixing with them.
            item->TS().Clear();
            item->SetPrognosisTime(ServerTime);
            const TDateTime start = ClockToGrid(FStartTime, TSourceClock::LocalClock, zone);
            // Values begin at the third field, so field j belongs to offset j - 2. With offsets 0
            // 1 2 and a 06:00 start, fields[3] lands on 07:00. A line may have fewer values than
            // offsets, but not more.
            for (qsizetype j = 2; j < fields.size(); ++j) {
                if (size_t(j - 2) >= offsets.size())
                    throw ERangeError(QStringLiteral("Line %1 has more values than line 2 has offsets").arg(i + 1));
                const double v = WeatherValue(fields[j]);
                // A value of -999 is not stored, which leaves its hour without an entry.
                if (v != -999) item->TS().InsertTimeValue(IncHour(start, offsets[size_t(j - 2)]), v);
            }
        }
    }
    return true;
}

bool TDataProviderDMIFile::ReadProviderData(TDateTime, TDateTime, QString& Emsg)
{
    TFtpClient ftp;  // closed and freed on every way out
    SetUpClient(ftp, URL());
    ftp.Connect();
    if (!ftp.Connected()) return false;
    QString best;
    TDateTime bestTime = 0;
    for (const QString& name : ftp.ListNames()) {
        const QStringList parts = name.split(u'_');
        // Only names of three parts with a ten-character last part count: "a_b_2024031506" is read
        // as 15 March 2024 06:00.
        if (parts.size() != 3 || parts[2].size() != 10) continue;
        const QString& d = parts[2];
        const TDateTime t = WeatherHour(WeatherInt(d.mid(0, 4)), WeatherInt(d.mid(4, 2)), WeatherInt(d.mid(6, 2)),
                                        WeatherInt(d.mid(8, 2)));
        // On equal times the name listed first stays.
        if (best.isEmpty() || t > bestTime) {
            best = name;
            bestTime = t;
        }
    }
    if (best.isEmpty()) return false;
    const QString local = GetTempDirectory() + QStringLiteral("dmi.txt");
    ftp.Get(best, local);
    // The whole forecast is kept, whatever period the update names.
    return ReadWeatherFile(local, ftp.FileDate(best), Emsg);
}

QString TDataProviderDMIFile::NoReserveMarketMessage() const
{
    return QStringLiteral("The weather file serves no reserve market");
}

void RegisterDMIFileProvider()
{
    RegisterClass(TDataProviderDMIFile::StaticClassInfo());
    EnsureProviderKind(QString(), QStringLiteral("TDataProviderDMIFileForm"), &TDataProviderDMIFile::StaticClassInfo(),
                       QStringLiteral("Weather file"), true);
}

}  // namespace kx
