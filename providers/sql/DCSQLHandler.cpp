/*
 * Exchanges market data with SQL Server stored procedures, one delivery day at a time: forecasts
 * and production schedules are read, bids and reserve auctions are read and delivered. The
 * provider's methods split the requested period into days, build a connected handler with sender
 * and receiver set for the direction, and call it day by day. The handler turns its identity data
 * and the day's series into positional parameters, and maps UTC rows back to local or grid time.
 * Inserts report through a status text that comes back in the last parameter. A refused day ends a
 * delivery, and the days sent before it stay sent. Provider and day-ahead calls turn exceptions
 * into the message argument, while the reserve calls let them pass to the caller.
 */
#include "providers/sql/DCSQLHandler.h"

#include "document/KVSubData.h"
#include "document/ProjectIDDataCalc.h"
#include "providers/sql/SqlHelpers.h"
#include "foundation/GridClock.h"
#include "timeseries/ZoneTimes.h"
#include "formula/KVCUtils.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/NumFormat.h"
#include "trading/KaloriMarktDataCalc.h"
#include "trading/KaloriMarktData.h"

#include <QtSql/QSqlError>
#include <QtSql/QSqlRecord>

#include <cmath>
#include <exception>
#include <map>
#include <set>

namespace kx {

namespace dcsql {

// The text output "Status" gets a buffer of this many characters: QODBC sends a longer
// one as a long text, which a procedure's NVARCHAR output does not take.
constexpr int StatusChars = 120;

// Parts are padded with zeros to a fixed width, so 5 March 2024 becomes "2024-03-05" whatever the
// user's date settings are.
QString DcDateText(TDateTime d)
{
    uint16_t y, m, day;
    DecodeDate(d, y, m, day);
    return QStringLiteral("%1-%2-%3").arg(y, 4, 10, QChar(u'0')).arg(m, 2, 10, QChar(u'0')).arg(day, 2, 10, QChar(u'0'));
}

// Seconds are dropped, not rounded: 08:30:59 on 5 March 2024 gives "2024-03-05 08:30".
QString DcDateTimeText(TDateTime d)
{
    uint16_t h, mi, s, ms;
    DecodeTime(d, h, mi, s, ms);
    return DcDateText(d) + QStringLiteral(" %1:%2").arg(h, 2, 10, QChar(u'0')).arg(mi, 2, 10, QChar(u'0'));
}

// Times are compared as whole milliseconds because a TDateTime is a fraction of a day in floating
// point: two ways of computing the same instant can differ in the last bits, and a plain < or ==
// would then decide wrongly.
int64_t DcMs(TDateTime t) { return DateTimeToMilliseconds(t); }

// The last second that still belongs to the day, 23:59:59. Callers use it as the end of a period
// so that a point at the next midnight is left to the next day.
double DcEndOfDay(TDateTime day) { return day + 1 - OneSecond; }

// Answers the position of a column, so callers look it up once before their row loop. A missing
// column raises here instead of giving -1, which would make each value read as null and each
// amount as 0.
int DcColumn(const QSqlRecord& r, const char* name)
{
    // Column names are matched without regard to case.
    for (int i = 0; i < r.count(); ++i)
        if (r.fieldName(i).compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return i;
    throw EMSSQLError(QStringLiteral("The result has no column %1").arg(QLatin1String(name)));
}

// The day reset of an output series: the day's points gone, a 0 at its midnight.
void DcResetDay(TTimeValue& tv, TDateTime iDT)
{
    // The deletion comes first, since the 0 it is followed by lies inside the deleted period. The
    // 0 gives the day a defined start even when the answer has no rows.
    tv.DeletePeriod(iDT, DcEndOfDay(iDT), nullptr);
    tv.InsertTimeValue(iDT, 0);
}

}  // namespace dcsql
using namespace dcsql;

// These words are sent as the AuctionType parameter, so they belong to the interface with the
// procedures and are not display texts to translate.
QString AuctionTypeText(TAuctionType t)
{
    switch (t) {
    case atPrimary: return QStringLiteral("Primary");
    case atManual: return QStringLiteral("Manual");
    case atAvailability: return QStringLiteral("Availability");
    }
    return QStringLiteral("Unknown");
}

// Constructing a handler also connects it. Unit, currency and price region get defaults here,
// while sender, receiver and production unit stay unset until the owner fills Data(), which has to
// happen before the first call because Ident reads them.
TDCSQLHandler::TDCSQLHandler(const QString& Host, const QString& Name, const QString& User, const QString& Pass,
                             const TTZI& iLocalTZI)
    : TMSSQLHandler(Host, Name, User, Pass, iLocalTZI)
{
    Connect();
    FData.VolumeUnit = QStringLiteral("MW");
    FData.Currency = QStringLiteral("DKK");
    FData.PriceRegion = QStringLiteral("DK1");
}

// Turns names into parameter values in exactly the order given, which must be the order of the
// procedure's own parameters since nothing is bound by name. A name outside this chain adds no
// parameter and would shift the ones after it.
std::vector<TDCSQLHandler::TParam> TDCSQLHandler::Ident(TDateTime iDT, std::initializer_list<const char*> Names,
                                                        TAuctionType at) const
{
    std::vector<TParam> out;
    for (const char* n : Names) {
        const QLatin1String name(n);
        if (name == QLatin1String("DeliveryDate")) out.push_back({DcDateText(iDT)});
        else if (name == QLatin1String("Sender")) out.push_back({FData.Sender});
        else if (name == QLatin1String("Receiver")) out.push_back({FData.Receiver});
        else if (name == QLatin1String("VolumeUnit")) out.push_back({FData.VolumeUnit});
        else if (name == QLatin1String("Currency")) out.push_back({FData.Currency});
        else if (name == QLatin1String("PriceRegion")) out.push_back({FData.PriceRegion});
        else if (name == QLatin1String("ProductionUnits")) out.push_back({FData.ProductionUnit});
        else if (name == QLatin1String("AuctionType")) out.push_back({AuctionTypeText(at)});
    }
    return out;
}

// Builds the ODBC call text with one question mark per parameter: three parameters give "{CALL
// name(?,?,?)}". Positions of status parameters are collected in outs, so Query can bind them as
// outputs and the caller can read them back by the same index.
TSqlRows TDCSQLHandler::Run(const QString& Procedure, const std::vector<TParam>& Params)
{
    QStringList marks;
    QVariantList binds;
    std::vector<int> outs;
    for (size_t i = 0; i < Params.size(); ++i) {
        marks << QStringLiteral("?");
        if (Params[i].Status) {
            // The output is bound as a string of blanks at full length, because the bound value's
            // size is the room the driver has for the answer. Any Value set on a status parameter
            // is ignored.
            binds << QString(StatusChars, QChar(u' '));
            outs.push_back(int(i));
        } else {
            binds << Params[i].Value;
        }
    }
    // The procedure names are fixed here; every value is a parameter, by position.
    return Query(QStringLiteral("{CALL %1(%2)}").arg(Procedure, marks.join(u',')), binds, outs);
}

// A null column gives 0, which as a TDateTime is a real date in 1899, so a caller that must tell
// "no time" apart has to test for null or 0 itself.
TDateTime TDCSQLHandler::LocalOf(const QVariant& v) const
{
    if (v.isNull()) return 0;
    return UtcToLocalTime(SqlColumnTime(v), FLocalTZI);
}

// Grid time keeps both passes of the repeated autumn hour apart, which local time cannot. Series
// that are stored on the grid go through here, the others through LocalOf or LocalHourOf.
TDateTime TDCSQLHandler::GridOf(const QVariant& v) const
{
    if (v.isNull()) return 0;
    return UtcToGridTime(SqlColumnTime(v), FLocalTZI);
}

namespace {

// The rows' times of one call: a UTC time given twice would take the other's place unseen.
class TDcRowTimes {
public:
    explicit TDcRowTimes(const char* Procedure) : FProcedure(Procedure) {}
    // Counts every row, null times included, so that the numbers in the message match the rows of
    // the answer starting from 1. As emplace keeps the existing entry, the message names the first
    // holder: if rows 3 and 7 share a time, it says that row 7 repeats the time of row 3.
    void Check(const QVariant& v)
    {
        ++FRow;
        if (v.isNull()) return;
        const auto [at, first] = FRowOf.emplace(DateTimeToMilliseconds(SqlColumnTime(v)), FRow);
        if (!first)
            throw EMSSQLError(QStringLiteral("%1: row %2 repeats the time %3 of row %4")
                                  .arg(QLatin1String(FProcedure))
                                  .arg(FRow)
                                  .arg(FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), SqlColumnTime(v)))
                                  .arg(at->second));
    }

private:
    // Kept as a bare pointer, so the name must outlive the object; the callers pass string
    // literals.
    const char* FProcedure;
    int FRow = 0;
    std::map<int64_t, int> FRowOf;
};

}  // namespace

