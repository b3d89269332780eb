/*
 * Reads and writes series and block bids as text files, one per name and day.
 * UpdateProviderDataStr and WriteDeliverDataStr do the work for one series; the item, day-ahead
 * and reserve market calls choose the names and time values and pass them on. A series file starts
 * with a date line that the read skips, while a block bid file has none. The writing forms in
 * DateText, TimeText and NumberText must stay in step with StoreTimeOfDay, StoreNumber and the
 * file name pattern in SeriesNames. No file content is cached between calls.
 */
#include "providers/files/DataProviderQelStoreFile.h"

#include "formula/KVCTimeValue.h"
#include "platform/files/WholeFile.h"
#include "platform/rtl/NumFormat.h"
#include "platform/rtl/SysUtils.h"
#include "trading/providers/DataProviderFileLineReader.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>

#include <cmath>

namespace kx {

KX_DEFINE_PERSISTENT_CLASS(TDataProviderQelStoreFile, TDataProviderBaseData)

void TDataProviderQelStoreFile::DeclareProperties(TPropertyDecl<TDataProviderQelStoreFile>& p)
{
    p.Prop("Folder", &TDataProviderQelStoreFile::FFolder);
}

TDataProviderQelStoreFile::TDataProviderQelStoreFile() = default;

void TDataProviderQelStoreFile::AssignTo(TPersistent& Dest) const
{
    // Onto another folder store only the folder is copied; the base's copy is not run.
    if (auto* d = dynamic_cast<TDataProviderQelStoreFile*>(&Dest)) {
        d->FFolder = FFolder;
        return;
    }
    TDataProviderBaseData::AssignTo(Dest);
}

bool TDataProviderQelStoreFile::SupportsRegulatingReserve(bool) const { return true; }

QString TDataProviderQelStoreFile::FolderPath() const
{
    // An empty folder stays empty, so file names resolve against the current directory; adding a
    // slash would point them at the root.
    if (FFolder.isEmpty() || FFolder.endsWith(QLatin1Char('/')) || FFolder.endsWith(QDir::separator()))
        return FFolder;
    return FFolder + QLatin1Char('/');
}

QString TDataProviderQelStoreFile::DateText(TDateTime Day)
{
    uint16_t y = 0, m = 0, d = 0;
    DecodeDate(Day, y, m, d);
    // The zero padding is part of the file name's form: 5 March 2024 is "05-03-2024", and
    // SeriesNames accepts only two-digit days and months.
    return QString::asprintf("%02u-%02u-%04u", unsigned(d), unsigned(m), unsigned(y));
}

QString TDataProviderQelStoreFile::TimeText(TDateTime Time)
{
    uint16_t h = 0, mi = 0, s = 0, ms = 0;
    DecodeTime(Time, h, mi, s, ms);
    // Seconds are cut, not rounded: 23:59:59.999 becomes "23:59". WriteDeliverDataStr relies on
    // this, as rounding up would turn its closing 0 into a midnight.
    return QString::asprintf("%02u:%02u", unsigned(h), unsigned(mi));
}

QString TDataProviderQelStoreFile::NumberText(double Value)
{
    TFormatSettings fs;
    // The point is fixed here because StoreNumber accepts no other decimal mark, whatever the
    // machine's locale.
    fs.DecimalSeparator = QLatin1Char('.');
    return FloatToStr(Value, fs);
}

namespace {

class EFileStore : public Exception {
public:
    using Exception::Exception;
};

// "hh:mm" or "hh:mm:ss" as a part of a day.
TDateTime StoreTimeOfDay(const QString& Text)
{
    // Seconds may be absent; the empty capture then converts to 0. "7:05" is accepted, while
    // "25:00" fits the pattern but is refused by the encoding.
    static const QRegularExpression re(QStringLiteral(R"(^(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?$)"));
    const QRegularExpressionMatch m = re.match(Text);
    TDateTime t = 0;
    if (!m.hasMatch() || !TryEncodeTime(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), 0, t))
        throw EConvertError(QStringLiteral("'%1' is not a valid time").arg(Text));
    return t;
}

double StoreNumber(const QString& Text)
{
    bool ok = false;
    const double v = Text.toDouble(&ok);  // "." as the decimal mark, whatever the locale
    if (!ok) throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(Text));
    return v;
}

