/*
 * Reads a semicolon-separated result file into the provider's items, one series per heading column
 * from the third on. ReadProviderData takes two passes over the lines: the first puts the row
 * times onto the grid together, the second fills the series with those times. Both passes skip the
 * same blank lines, which keeps a row's number in step with its grid time. Errors come back as
 * false with a text, and the reserve market calls are refused in the same way.
 */
#include "providers/files/DataProviderTermisFile.h"

#include "formula/KVCTimeValue.h"
#include "platform/rtl/SysUtils.h"
#include "timeseries/ZoneTimes.h"
#include "trading/providers/DataProviderFileLineReader.h"

#include <QtCore/QFile>
#include <QtCore/QRegularExpression>

#include <exception>

namespace kx {

KX_DEFINE_PERSISTENT_CLASS(TDataProviderTermisFile, TDataProviderBaseData)

void TDataProviderTermisFile::DeclareProperties(TPropertyDecl<TDataProviderTermisFile>& p)
{
    using T = TDataProviderTermisFile;
    p.Prop("Filename", &T::FFilename);
    p.Prop("ProgTime", &T::FProgTime);
}

TDataProviderTermisFile::TDataProviderTermisFile() { FUpdatable = false; }

void TDataProviderTermisFile::AssignTo(TPersistent& Dest) const
{
    if (auto* d = dynamic_cast<TDataProviderTermisFile*>(&Dest)) {
        d->FFilename = FFilename;
        d->FProgTime = FProgTime;
        return;
    }
    TDataProviderBaseData::AssignTo(Dest);
}

namespace {

// The seconds may be missing; their empty group converts to 0. A false result covers both text of
// another form and values that make no valid date or time.
bool TermisTime(const QString& Text, TDateTime& T)
{
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*(\d{4})-(\d{1,2})-(\d{1,2})[ T](\d{1,2}):(\d{1,2})(?::(\d{1,2}))?\s*$)"));
    const QRegularExpressionMatch m = re.match(Text);
    return m.hasMatch() && TryEncodeDateTime(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                                             m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), 0, T);
}

}  // namespace

bool TDataProviderTermisFile::ReadProviderData(TDateTime, TDateTime, QString& Emsg)
{
    QFile f(FFilename);
    if (!QFile::exists(FFilename) || !f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        Emsg = QStringLiteral("Termis file not found");
        return false;
    }
    try {
        const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
        // The times first, onto the grid in the order written: an ISO time with "Z" or an
        // offset at its instant, the file's own form on the project's wall clock (the autumn's
        // repeated hour told by a time going back).
        std::vector<qsizetype> data;
        for (qsizetype i = 1; i < lines.size(); ++i)
            if (!lines[i].trimmed().isEmpty()) data.push_back(i);
        // Remembers the row whose time could not be parsed, so that the second pass can tell this
        // case from a time refused for another reason and choose the message.
        qsizetype unread = -1;
        const TServiceTimes times = ServiceTimesOntoGrid(
            qsizetype(data.size()),
            [&](qsizetype r) {
                return ServiceTableTime(lines[data[size_t(r)]].section(u';', 0, 0).trimmed(), [&](const QString& Text) {
                    TDateTime t = 0;
                    if (!TermisTime(Text, t)) {
                        unread = r;
                        throw EConvertError(QStringLiteral("Date time convert error"));
                    }
                    return t;
                });
            },
            [&](qsizetype r) { return QStringLiteral("line %1").arg(data[size_t(r)] + 1); }, TSourceClock::LocalClock,
            ProjectZoneInfo());
        size_t row = 0;
        std::vector<TDataProviderItem*> items;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0 && lines[i].trimmed().isEmpty()) continue;
            const QStringList fields = lines[i].split(u';');
            if (i == 0) {
                // Series names start at the third field, so items[0] belongs to field 2
                // throughout. An item already known by that name is reused and emptied; items the
                // heading does not name are left alone here.
                for (qsizetype j = 2; j < fields.size(); ++j) {
                    const QString name = fields[j].trimmed();
                    TDataProviderItem* item = ProviderItems().GetItemFromName(name);
                    if (!item) item = &ProviderItems().Add(name, 0);
                    item->TS().Clear();
                    items.push_back(item);
                }
                continue;
            }
            const qsizetype r = qsizetype(row++);
            // A bad time is reported only when its row is reached. By then the heading has emptied
            // the series and the rows before it have been inserted, and a wrong value in an
            // earlier row is reported first.
            if (r == times.Bad) {
                Emsg = r == unread ? QStringLiteral("Date time convert error") : times.Why;
                return false;
            }
            const TDateTime t = times.Grid[size_t(r)];
            for (qsizetype j = 2; j < fields.size(); ++j) {
                const QString text = fields[j].trimmed();
                // "NAN" marks a gap and leaves the series without a point at this time. An empty
                // field is not a gap: it fails the number conversion below.
                if (text == QLatin1String("NAN")) continue;
                // With four heading fields there are two items, so a fifth field in a row (j = 4,
                // item 2) is refused. A row with fewer fields is accepted and gives the remaining
                // series no point.
                if (size_t(j - 2) >= items.size())
                    throw Exception(QStringLiteral("Line %1 has more values than the heading names").arg(i + 1));
                bool ok = false;
                const double v = text.toDouble(&ok);
                if (!ok) throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
                items[size_t(j - 2)]->TS().InsertTimeValue(t, v);
            }
        }
    } catch (const Exception& e) {
        Emsg = e.Message();
        return false;
    } catch (const std::exception& e) {
        Emsg = QString::fromUtf8(e.what());
        return false;
    }
    Emsg.clear();
    return true;
}

// The name is assigned directly, not through SetFilename, so StoreCalc does not run for the
// temporary file. The period can be 0 to 0 because the reading ignores it.
void TDataProviderTermisFile::ReadFromFilename(const QString& filename)
{
    const QString saved = FFilename;
    FFilename = filename;
    QString emsg;
    UpdateProviderData(0, 0, emsg);
    FFilename = saved;
}

bool TDataProviderTermisFile::UpdateReserveMarketData(uint32_t, TDateTime, TDateTime, const TPriceAmountDataList&,
                                                      QString& Emsg)
{
    Emsg = QStringLiteral("The network simulation's file serves no reserve market");
    return false;
}

bool TDataProviderTermisFile::DeliverReserveMarketData(uint32_t, TDateTime, TDateTime, const TPriceAmountDataList&,
                                                       QString& Emsg)
{
    Emsg = QStringLiteral("The network simulation's file serves no reserve market");
    return false;
}

void RegisterTermisFileProvider()
{
    RegisterClass(TDataProviderTermisFile::StaticClassInfo());
    EnsureProviderKind(QString(), QStringLiteral("TDataProviderTermisFileForm"),
                       &TDataProviderTermisFile::StaticClassInfo(), QStringLiteral("Network simulation result file"),
                       true);
}

}  // namespace kx