// Gives the local hour that starts at a UTC time, with both ends converted separately so that
// clock changes show up in its length. In Central Europe in spring, 00:00 UTC becomes 01:00 and
// 01:00 UTC becomes 03:00, so the period runs from 01:00 to 03:00 and covers the skipped hour.
void TDCSQLHandler::LocalHourOf(const QVariant& v, TDateTime& From, TDateTime& To) const
{
    if (v.isNull()) {
        From = 0;
        To = IncMinute(0, 60);
        return;
    }
    const TDateTime utc = SqlColumnTime(v);
    From = RoundToHour(UtcToLocalTime(utc, FLocalTZI));
    To = RoundToHour(UtcToLocalTime(IncMinute(utc, 60), FLocalTZI));
    // In autumn both ends can land on the same local hour: 00:00 and 01:00 UTC are both 02:00 in
    // Central Europe. Without this the period would be empty; with it the row covers 02:00 to
    // 03:00, and the next UTC row then writes to that same local hour.
    if (To <= From) To = IncMinute(From, 60);
}

bool TDCSQLHandler::GetSpotForecast(TDateTime iDT, TDateTime iTime, TTimeValue& oTV, QString& eMsg)
{
    eMsg.clear();
    // The parameters are put together in two steps because the time of the forecast stands second,
    // between the delivery date and the parties.
    auto params = Ident(iDT, {"DeliveryDate"}, atPrimary);
    params.push_back({DcDateTimeText(iTime)});
    for (auto& p : Ident(iDT, {"Sender", "Receiver", "PriceRegion", "Currency"}, atPrimary)) params.push_back(p);
    TSqlRows q = Run(QStringLiteral("spGetSpotForecasts"), params);
    // The answer is whole before the series changes: a failed or aborted read keeps it.
    const TDateTime dayStart = ZoneLocalToGrid(iDT, FLocalTZI);
    // A positive value at the day's start may be carried over from an earlier point. Setting 0
    // there keeps it from running on into hours for which the answer has no row.
    if (oTV.Value(dayStart) > 0) oTV.InsertTimeValue(dayStart, 0);
    int rows = 0;
    if (q.isSelect()) {
        const QSqlRecord r = q.record();
        const int cT = DcColumn(r, "DeliveryDateTimeUTC"), cP = DcColumn(r, "Price");
        TDcRowTimes times("spGetSpotForecasts");
        while (q.next()) {
            // A repeated time raises in the middle of the loop, when part of the series is already
            // written. ReadProviderData therefore passes a scratch series and not the item's own.
            times.Check(q.value(cT));
            ++rows;
            // A row without a time has no hour to hold (it made one at 30 December 1899).
            if (q.value(cT).isNull()) continue;
            // Each UTC hour is its own hour of the grid, both of the autumn's repeated one too.
            const TDateTime from = RoundToHour(GridOf(q.value(cT)));
            oTV.InsertPeriodValue(from, IncMinute(from, 60), q.value(cP).toDouble());
        }
    }
    if (rows == 0) {
        eMsg = QStringLiteral("No data available for %1").arg(DateToStr(iDT));
        return false;
    }
    return true;
}