QStringList StoreFields(const QString& Line)
{
    static const QRegularExpression sep(QStringLiteral("[\\t ]+"));
    // Any run of tabs and spaces is one separator, and a blank line gives no fields. An empty
    // field therefore cannot be stored: the fields after it would move one place left.
    return Line.trimmed().split(sep, Qt::SkipEmptyParts);
}

QStringList StoreReadLines(const QString& File, bool& Exists)
{
    QFile f(File);
    // A file that does not open is reported through Exists and gives no lines, so the callers'
    // loops pass over that day. Text mode also turns CRLF line ends into plain newlines.
    Exists = f.open(QIODevice::ReadOnly | QIODevice::Text);
    if (!Exists) return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
}

void StoreWriteLines(const QString& File, const QStringList& Lines)
{
    try {
        // The closing newline makes the read see one more, empty line, which its field check
        // skips. A failed write is raised again with the file's name in the message.
        WriteWholeFile(File, (Lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    } catch (const EWholeFileError& e) {
        throw EFileStore(QStringLiteral("Cannot write the file %1: %2").arg(File, e.Reason()));
    }
}

TDateTime StoreDayOf(TDateTime T) { return std::floor(T); }

}  // namespace

bool TDataProviderQelStoreFile::WriteDeliverDataStr(const QString& lDataStr, TDateTime lStartTime,
                                                    TDateTime lEndTime, const TTimeValue& tv, QString&)
{
    const QString prefix = FolderPath() + lDataStr + QLatin1Char('_');
    // The period's copy: the values in force at both ends placed there, and a 0 one
    // millisecond before the end (the last line of a day ending at midnight).
    TTimeValue copy;
    copy.InsertTimeValue(lStartTime, tv.Value(lStartTime));
    const auto& times = tv.Times();
    // The start is excluded because its point was placed above.
    const auto& values = tv.ValuesArray();
    for (size_t i = 0; i < times.size(); ++i)
        if (times[i] > lStartTime && times[i] <= lEndTime) copy.InsertTimeValue(times[i], values[i]);
    copy.InsertTimeValue(lEndTime, tv.Value(lEndTime));
    copy.InsertTimeValue(lEndTime - OneMillisecond, 0);

    bool haveDay = false;
    TDateTime day = 0;
    QStringList lines;
    // Example: 1 March 00:00 to 2 March 00:00, with 5 from the start and 7 from 12:00. The file
    // for 1 March gets its date, then 00:00 5, 12:00 7 and 23:59 0. The point at 2 March 00:00
    // opens a new day whose lines are dropped. The period is thus expected to end at a midnight.
    for (size_t i = 0; i < copy.Times().size(); ++i) {
        const TDateTime t = copy.Times()[i];
        // The points come in time order, so a new day means the previous one is complete. The flag
        // is needed because 0 is itself a valid day.
        if (!haveDay || StoreDayOf(t) != day) {
            // Must come before day changes, since the collected lines belong to the old one. The
            // first pass has no lines and writes nothing.
            if (!lines.isEmpty()) StoreWriteLines(prefix + DateText(day) + QStringLiteral(".txt"), lines);
            day = StoreDayOf(t);
            haveDay = true;
            lines = QStringList{DateText(day)};
        }
        lines << TimeText(t) + QLatin1Char('\t') + NumberText(copy.ValuesArray()[i]);
    }
    // The day of the end itself is not written: it is the day after the period.
    return true;
}

bool TDataProviderQelStoreFile::UpdateProviderDataStr(const QString& lDataStr, TDateTime lStartTime,
                                                      TDateTime lEndTime, TTimeValue& tv, QString&)
{
    const QString prefix = FolderPath() + lDataStr + QLatin1Char('_');
    // Whole days are read, the day of the end included, so points outside the period's exact times
    // also reach tv.
    for (TDateTime day = StoreDayOf(lStartTime); day <= lEndTime; day += 1) {
        // Placed before the file's own lines, so a day without a file still has a point at its
        // midnight.
        tv.InsertTimeValue(day, 0);
        bool exists = false;
        const QStringList lines = StoreReadLines(prefix + DateText(day) + QStringLiteral(".txt"), exists);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QStringList f = StoreFields(lines[i]);
            if (f.isEmpty()) continue;
            if (f.size() < 2) throw EConvertError(QStringLiteral("'%1' has no value").arg(lines[i].trimmed()));
            // "06:30" with "12.5" puts 12.5 at day + 0.2708. Fields after the second are ignored.
            tv.InsertTimeValue(day + StoreTimeOfDay(f[0]), StoreNumber(f[1]));
        }
    }
    return true;
}

