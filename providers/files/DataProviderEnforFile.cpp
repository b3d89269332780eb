/*
 * Downloads every listed .csv file to the temp directory and turns its columns into provider
 * items. ReadProviderData drives the work: it connects, fetches a file, asks the server for its
 * date and hands both to ReadForecastFile. That method splits all lines first, puts all row times
 * onto the grid in one pass, then fills one item per column. Items are looked up by name, so a
 * later update refills them instead of adding new ones. The first file that fails ends the update,
 * and items filled before it keep their new values.
 */
#include "providers/files/DataProviderEnforFile.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include "formula/KVCTimeValue.h"
#include "foundation/QELFileUtils.h"
#include "platform/rtl/DateUtils.h"
#include "timeseries/ZoneTimes.h"
#include "providers/files/FtpClient.h"
#include "trading/providers/DataProviderFileLineReader.h"

namespace kx {

KX_DEFINE_PERSISTENT_CLASS(TDataProviderEnforFile, TDataProviderFtpServerBase)

QString TDataProviderEnforFile::FtpHostFromUrl(const QString& Url)
{
    // Lower-casing lets the scheme match however it was typed; host names do not depend on case.
    // The URL should hold a host only, since a path after it would stay in the result.
    QString host = Url.toLower();
    host.remove(QStringLiteral("ftp://"));
    if (host.endsWith(u'/')) host.chop(1);
    return host;
}

TDateTime TDataProviderEnforFile::ParseForecastTimestamp(const QString& Text)
{
    TDateTime t = 0;
    bool ok[5] = {};
    const int y = Text.mid(0, 4).toInt(&ok[0]), mo = Text.mid(4, 2).toInt(&ok[1]), d = Text.mid(6, 2).toInt(&ok[2]),
              h = Text.mid(8, 2).toInt(&ok[3]), mi = Text.mid(10, 2).toInt(&ok[4]);
    // A short text leaves a later part empty, which does not convert either. Such text, like an
    // impossible date, gives the start of 1970 and no error.
    for (bool b : ok)
        if (!b) return EncodeDateTime(1970, 1, 1, 0, 0, 0, 0);
    if (!TryEncodeDateTime(y, mo, d, h, mi, 0, 0, t)) return EncodeDateTime(1970, 1, 1, 0, 0, 0, 0);
    return t;
}

QString TDataProviderEnforFile::ForecastSeriesPrefix(const QString& Path)
{
    // "north_pmet.csv" gives "north", so its column "P50" becomes the item "north_P50". Only the
    // last extension is dropped: "a.b_pload.csv" gives "a.b".
    QString base = QFileInfo(Path).completeBaseName();
    for (const char* kind : {"_pmet", "_pload", "_psetp"}) base.remove(QLatin1String(kind));
    return base;
}

namespace {

// Every "," separates, except inside double quotes; the quotes are dropped.
QStringList SplitForecastLine(const QString& Line)
{
    QStringList fields;
    QString cur;
    bool quoted = false;
    for (QChar c : Line) {
        if (c == u'"')
            quoted = !quoted;
        else if (c == u',' && !quoted) {
            fields << cur;
            cur.clear();
        } else
            cur += c;
    }
    // The last field has no comma after it. Even an empty line gives one empty field, so index 0
    // exists in every row.
    fields << cur;
    return fields;
}

}  // namespace

bool TDataProviderEnforFile::ReadForecastFile(const QString& Path, TDateTime ServerTime, QString& Emsg)
{
    QFile f(Path);
    if (!f.exists() || !f.open(QIODevice::ReadOnly)) return false;
    QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
    // Without this, files with CRLF line ends would carry the carriage return into the last
    // column's item name.
    for (QString& l : lines)
        if (l.endsWith(u'\r')) l.chop(1);
    const QStringList heading = SplitForecastLine(lines.value(0));
    if (!heading.value(0).toLower().startsWith(QLatin1String("timestamp"))) {
        Emsg = QStringLiteral("Failed to find 'Timestamp' coloumn in file : ") + Path;
        return false;
    }
    const QString prefix = ForecastSeriesPrefix(Path);
    std::vector<QStringList> rows;
    // Blank lines are skipped, so a row's index does not tell its place in the file; this keeps
    // the line number, counted from 1, for messages.
    std::vector<qsizetype> lineOf;
    for (qsizetype i = 1; i < lines.size(); ++i)
        if (!lines[i].isEmpty()) {
            rows.push_back(SplitForecastLine(lines[i]));
            lineOf.push_back(i + 1);
        }
    // The file's times are the project's wall clock: onto the grid in the order written (the
    // autumn's repeated hour told by a time going back); one the clock does not repeat there
    // ends the read at its line.
    const TServiceTimes times = ServiceTimesOntoGrid(
        qsizetype(rows.size()),
        [&rows](qsizetype r) {
            const TDateTime t = ParseForecastTimestamp(rows[size_t(r)][0]);
            return TSourceTime{t, t, false};
        },
        [&lineOf](qsizetype r) { return QStringLiteral("line %1").arg(lineOf[size_t(r)]); }, TSourceClock::LocalClock,
        ProjectZoneInfo());
    for (qsizetype col = 1; col < heading.size(); ++col) {
        const QString name = prefix + u'_' + heading[col];
        TDataProviderItem* item = ProviderItems().GetItemFromName(name);
        if (!item) item = &ProviderItems().Add(name, 0);
        // Old points go before any row is checked, so a bad row leaves this item with only the
        // rows above it.
        item->TS().Clear();
        item->SetPrognosisTime(ServerTime);
        for (size_t r = 0; r < rows.size(); ++r) {
            const QStringList& row = rows[r];
            // Twelve characters are yyyyMMddhhmm: "202403151330" is 15 March 2024, 13:30. The
            // length is tested first, so a wrong one gets its own message rather than the grid's.
            if (row[0].size() != 12) {
                Emsg = QStringLiteral("Invalid timestamp value: '") + row[0] + QStringLiteral("', in file : ") + Path;
                return false;
            }
            if (qsizetype(r) == times.Bad) {
                Emsg = times.Why + QStringLiteral(", in file : ") + Path;
                return false;
            }
            const TDateTime t = times.Grid[r];
            // Short rows and bad numbers raise instead of returning false; the exception passes
            // through ReadProviderData, whose client is freed on the way.
            if (col >= row.size())
                throw Exception(QStringLiteral("A line of %1 has fewer fields than its heading").arg(Path));
            bool ok = false;
            const double v = row[col].trimmed().toDouble(&ok);
            if (!ok) throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(row[col]));
            // A row with -999 adds no point for this column; other columns of the same row are
            // unaffected.
            if (v != -999) item->TS().InsertTimeValue(t, v);
        }
    }
    return true;
}