bool TDCSQLHandler::GetProductionSchedule(TDateTime iDT, TTimeValue& oTV, QString& eMsg)
{
    TSqlRows q = Run(QStringLiteral("spGetProductionSchedule"),
                     Ident(iDT, {"DeliveryDate", "Sender", "Receiver", "VolumeUnit", "Currency", "ProductionUnits"},
                           atPrimary));
    // The local day on the grid: from its midnight's instant to the next one's.
    const TDateTime dayStart = ZoneLocalToGrid(iDT, FLocalTZI);
    // The day is emptied after the call has returned, so an exception from Run leaves the old
    // points in place. The end is one second before the next local midnight, whose point belongs
    // to the next day.
    oTV.DeletePeriod(dayStart, ZoneLocalToGrid(iDT + 1, FLocalTZI) - OneSecond, nullptr);
    if (oTV.Value(dayStart) > 0) oTV.InsertTimeValue(dayStart, 0);
    if (q.isSelect()) {
        const QSqlRecord r = q.record();
        const int cT = DcColumn(r, "PeriodBeginUtc"), cV = DcColumn(r, "Value");
        TDcRowTimes times("spGetProductionSchedule");
        while (q.next()) {
            times.Check(q.value(cT));
            const TDateTime t = GridOf(q.value(cT));
            if (q.value(cT).isNull() || t == 0) continue;
            // A series of points, not of hour periods.
            oTV.DeletePeriod(t - OneSecond, t + OneSecond, nullptr);
            oTV.InsertTimeValue(t, q.value(cV).toDouble());
        }
    }
    if (oTV.Count() == 0) {
        eMsg = QStringLiteral("No data available for %1").arg(DateToStr(iDT));
        return false;
    }
    return true;
}

bool TDCSQLHandler::GetSpotProductions(TDateTime iDT, TTimeValue& oTV, QString&)
{
    TSqlRows q = Run(QStringLiteral("spGetSpotProductions"),
                     Ident(iDT, {"DeliveryDate", "Sender", "Receiver", "VolumeUnit", "Currency", "ProductionUnits"},
                           atPrimary));
    DcResetDay(oTV, iDT);
    if (q.isSelect()) {
        const QSqlRecord r = q.record();
        const int cT = DcColumn(r, "PeriodBeginUTC"), cV = DcColumn(r, "Volume");
        while (q.next()) {
            if (q.value(cT).isNull()) continue;
            TDateTime from = 0, to = 0;
            // This series is kept in local time, unlike the forecast and the schedule, which is
            // also why its day reset takes iDT without converting it to the grid.
            LocalHourOf(q.value(cT), from, to);
            if (from == 0) continue;
            oTV.InsertPeriodValue(from, to, q.value(cV).toDouble());
        }
    }
    return true;
}

// Reads the day's block bids, keeping one per delivery period. The list is cleared once the call
// has succeeded, so a failed call leaves the caller's bids as they were.
bool TDCSQLHandler::GetBlockBids(TDateTime iDT, TDCSQLBlockBids& oBids, QString&)
{
    TSqlRows q = Run(QStringLiteral("spGetBlockBids"),
                     Ident(iDT, {"DeliveryDate", "Sender", "Receiver", "VolumeUnit", "Currency", "ProductionUnits"},
                           atPrimary));
    oBids.clear();
    if (!q.isSelect()) return true;
    const QSqlRecord r = q.record();
    const int cB = DcColumn(r, "DeliveryBeginUTC"), cE = DcColumn(r, "DeliveryEndUTC"), cV = DcColumn(r, "Volume"),
              cP = DcColumn(r, "Price");
    std::set<std::pair<int64_t, int64_t>> taken;
    while (q.next()) {
        const TDateTime b = LocalOf(q.value(cB)), e = LocalOf(q.value(cE));
        const std::pair<int64_t, int64_t> key{DcMs(b), DcMs(e)};
        if (taken.count(key)) continue;
        const double volume = q.value(cV).toDouble();
        // A row without volume is dropped before its period is marked as taken, so it does not
        // block a later one. Volumes 0, 20 and 30 for the same period give one bid of 20: the
        // first is skipped, the second takes the period, the third is a duplicate.
        if (volume == 0) continue;
        taken.insert(key);
        oBids.push_back({b, e, q.value(cP).toDouble(), volume});
    }
    return true;
}