QStringList TDataProviderQelStoreFile::SeriesNames() const
{
    // The first group runs to the last underscore before the date, so series names may hold
    // underscores: "a_b_01-03-2024.txt" gives "a_b".
    static const QRegularExpression re(QStringLiteral(R"(^(.+)_\d{2}-\d{2}-\d{4}\.txt$)"));
    QStringList names;
    const QDir dir(FFolder);
    for (const QString& f : dir.entryList(QDir::Files, QDir::Name)) {
        const QRegularExpressionMatch m = re.match(f);
        // Block bid files hold bids, not a series. The same name turns up once per day file, hence
        // the test for duplicates.
        if (m.hasMatch() && m.captured(1) != QLatin1String("BlockBids") && !names.contains(m.captured(1)))
            names << m.captured(1);
    }
    return names;
}

bool TDataProviderQelStoreFile::ReadProviderData(TDateTime lStartTime, TDateTime lEndTime, QString& Emsg)
{
    for (int32_t i = 0; i < ProviderItems().Count(); ++i) {
        TDataProviderItem& item = ProviderItems().GetItems(i);
        // The result needs no check: the call returns true or raises. A raised error leaves the
        // items before this one already updated.
        UpdateProviderDataStr(item.Name(), lStartTime, lEndTime, item.TS(), Emsg);
    }
    return true;
}

bool TDataProviderQelStoreFile::WriteDeliverData(uint32_t lDeliverUID, TDateTime lStartTime, TDateTime lEndTime,
                                                 const TTimeValue& tv, QString& Emsg)
{
    const TDataProviderItem* item = ProviderItems().GetItem(lDeliverUID);
    if (!item) {
        Emsg = QStringLiteral("The file store has no data item with the id %1").arg(lDeliverUID);
        return false;
    }
    return WriteDeliverDataStr(item->Name(), lStartTime, lEndTime, tv, Emsg);
}