bool TDataProviderEnforFile::ReadProviderData(TDateTime, TDateTime, QString& Emsg)
{
    // Becomes true with the first file read, so a listing without .csv files gives false and
    // leaves Emsg as it was.
    bool result = false;
    TFtpClient ftp;  // closed and freed on every way out
    SetUpClient(ftp, FtpHostFromUrl(URL()));
    // Binary transfer keeps the bytes as stored, so the UTF-8 text and its line ends arrive
    // unchanged.
    ftp.SetBinary(true);
    ftp.Connect();
    if (!ftp.Connected()) return false;
    for (const QString& listed : ftp.ListNames()) {
        if (!listed.toLower().endsWith(QLatin1String(".csv"))) continue;
        const QString fileName = QFileInfo(listed).fileName();
        const QString local = GetTempDirectory() + fileName;
        ftp.Get(listed, local);
        const TDateTime serverTime = ftp.FileDate(listed);
        if (!ReadForecastFile(local, serverTime, Emsg)) return false;
        result = true;
    }
    // The files hold whatever the vendor publishes, kept whole whatever period the update names.
    return result;
}

QString TDataProviderEnforFile::NoReserveMarketMessage() const
{
    return QStringLiteral("The forecast vendor's files serve no reserve market");
}

void RegisterEnforFileProvider()
{
    RegisterClass(TDataProviderEnforFile::StaticClassInfo());
    EnsureProviderKind(QString(), QStringLiteral("TDataProviderEnforFileForm"),
                       &TDataProviderEnforFile::StaticClassInfo(), QStringLiteral("Forecast vendor files"), true);
}

}  // namespace kx