// Output must hold upward volume, upward price, downward volume and downward price in that order,
// matching cols below. A different number of series raises before the server is asked.
bool TDCSQLHandler::GetReserveAuctions(TDateTime iDT, TAuctionType AuctionType,
                                       const std::vector<TTimeValue*>& Output, QString&)
{
    if (Output.size() != 4) throw EMSSQLError(QStringLiteral("Invalid input!"));
    TSqlRows q = Run(QStringLiteral("spGetReserveAuctions"),
                     Ident(iDT,
                            {"DeliveryDate", "Sender", "Receiver", "VolumeUnit", "Currency", "AuctionType",
                             "ProductionUnits"},
                            AuctionType));
    for (TTimeValue* tv : Output) DcResetDay(*tv, iDT);
    if (!q.isSelect()) return true;
    const QSqlRecord r = q.record();
    const int cT = DcColumn(r, "PeriodBeginUTC");
    const int cols[4] = {DcColumn(r, "VolumeUp"), DcColumn(r, "PriceUp"), DcColumn(r, "VolumeDown"),
                         DcColumn(r, "PriceDown")};
    while (q.next()) {
        TDateTime from = 0, to = 0;
        LocalHourOf(q.value(cT), from, to);
        for (int i = 0; i < 4; ++i) Output[i]->InsertPeriodValue(from, to, q.value(cols[i]).toDouble());
    }
    return true;
}

// Answers an empty text while the deadline holds, else the message. The deadline lies on the day
// before delivery: for 15 March and "10:30" it is 14 March 10:30. Exactly at that time is still
// accepted. The clock may be a simulated one, so the result can differ from the machine's time.
QString TDCSQLHandler::CheckDeadline(TDateTime iDT, const QString& Time) const
{
    if (Time == QLatin1String("NoDeadline")) return QString();
    const QStringList hm = Time.split(u':');
    const int h = hm.value(0).toInt(), m = hm.value(1).toInt();
    const TDateTime deadline = iDT - 1 + EncodeTime(h, m, 0, 0);
    if (DcMs(deadline) < DcMs(CurrentOrSimulatedTime()))
        return QStringLiteral("Deadline (%1) exceeded").arg(DateTimeToStr(deadline));
    return QString();
}

// Writes one record per hour as unit, hour number, A's value and B's value, each field closed by a
// semicolon and with no line breaks. Hour numbers start at 1, so h = 13 is read at 13:00:01 and
// written as 14. Without a B series the last field is -1500.
QString TDCSQLHandler::HourlyTimeSeriesText(TDateTime iDT, const TTimeValue& A, const TTimeValue* B) const
{
    const TFormatSettings fs = TFormatSettings::Invariant();
    QString text;
    // Hours from local midnight: 24 lines also on the days the clocks change.
    for (int h = 0; h < 24; ++h) {
        // One second past the hour lies clearly inside it. Exactly on the hour, rounding in h /
        // 24.0 could fall just before the point and pick up the previous hour's value.
        const TDateTime t = iDT + h / 24.0 + OneSecond;
        text += Format(QStringLiteral("%s;%d;%g;%g;"), {FData.ProductionUnit, h + 1, A.Value(t), B ? B->Value(t) : -1500.0},
                       fs);
    }
    return text;
}

// Covers the day in six blocks of four hours, each represented by the value just after its start;
// changes later in the block do not show. For b = 2 the series are read at 08:00:01 and the block
// is written as "9-12".
QString TDCSQLHandler::PrimaryBlocksTimeSeriesText(TDateTime iDT, const TTimeValue& A, const TTimeValue& B) const
{
    const TFormatSettings fs = TFormatSettings::Invariant();
    QString text;
    for (int b = 0; b < 6; ++b) {
        const TDateTime t = iDT + 4 * b / 24.0 + OneSecond;
        text += Format(QStringLiteral("%s;%d-%d;%g;%g;"), {FData.ProductionUnit, 4 * b + 1, 4 * b + 4, A.Value(t), B.Value(t)},
                       fs);
    }
    return text;
}

QString TDCSQLHandler::BlockBidsTimeSeriesText(const TDCSQLBlockBids& Bids) const
{
    const TFormatSettings fs = TFormatSettings::Invariant();
    // With no bids a single zero record is sent, so the day is still delivered, as a day without
    // bids.
    if (Bids.empty()) return Format(QStringLiteral("%s;%d;%d;%d"), {FData.ProductionUnit, 1, 0, 0}, fs);
    QString text;
    for (const TDCSQLBlockBidData& b : Bids)
        text += Format(QStringLiteral("%s;%d-%d;%g;%g;"),
                       {FData.ProductionUnit, HourOf(RoundToHour(b.StartTime)) + 1,
                        HourOf(RoundToHour(IncMinute(b.EndTime, -60))) + 1, b.Amount, b.Price},
                       fs);
    return text;
}

// Runs an insert and reads its outcome from the status text. The status parameter must be the last
// in Params, because its value is fetched at that index. Apart from case the text has to match
// exactly; anything else becomes the error message.
bool TDCSQLHandler::ExecAndCheckStatus(const QString& Procedure, const std::vector<TParam>& Params, QString& eMsg)
{
    QString status;
    {
        const TSqlRows q = Run(Procedure, Params);
        // The driver hands back the whole buffer: the text ends at its first NUL.
        status = q.boundValue(int(Params.size()) - 1).toString();
        const qsizetype nul = status.indexOf(QChar(u'\0'));
        if (nul >= 0) status.truncate(nul);
    }
    if (status.toUpper() == QLatin1String("SUCCES")) return true;
    eMsg = status;
    // An empty status is a failure too; the caller must not read it as success.
    if (eMsg.trimmed().isEmpty()) eMsg = QStringLiteral("%1 returned no status").arg(Procedure);
    return false;
}