bool TDataProviderQelStoreFile::ReadDayAheadData(uint32_t, TDateTime lStartTime, TDateTime lEndTime,
                                                   TDayAheadData& dayAheadData, bool, QString& Emsg)
{
    // Clears the period first, so reading it again does not double its bids.
    dayAheadData.BlockBids().DeleteAllInPeriod(lStartTime, lEndTime);
    for (TDateTime day = StoreDayOf(lStartTime); day <= lEndTime; day += 1) {
        bool exists = false;
        const QStringList lines =
            StoreReadLines(FolderPath() + QStringLiteral("BlockBids_") + DateText(day) + QStringLiteral(".txt"), exists);
        // Starts at the first line, as there is no date line. A wrong number of fields ends the
        // read with false, and bids added up to then stay.
        for (const QString& line : lines) {
            const QStringList f = StoreFields(line);
            if (f.isEmpty()) continue;
            // Six fields as written here; a seventh of other writers is passed by.
            if (f.size() < 6 || f.size() > 7) return false;
            const TDateTime start = day + StoreTimeOfDay(f[0]);
            // With the step below, 22:00 to 02:00 ends the next day and 00:00 to 00:00 is a full
            // day; a bid read back lasts at most 24 hours.
            TDateTime end = day + StoreTimeOfDay(f[1]);
            // Only times of day are kept: an end not after the start is on the next day.
            if (end <= start) end += 1;
            bool ok = false;
            // Read as 64 bits so that the full unsigned 32-bit range fits and a negative or larger
            // id is refused instead of wrapping in the cast.
            const qlonglong uid = f[4].toLongLong(&ok);
            if (!ok || uid < 0 || uid > qlonglong(UINT32_MAX))
                throw EConvertError(QStringLiteral("'%1' is not a valid bid id").arg(f[4]));
            // Takes the words in any letter case or a number, where non-zero means true: the "-1"
            // written by DeliverDayAheadData gives true, "0" false. Other text raises in
            // StoreNumber.
            bool converted = false;
            if (f[5].compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
                converted = true;
            else if (f[5].compare(QLatin1String("false"), Qt::CaseInsensitive) != 0)
                converted = StoreNumber(f[5]) != 0;
            dayAheadData.BlockBids().Add(StoreNumber(f[2]), StoreNumber(f[3]), start, end, uint32_t(uid), converted);
        }
    }
    return UpdateProviderDataStr(QStringLiteral("NoPrice"), lStartTime, lEndTime, dayAheadData.HourlyBids().Amount(),
                                 Emsg);
}

bool TDataProviderQelStoreFile::DeliverDayAheadData(uint32_t, TDateTime lStartTime, TDateTime lEndTime,
                                                    const TDayAheadData& dayAheadData, bool, bool, QString& Emsg)
{
    TDayAheadBlockBids period;
    dayAheadData.BlockBids().CopyItemsInPeriod(lStartTime, lEndTime, period);
    auto fileOf = [&](TDateTime day) {
        return FolderPath() + QStringLiteral("BlockBids_") + DateText(day) + QStringLiteral(".txt");
    };
    bool haveDay = false;
    TDateTime day = 0;
    QStringList lines;
    for (int32_t i = 0; i < period.Count(); ++i) {
        const TDayAheadBlockBidItem& b = period.GetItems(i);
        // A bid belongs to the day it starts on, even if it ends on the next. Bids of one day must
        // stand together, because each write replaces the day's whole file.
        if (!haveDay || StoreDayOf(b.StartTime()) != day) {
            if (!lines.isEmpty()) StoreWriteLines(fileOf(day), lines);
            lines.clear();
            day = StoreDayOf(b.StartTime());
            haveDay = true;
        }
        // The order must match the read: start, end, price, amount, id, converted flag.
        lines << QStringList{TimeText(b.StartTime()), TimeText(b.EndTime()), NumberText(b.Price()),
                             NumberText(b.Amount()), QString::number(b.UID()),
                             b.ConvertedToNoPrice() ? QStringLiteral("-1") : QStringLiteral("0")}
                     .join(QLatin1Char('\t'));
    }
    // Unlike the series write, the last day collected is written too, as no extra end point was
    // added here.
    if (!lines.isEmpty()) StoreWriteLines(fileOf(day), lines);
    return WriteDeliverDataStr(QStringLiteral("NoPrice"), lStartTime, lEndTime, dayAheadData.HourlyBids().Amount(),
                               Emsg);
}

namespace {

// Entry 0 is the upward set and entry 1 the downward. An item "R" gives R_UpAmount, R_UpPrice,
// R_DownAmount and R_DownPrice in turn; the first false from Op stops the rest. An unknown item or
// a missing set gives false before any file is touched.
template <class F>
bool ForEachReserveSeries(const TDataProviderItem* Item, const TPriceAmountDataList& PriceAmountData, F&& Op)
{
    if (!Item || PriceAmountData.size() < 2 || !PriceAmountData[0] || !PriceAmountData[1]) return false;
    const QString& n = Item->Name();
    return Op(n + QStringLiteral("_UpAmount"), PriceAmountData[0]->Amount()) &&
           Op(n + QStringLiteral("_UpPrice"), PriceAmountData[0]->Price()) &&
           Op(n + QStringLiteral("_DownAmount"), PriceAmountData[1]->Amount()) &&
           Op(n + QStringLiteral("_DownPrice"), PriceAmountData[1]->Price());
}

}  // namespace

bool TDataProviderQelStoreFile::UpdateReserveMarketData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime,
                                                        const TPriceAmountDataList& PriceAmountData, QString& Emsg)
{
    // The id is looked up among the price and amount items, not among the provider items that
    // ReadProviderData uses.
    return ForEachReserveSeries(PriceAmountItems().GetItem(lUID), PriceAmountData,
                                [&](const QString& name, TTimeValue& tv) {
                                    return UpdateProviderDataStr(name, lStartTime, lEndTime, tv, Emsg);
                                });
}

bool TDataProviderQelStoreFile::DeliverReserveMarketData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime,
                                                         const TPriceAmountDataList& PriceAmountData, QString& Emsg)
{
    return ForEachReserveSeries(PriceAmountItems().GetItem(lUID), PriceAmountData,
                                [&](const QString& name, TTimeValue& tv) {
                                    return WriteDeliverDataStr(name, lStartTime, lEndTime, tv, Emsg);
                                });
}

void RegisterFileStoreProvider()
{
    RegisterClass(TDataProviderQelStoreFile::StaticClassInfo());
    EnsureProviderKind(QString(), QStringLiteral("TDataProviderQelStoreFileForm"),
                       &TDataProviderQelStoreFile::StaticClassInfo(), QStringLiteral("Folder store"), true);
}

}  // namespace kx