// The parameters carry no production unit of their own, since each record of the series text
// starts with it. The deadline is checked first, so a late delivery never reaches the server.
bool TDCSQLHandler::InsertSpotProductions(TDateTime iDT, const TTimeValue& iTVPower, QString& eMsg)
{
    eMsg = CheckDeadline(iDT, QStringLiteral("10:30"));
    if (!eMsg.isEmpty()) return false;
    auto params = Ident(iDT, {"DeliveryDate", "Sender", "Receiver", "VolumeUnit", "Currency"}, atPrimary);
    params.push_back({HourlyTimeSeriesText(iDT, iTVPower, nullptr)});
    params.push_back({QVariant(), true});
    return ExecAndCheckStatus(QStringLiteral("spInsertSpotProductions"), params, eMsg);
}

bool TDCSQLHandler::InsertBlockBids(TDateTime iDT, const TDCSQLBlockBids& Input, QString& eMsg)
{
    eMsg = CheckDeadline(iDT, QStringLiteral("10:30"));
    if (!eMsg.isEmpty()) return false;
    for (const TDCSQLBlockBidData& b : Input) {
        // Whole hours, cut off by the integer division: 2 h 59 min is 10740000 ms and gives 2,
        // which is refused, while exactly 3 hours passes. All bids are checked before anything is
        // sent, so one short block refuses the whole day.
        const int64_t hours = std::llabs(DcMs(b.EndTime) - DcMs(b.StartTime)) / 3600000;
        if (hours < 3) {
            eMsg = QStringLiteral("Block has to be minimum 3 hours");
            return false;
        }
    }
    auto params = Ident(iDT, {"DeliveryDate", "Sender", "Receiver", "VolumeUnit", "Currency"}, atPrimary);
    params.push_back({BlockBidsTimeSeriesText(Input)});
    params.push_back({QVariant(), true});
    return ExecAndCheckStatus(QStringLiteral("spInsertBlockBids"), params, eMsg);
}

// Checks the number of series and the signs of the amounts, and answers an empty text when they
// are acceptable. With four series the upward amount stands at 0 and the downward amount at 2.
// Zero passes both sign checks, since the comparisons are strict.
QString TDCSQLHandler::CheckReserveInput(const std::vector<const TTimeValue*>& Input) const
{
    const size_t n = Input.size();
    if (n != 1 && n != 2 && n != 4) return QStringLiteral("Invalid input!");
    auto any = [](const TTimeValue& tv, bool negative) {
        for (double v : tv.ValuesArray())
            if (negative ? v < 0 : v > 0) return true;
        return false;
    };
    const QString up = QStringLiteral("Invalid input value(s): Upwards amount must be positive!");
    if (n == 1 && any(*Input[0], true)) return up;
    if (n == 2 && any(*Input[1], true)) return up;
    if (n == 4) {
        if (any(*Input[0], true)) return up;
        if (any(*Input[2], false)) return QStringLiteral("Invalid input value(s): Downwards amount must be negative!");
    }
    return QString();
}

// Reads the day's availability auctions and compares the manual bids with them at each point of
// the allocation. Downward amounts are negative, so there the test is reversed: with -20
// allocated, -15 is refused as too little and -25 passes. The first mismatch found is the one
// reported.
QString TDCSQLHandler::CheckManualAgainstAllocation(TDateTime iDT, const std::vector<const TTimeValue*>& Input)
{
    // The trading party's allocation is asked for with the parties swapped; they are
    // swapped back however the check ends.
    struct TSwap {
        TDCSQLHandlerData& d;
        explicit TSwap(TDCSQLHandlerData& x) : d(x) { std::swap(d.Sender, d.Receiver); }
        // Restoring in the destructor also covers the early returns and an exception from the
        // read. Otherwise the insert that follows on this handler would go out with sender and
        // receiver exchanged.
        ~TSwap() { std::swap(d.Sender, d.Receiver); }
    } swap(FData);
    TTimeValue alloc[4];
    QString unused;
    GetReserveAuctions(iDT, atAvailability, {&alloc[0], &alloc[1], &alloc[2], &alloc[3]}, unused);
    for (int32_t i = 0; i < alloc[0].Count(); ++i) {
        const TTimeValueRec p = alloc[0].At(i);
        const double in = Input[0]->Value(p.Time);
        if (in < p.Value)
            return Format(QStringLiteral("Invalid input: The manual upward regulation capacity (%g) is less than the "
                                         "allocated volume (%g) for %s"),
                          {in, p.Value, DateTimeToStr(p.Time)});
    }
    for (int32_t i = 0; i < alloc[2].Count(); ++i) {
        const TTimeValueRec p = alloc[2].At(i);
        const double in = Input[2]->Value(p.Time);
        if (in > p.Value)
            return Format(QStringLiteral("Invalid input: The manual downward regulation capacity (%g) is greater than "
                                         "the allocated volume (%g) for %s"),
                          {in, p.Value, DateTimeToStr(p.Time)});
    }
    return QString();
}

// The checks run in sequence and each is skipped once a message is set, so the caller sees the
// first problem. The order matters: the size checks come before Input[1] to Input[3] are used, and
// the comparison with the allocation comes last because it calls the server. The deadline applies
// to primary auctions.
bool TDCSQLHandler::InsertReserveAuctions(TDateTime iDT, TAuctionType AuctionType,
                                          const std::vector<const TTimeValue*>& Input, QString& eMsg)
{
    eMsg.clear();
    if (AuctionType == atPrimary) eMsg = CheckDeadline(iDT, QStringLiteral("14:00"));
    if (eMsg.isEmpty()) eMsg = CheckReserveInput(Input);
    // The texts need a price series, and a manual auction is checked against the
    // downward allocation: with fewer series nothing is sent.
    if (eMsg.isEmpty() && Input.size() == 1)
        eMsg = QStringLiteral("Invalid input: reserve bids need an amount and a price series");
    if (eMsg.isEmpty() && AuctionType == atManual && Input.size() != 4)
        eMsg = QStringLiteral("Invalid input: manual reserve bids need upward and downward series");
    if (eMsg.isEmpty() && AuctionType == atManual) eMsg = CheckManualAgainstAllocation(iDT, Input);
    if (!eMsg.isEmpty()) return false;
    QString text;
    if (AuctionType == atPrimary) {
        text = PrimaryBlocksTimeSeriesText(iDT, *Input[0], *Input[1]);
        if (Input.size() == 4) text += PrimaryBlocksTimeSeriesText(iDT, *Input[2], *Input[3]);
    } else {
        text = HourlyTimeSeriesText(iDT, *Input[0], Input[1]);
        if (Input.size() == 4) text += HourlyTimeSeriesText(iDT, *Input[2], Input[3]);
    }
    // Each record ends with a semicolon, so this takes off the one after the last record. Upward
    // and downward records are joined before it, and the separator between them stays.
    text.chop(1);
    auto params = Ident(iDT, {"DeliveryDate", "Sender", "Receiver", "VolumeUnit", "Currency", "AuctionType"},
                        AuctionType);
    params.push_back({text});
    params.push_back({QVariant(), true});
    return ExecAndCheckStatus(QStringLiteral("spInsertReserveAuctions"), params, eMsg);
}

// ---- the provider -----------------------------------------------------------------------------

KX_DEFINE_PERSISTENT_CLASS(TDataProviderDC, TDataProviderBaseMsSql)

void TDataProviderDC::DeclareProperties(TPropertyDecl<TDataProviderDC>& p)
{
    using T = TDataProviderDC;
    p.Prop("PlantName", &T::FPlantName);
    p.Prop("DCName", &T::FDCName);
    p.Prop("UnitName", &T::FUnitName);
    p.Prop("PrognosisUID", &T::FPrognosisUID);
    p.Prop("ProdSchedUID", &T::FProdSchedUID);
    p.Prop("RegUID", &T::FRegUID);
    p.Prop("PrimaryUID", &T::FPrimaryUID);
}

// The UIDs are kept because the read and delivery methods recognise an item by UID, not by its
// name or position. The day-ahead item needs none, as there is no choice to make there.
TDataProviderDC::TDataProviderDC() : FDCName(QStringLiteral("DC"))
{
    FPrognosisUID = ProviderItems().Add(QStringLiteral("Spot price prognosis"), 0).UID();
    FProdSchedUID = ProviderItems().Add(QStringLiteral("Production schedule"), 0).UID();
    DayAheadItems().Add(QStringLiteral("Day ahead"), 0);
    FRegUID = PriceAmountItems().Add(QStringLiteral("Regulating"), 0).UID();
    FPrimaryUID = PriceAmountItems().Add(QStringLiteral("Primary"), 0).UID();
}

void TDataProviderDC::AssignTo(TPersistent& Dest) const
{
    if (auto* d = dynamic_cast<TDataProviderDC*>(&Dest)) {
        d->FPlantName = FPlantName;
        d->FDCName = FDCName;
        d->FUnitName = FUnitName;
        d->FPrognosisUID = FPrognosisUID;
        d->FProdSchedUID = FProdSchedUID;
        d->FRegUID = FRegUID;
        d->FPrimaryUID = FPrimaryUID;
        return;
    }
    TDataProviderBaseMsSql::AssignTo(Dest);
}

// Opens a new connection for each call of the provider and hands its ownership to the caller.
// FromDC names the sending side: the provider data is asked for with FDCName as sender, while bids
// and reserves, read or delivered, use FPlantName as sender.
std::unique_ptr<TDCSQLHandler> TDataProviderDC::NewHandler(bool FromDC) const
{
    auto h = std::make_unique<TDCSQLHandler>(URL(), Database(), User(), Pass(), ProjectTimeZone());
    h->Data().Sender = FromDC ? FDCName : FPlantName;
    h->Data().Receiver = FromDC ? FPlantName : FDCName;
    h->Data().ProductionUnit = FUnitName;
    return h;
}

namespace dcsql {

// The days of a period: from the start's day while the end is later than the day's midnight.
std::vector<TDateTime> DcDaysOf(TDateTime lStartTime, TDateTime lEndTime)
{
    std::vector<TDateTime> days;
    // A period ending exactly at midnight does not include the day that starts there: 10 March
    // 06:00 to 12 March 00:00 gives the 10th and the 11th. An end at or before the first midnight
    // gives no days at all.
    for (TDateTime d = DateOf(lStartTime); DcMs(lEndTime) > DcMs(d); d = IncDay(d, 1)) days.push_back(d);
    return days;
}

}  // namespace dcsql

bool TDataProviderDC::ReadProviderData(TDateTime lStartTime, TDateTime lEndTime, QString& Emsg)
{
    Emsg.clear();
    try {
        std::unique_ptr<TDCSQLHandler> h = NewHandler(true);
        // The period is the grid's; the procedures' delivery days are the local days of its instants.
        const TTZI zone = ProjectTimeZone();
        const std::vector<TDateTime> days =
            DcDaysOf(ZoneGridToLocal(lStartTime, zone), ZoneGridToLocal(lEndTime, zone));
        for (int32_t i = 0; i < ProviderItems().Count(); ++i) {
            TDataProviderItem& item = ProviderItems().GetItems(i);
            QString dayMsg;  // "No data available" of a day is not reported
            // Each item is read whole before it changes: a refused answer leaves it as it was.
            TTimeValue fresh;
            if (item.UID() == FPrognosisUID) {
                for (TDateTime d : days) {
                    TTimeValue a, b;
                    h->GetSpotForecast(d, d + EncodeTime(8, 30, 0, 0), a, dayMsg);
                    h->GetSpotForecast(d, d + EncodeTime(10, 0, 0, 0), b, dayMsg);
                    fresh.DeletePeriod(ZoneLocalToGrid(d, zone), ZoneLocalToGrid(d + 1, zone) - OneSecond, nullptr);
                    // The day's forecast is asked for as of 08:30 and as of 10:00, and the answer
                    // with more points is taken. With equal counts the later one wins.
                    fresh.AddTimeValue(a.Count() > b.Count() ? a : b, nullptr);
                }
                // Whole days were read, but the requested period may begin or end within a day, so
                // the surplus is cut off before the item takes the series over.
                KeepPeriodOnly(fresh, lStartTime, lEndTime);
                item.TS().Assign(fresh);
            } else if (item.UID() == FProdSchedUID) {
                // The old schedule has to be copied before Assign replaces it, as the notification
                // compares the two. The step falls back to 60 minutes when no project data is
                // available.
                TTimeValue old;
                int32_t step = 60;
                if (TProjectIDCalc* pid = GetProjectIDCalc(); pid && pid->GetData()) step = pid->GetData()->CalcPeriodLengthMinutes();
                if (item.TS().Count() > 0)
                    old.CopyTimeSeries(item.TS(), false, DateOf(lStartTime), lEndTime, step, true, nullptr, 0, 0);
                h->Data().ProductionUnit = FUnitName;
                for (TDateTime d : days) h->GetProductionSchedule(d, fresh, dayMsg);
                KeepPeriodOnly(fresh, lStartTime, lEndTime);
                item.TS().Assign(fresh);
                NotifyProductionScheduleChanges(old, item, ZoneLocalToGrid(CurrentOrSimulatedTime(), zone));
            }
        }
    } catch (const std::exception& e) {
        Emsg = SqlMessageOf(e);
    }
    return Emsg.isEmpty();
}

// Collects the changes of the plan from now on into one notification. Without an old schedule
// there is nothing to compare, so a first read notifies nobody.
void TDataProviderDC::NotifyProductionScheduleChanges(const TTimeValue& OldSchedule, const TDataProviderItem& Item,
                                                      std::optional<TDateTime> GridNow) const
{
    if (OldSchedule.Count() == 0) return;
    const TDateTime last = OldSchedule.At(OldSchedule.Count() - 1).Time;
    const TDateTime now = GridNow ? *GridNow : CurrentOrSimulatedTime();
    TKaloriMarktDataCalc* km = GetKaloriMarktDataCalc();
    const double threshold = km && km->GetData() ? km->GetData()->NotificationTypes().GetPlanChangedConfValue() : 0;
    std::unique_ptr<TKmarktChangedProdPlanNotification> n;
    auto compare = [&](TDateTime t) {
        // Beyond the last point of the old schedule there is no old plan to differ from. Answering
        // false also ends the loop below, so newly published hours are not reported as changes.
        if (DcMs(t) > DcMs(last)) return false;
        const double nv = Item.TS().Value(t), ov = OldSchedule.Value(t);
        const double diff = std::fabs(nv - ov);
        // Both limits must be exceeded. With a threshold of 5, a change from 40 to 44 is ignored
        // and one from 40 to 46 is reported; with a threshold of 0, the 0.1 still filters out
        // rounding differences.
        if (diff > 0.1 && diff > threshold) {
            if (!n) n = std::make_unique<TKmarktChangedProdPlanNotification>();
            n->AddChanges(t, Item.Name(), ov, nv);
        }
        return true;
    };
    // The present moment usually lies between two points, so it is compared separately. The loop
    // then handles just the points after it, and the current value is not reported twice.
    compare(now);
    const TTimeValue& nu = Item.TS();
    for (int32_t i = 0; i < nu.Count(); ++i) {
        const TDateTime t = nu.At(i).Time;
        if (DcMs(t) <= DcMs(now)) continue;
        if (!compare(t)) break;
    }
    if (n && km && km->GetData()) km->GetData()->Notifications().Add(std::move(n));
}

bool TDataProviderDC::ReadDayAheadData(uint32_t, TDateTime lStartTime, TDateTime lEndTime,
                                         TDayAheadData& dayAheadData, bool, QString& Emsg)
{
    Emsg.clear();
    try {
        std::unique_ptr<TDCSQLHandler> h = NewHandler(false);
        for (TDateTime d : DcDaysOf(lStartTime, lEndTime)) {
            h->GetSpotProductions(d, dayAheadData.HourlyBids().Amount(), Emsg);
            TDCSQLBlockBids bids;
            h->GetBlockBids(d, bids, Emsg);
            // Both reads of the day are finished before its old block bids go, so a failed call
            // keeps them. Clearing the day first also keeps a repeated read from adding the same
            // bids again.
            dayAheadData.BlockBids().DeleteAllInPeriod(d, DcEndOfDay(d));
            for (const TDCSQLBlockBidData& b : bids)
                dayAheadData.BlockBids().Add(b.Price, b.Amount, b.StartTime, b.EndTime, 0, false);
        }
    } catch (const std::exception& e) {
        Emsg = SqlMessageOf(e);
    }
    return Emsg.isEmpty();
}

bool TDataProviderDC::DeliverDayAheadData(uint32_t, TDateTime lStartTime, TDateTime lEndTime,
                                          const TDayAheadData& dayAheadData, bool, bool, QString& Emsg)
{
    Emsg.clear();
    try {
        std::unique_ptr<TDCSQLHandler> h = NewHandler(false);
        // Each day is sent in two calls, hourly amounts first and then block bids. If the second
        // is refused, the first has already been accepted for that day.
        for (TDateTime d : DcDaysOf(lStartTime, lEndTime)) {
            TDayAheadBlockBids dayBids;
            dayAheadData.BlockBids().CopyItemsInPeriod(d, DcEndOfDay(d), dayBids);
            TTimeValue cut;
            dayAheadData.HourlyBids().Amount().Values(cut, d, DcEndOfDay(d));
            // A refused day stops the delivery: its message must not be overwritten by a
            // later insert that succeeds.
            if (!h->InsertSpotProductions(d, cut, Emsg)) break;
            TDCSQLBlockBids bids;
            for (int32_t i = 0; i < dayBids.Count(); ++i) {
                const TDayAheadBlockBidItem& b = dayBids.GetItems(i);
                bids.push_back({b.StartTime(), b.EndTime(), b.Price(), b.Amount()});
            }
            if (!h->InsertBlockBids(d, bids, Emsg)) break;
        }
    } catch (const std::exception& e) {
        Emsg = SqlMessageOf(e);
    }
    return Emsg.isEmpty();
}

// This time is independent of the 10:30 that the handler checks before an insert; changing one
// does not move the other.
TDateTime TDataProviderDC::DayAheadDeadLine(TDateTime lDate) const { return DateOf(lDate) + EncodeTime(10, 50, 0, 0); }

// Price items other than the two created by the constructor have no auction type and raise. The
// availability type is not reachable from here; it serves the handler's own check of manual bids.
TAuctionType TDataProviderDC::AuctionOf(uint32_t lUID) const
{
    if (lUID == FRegUID) return atManual;
    if (lUID == FPrimaryUID) return atPrimary;
    throw EMSSQLError(QStringLiteral("Auction type not determined"));
}

bool TDataProviderDC::UpdateReserveMarketData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime,
                                              const TPriceAmountDataList& PriceAmountData, QString& Emsg)
{
    Emsg.clear();
    if (!PriceAmountItems().GetItem(lUID)) return false;
    const TAuctionType at = AuctionOf(lUID);
    if (PriceAmountData.size() < 2) throw EMSSQLError(QStringLiteral("Invalid input!"));
    std::unique_ptr<TDCSQLHandler> h = NewHandler(false);
    // The order is the one GetReserveAuctions expects: the first entry of the list receives the
    // upward amount and price, the second the downward ones.
    const std::vector<TTimeValue*> out = {&PriceAmountData[0]->Amount(), &PriceAmountData[0]->Price(),
                                          &PriceAmountData[1]->Amount(), &PriceAmountData[1]->Price()};
    for (TDateTime d : DcDaysOf(lStartTime, lEndTime)) h->GetReserveAuctions(d, at, out, Emsg);
    return Emsg.isEmpty();
}

bool TDataProviderDC::DeliverReserveMarketData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime,
                                               const TPriceAmountDataList& PriceAmountData, QString& Emsg)
{
    Emsg.clear();
    if (!PriceAmountItems().GetItem(lUID)) return false;
    const TAuctionType at = AuctionOf(lUID);
    if (PriceAmountData.size() < 2) throw EMSSQLError(QStringLiteral("Invalid input!"));
    std::unique_ptr<TDCSQLHandler> h = NewHandler(false);
    const TTimeValue* src[4] = {&PriceAmountData[0]->Amount(), &PriceAmountData[0]->Price(),
                                &PriceAmountData[1]->Amount(), &PriceAmountData[1]->Price()};
    for (TDateTime d : DcDaysOf(lStartTime, lEndTime)) {
        TTimeValue part[4];
        // Cuts the day out of all four series, so the handler gets the full set and its checks on
        // the number of series pass. For the regulating item each day also causes a read of the
        // allocation before the insert.
        for (int i = 0; i < 4; ++i) src[i]->Values(part[i], d, DcEndOfDay(d));
        // A refused day stops the delivery, so its message is what the caller sees.
        if (!h->InsertReserveAuctions(d, at, {&part[0], &part[1], &part[2], &part[3]}, Emsg)) break;
    }
    return Emsg.isEmpty();
}

}  // namespace kx
