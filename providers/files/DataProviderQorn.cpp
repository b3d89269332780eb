/*
 * Turns day-ahead heat amounts into CSV files for the partner, reads those files and the partner's
 * plans back into time series, and works out how much of a day's heat is cheapest to buy. Outgoing
 * amounts run through DeliveryLines into two copies, and ReadDayAheadData later reads the history
 * copy, so both sides must agree on column name, file name and standard-time shift. PreCalc can
 * only set a best point on a curve that is already there for the day, such as one
 * UpdateHeatBidCurve has read. It gathers demand and units itself and leaves the choice to
 * ChooseBestHeatBid.
 */
#include "providers/files/DataProviderQorn.h"

#include "document/ConversionUnits.h"
#include "foundation/QELTimeZoneRules.h"
#include "foundation/QELVerRegDm.h"
#include "formula/KVCTimeValue.h"
#include "platform/files/WholeFile.h"
#include "platform/rtl/NumFormat.h"
#include "platform/rtl/SysUtils.h"
#include "sites/DemandDataCalc.h"
#include "sites/EnergyCarrierIds.h"
#include "timeseries/ExtCondCalc.h"
#include "trading/KaloriMarktDataCalc.h"
#include "trading/KmarktClock.h"
#include "trading/providers/DataProviderCalc.h"
#include "trading/providers/DataProviderFileLineReader.h"
#include "trading/providers/GenericTextReader.h"
#include "units/EnergyPlant.h"
#include "units/EnergyPlantCalc.h"
#include "units/PriorityPeriodsCalc.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

#include <algorithm>
#include <cmath>

namespace kx {

QString TProdItem::ToProdItemString() const
{
    // The flag is written as -1 or 0. These lines go only to the debug output of
    // ChooseBestHeatBid.
    return QStringList{Name, FloatToStr(Effect), FloatToStr(Prio), IsBid ? QStringLiteral("-1") : QStringLiteral("0")}
        .join(u';');
}

bool TProdItemComparer::operator()(const TProdItem& A, const TProdItem& B) const
{
    // The tolerance grows with the larger value: around 2000000 it is 0.000002, so prices that
    // differ only by rounding tie and keep their order in the stable sort. Two zeros give a
    // tolerance of 0 and still tie, because the test below is "<=".
    const double tol = 1e-12 * std::max(std::fabs(A.Prio), std::fabs(B.Prio));
    if (std::fabs(A.Prio - B.Prio) <= tol) return false;
    return A.Prio < B.Prio;
}

KX_DEFINE_PERSISTENT_CLASS(TDataProviderQorn, TDataProviderBaseData)

void TDataProviderQorn::DeclareProperties(TPropertyDecl<TDataProviderQorn>& p)
{
    using T = TDataProviderQorn;
    p.Prop("QornPath", &T::FQornPath);
    p.Prop("PlantPrefix", &T::FPlantPrefix);
    p.Prop("HeatPriceAvgUid", &T::FHeatPriceAvgUid);
    p.Prop("HeatDeliveryUid", &T::FHeatDeliveryUid);
    // The constructor draws random uids, so they are streamed too; otherwise a reloaded provider
    // would hold new ones.
    p.Prop("HeatProdUid", &T::FHeatProdUid);
    p.Prop("AccTankUid", &T::FAccTankUid);
    p.Prop("ExpAccTankUid", &T::FExpAccTankUid);
}

TDataProviderQorn::TDataProviderQorn()
{
    FHeatTrader = true;
    FLockUnitProdToPlanProd = false;
    // Gives the item a fresh uid and keeps the same uid in the field, so that the field and the
    // list entry name the same series.
    auto item = [this](const char* Name, uint32_t& Uid) {
        Uid = NewRandomUID();
        ProviderItems().Add(QLatin1String(Name), Uid);
    };
    item("ZKW_HEAT_PRICE_AVERAGE", FHeatPriceAvgUid);
    // The names are also the column headings that ReadProviderData looks for in the plan files.
    // Mind the pairing: FHeatDeliveryUid belongs to "ZKW_HEAT_PROD" and FHeatProdUid to
    // "ZKW_HEAT_PROD_ZKW".
    item("ZKW_HEAT_PROD", FHeatDeliveryUid);
    item("ZKW_HEAT_PROD_ZKW", FHeatProdUid);
    item("ZKW_HEAT_PROD_AKK", FAccTankUid);
    item("ZKW_HEAT_VOLUME_AKK", FExpAccTankUid);
    DayAheadItems().Add(QStringLiteral("ZKW"), 0);
}

void TDataProviderQorn::AssignTo(TPersistent& Dest) const
{
    if (auto* d = dynamic_cast<TDataProviderQorn*>(&Dest)) {
        d->FQornPath = FQornPath;
        d->FPlantPrefix = FPlantPrefix;
        d->FHeatPriceAvgUid = FHeatPriceAvgUid;
        d->FHeatDeliveryUid = FHeatDeliveryUid;
        d->FHeatProdUid = FHeatProdUid;
        d->FAccTankUid = FAccTankUid;
        d->FExpAccTankUid = FExpAccTankUid;
        return;
    }
    TDataProviderBaseData::AssignTo(Dest);
}

bool TDataProviderQorn::SupportsBlockBid(bool) const { return false; }
bool TDataProviderQorn::SupportsPrimary(bool) const { return false; }
bool TDataProviderQorn::SupportsRegulating(bool) const { return false; }
bool TDataProviderQorn::SupportsDayAheadProg(bool) const { return true; }

// 10:30 on the given date; any time of day in lDate is cut off first.
TDateTime TDataProviderQorn::DayAheadDeadLine(TDateTime lDate) const { return std::floor(lDate) + 10.5 / 24.0; }

// The trading clock: the partner sorts the files by their names, so a simulated trading
// day names them by its own time.
TDateTime TDataProviderQorn::CurrentTime() const { return KmarktClock().TradingNow(); }

namespace {

QString ExpandQornVars(const QString& s)
{
    // Without a provider calculation the text comes back unchanged, variables included.
    if (TDataProviderCalc* calc = GetDataProviderCalc()) return calc->ModStrWithVars(s);
    return s;
}

TTZI QornTimeZone()
{
    // Without external conditions a default-made zone is used.
    if (TExtCondCalc* ext = GetExtCondCalc()) return ext->TimeZoneInfo();
    return TTZI{};
}

// The word goes into the outgoing names and into the search pattern of ReadDayAheadData, so a
// change here also hides files already sent.
QString QornKind(bool prog) { return prog ? QStringLiteral("Prognose") : QStringLiteral("Koeb"); }

QString QornStamp(TDateTime t)
{
    // Milliseconds are decoded but dropped, so a time a hair before the hour could print as the
    // hour before. DeliveryLines therefore rounds to whole hours first.
    uint16_t y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
    DecodeDateTime(t, y, mo, d, h, mi, s, ms);
    return QString::asprintf("%04u-%02u-%02u %02u:%02u:%02u", unsigned(y), unsigned(mo), unsigned(d), unsigned(h),
                             unsigned(mi), unsigned(s));
}

void QornSave(const QString& File, const QStringList& Lines)
{
    try {
        // The lines are joined by CR LF and the last one is closed by it as well.
        WriteWholeFile(File, (Lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
    } catch (const EWholeFileError& e) {
        // The reason is passed on with the file name. A failed write thus leaves
        // DeliverDayAheadData as an exception, not as false with a message.
        throw Exception(QStringLiteral("Cannot write the file %1: %2").arg(File, e.Reason()));
    }
}

// "," as the decimal mark; a text that is no number counts as 0.
double QornCurveNumber(QString Text)
{
    Text = Text.trimmed();
    // Only the mark is exchanged, grouping is not understood: "12,5" gives 12.5, but "1.234,5"
    // becomes "1.234.5" and so counts as 0.
    Text.replace(u',', u'.');
    bool ok = false;
    const double v = Text.toDouble(&ok);
    return ok ? v : 0;
}

// A zero one hour after a series that ends above or below zero (and before one that
// begins so), as the partner's plans end.
void CloseWithZero(TTimeValue& tv, bool AlsoBefore)
{
    // An empty series has no first or last value to look at and stays empty.
    if (tv.Count() == 0) return;
    // A series whose last value is 5 at 23:00 gets a 0 at 24:00. One that already ends in 0 is
    // left alone, so a repeated call adds nothing here.
    if (tv.ValuesArray().back() != 0) tv.InsertTimeValue(tv.Times().back() + 1 / 24.0, 0);
    if (AlsoBefore && tv.ValuesArray().front() != 0) tv.InsertTimeValue(tv.Times().front() - 1 / 24.0, 0);
}

}  // namespace

QString TDataProviderQorn::ExchangeFolder() const
{
    QString f = ExpandQornVars(FQornPath);
    // An empty path stays empty; adding the slash would turn it into the root folder.
    if (!f.isEmpty() && !f.endsWith(u'/')) f += u'/';
    return f;
}

QString TDataProviderQorn::OutgoingFileName(const QString& SubFolder, bool prog) const
{
    // With "til_qorn" and a purchase the name ends like "til_qorn/ZKW_Koeb_20300105093000.csv".
    // Year first and fixed width make the order of names the order of time.
    return ExchangeFolder() + SubFolder + QStringLiteral("/ZKW_") + QornKind(prog) + u'_' +
           FormatDateTime(QStringLiteral("yyyymmddhhnnss"), CurrentTime()) + QStringLiteral(".csv");
}

QStringList TDataProviderQorn::DeliveryLines(TDateTime lStartTime, TDateTime lEndTime, const TTimeValue& Amount,
                                             bool prog, const TTZI& Tzi) const
{
    const QString column = FPlantPrefix + (prog ? QStringLiteral("_VARMEPROGNOSE") : QStringLiteral("_VARMEPROGNOSE_KOEB"));
    QStringList lines{QStringLiteral("TIMEPOINT;") + column, QStringLiteral("UTC+1;MWh")};
    // The file is in standard time: summer hours move one back.
    const bool dstStart = IsDaylightSavingTime(lStartTime, Tzi);
    // Only the two ends of the period are tested; a difference between them tells that the clocks
    // change within it.
    const bool dstEnd = IsDaylightSavingTime(lEndTime, Tzi);
    const double offset = dstStart ? -1 / 24.0 : 0;
    auto line = [&](TDateTime t, double v) {
        // Rounding to the whole hour removes the small errors of adding 1/24 as a floating-point
        // number.
        const TDateTime hour = std::round((t + offset) * 24) / 24;
        return QornStamp(hour) + u';' + QString::asprintf("%.5f", v);
    };
    double last = 0;
    for (int i = 0;; ++i) {
        const TDateTime t = lStartTime + i / 24.0;
        // The end is exclusive, with a second of slack so that rounding cannot let the end hour
        // slip in.
        if (!(t + 1.0 / SecsPerDay < lEndTime)) break;
        last = Amount.Value(t);
        lines << line(t, last);
    }
    // On a day from 00:00 to 24:00 the loop gives stamps from 23:00 the day before to 22:00. The
    // added line is 24:00 less one hour, 23:00, and repeats the last value.
    if (dstStart && !dstEnd) lines << line(lEndTime, last);               // the clocks go back: 25 hours
    // In spring the loop gives 00:00 to 23:00 unshifted. The 23:00 line goes, since the next day,
    // shifted by an hour, begins with that stamp. The size test keeps the two headings from being
    // removed when there are no hours.
    if (!dstStart && dstEnd && lines.size() > 2) lines.removeLast();  // they go forward: 23 hours
    return lines;
}

bool TDataProviderQorn::DeliverDayAheadData(uint32_t, TDateTime lStartTime, TDateTime lEndTime,
                                            const TDayAheadData& dayAheadData, bool, bool prog, QString& Emsg)
{
    Emsg.clear();
    // The same lines go to both folders: one copy for the partner and one in the history, which
    // ReadDayAheadData reads.
    const QStringList lines = DeliveryLines(lStartTime, lEndTime, dayAheadData.HourlyBids().Amount(), prog, QornTimeZone());
    QornSave(OutgoingFileName(QStringLiteral("til_qorn"), prog), lines);
    QornSave(OutgoingFileName(QStringLiteral("til_qorn_historisk"), prog), lines);
    return true;
}

bool TDataProviderQorn::ReadDayAheadData(uint32_t, TDateTime lStartTime, TDateTime lEndTime,
                                           TDayAheadData& dayAheadData, bool prog, QString& Emsg)
{
    Emsg.clear();
    TTimeValue& ts = dayAheadData.HourlyBids().Amount();
    // Clears the period before reading, so hours that no file holds do not keep old amounts. It
    // runs backwards because a deletion moves the later indexes, and it spares a value at
    // lEndTime, which belongs to the next period.
    for (int32_t i = ts.Count() - 1; i >= 0; --i)
        if (ts.Times()[size_t(i)] >= lStartTime && ts.Times()[size_t(i)] <= lEndTime - 1.0 / SecsPerDay) ts.DeleteAt(i);
    const QString column = FPlantPrefix + (prog ? QStringLiteral("_VARMEPROGNOSE") : QStringLiteral("_VARMEPROGNOSE_KOEB"));
    // Decided once from the start of the period, as DeliveryLines does for its offset.
    const bool dst = IsDaylightSavingTime(lStartTime, QornTimeZone());
    // The file sent last wins: the older shifts first.
    for (int shift = -5; shift <= -1; ++shift) {
        TGenericTextReader r;
        r.Seperator = u';';
        r.LineWithHeader = 0;
        r.LineWithFirstData = 2;
        r.ColWithDateTime = 0;
        r.ColWithFirstData = 1;
        r.ShortDateFormat = QStringLiteral("yyyy-MM-dd");
        r.ShortTimeFormat = QStringLiteral("hh:mm:ss");
        r.DateSeparator = QStringLiteral("-");
        r.TimeSeparator = QStringLiteral(":");
        r.DecimalSeparator = u'.';
        r.FnDateFormat = QStringLiteral("yyyymmdd");
        // The shift picks files by the date in their names, from five days to one day before the
        // delivery day.
        r.FnDateOffset = shift;
        // Takes back the hour that DeliveryLines subtracted in summer: a stamp of 23:00 the day
        // before becomes 00:00 again.
        r.LocTimeOffset = dst ? 1 : 0;
        // What was sent, in the partner's standard time, read back onto the wall clock of the
        // trading series it came from (as the other providers' bids keep it).
        r.TimesClock = TSourceClock::StandardTime;
        // One column is asked for, so the callback takes only index 0.
        r.ColsToFetch() = QStringList{column};
        r.ModifyStrCb = ExpandQornVars;
        r.DataCB = [&ts](const QString&, int k, TDateTime dt, double v) {
            if (k == 0) ts.InsertTimeValue(dt, v);
        };
        // The star stands for the time of day after the date, so every file sent on that date
        // matches.
        r.Filename = ExchangeFolder() + QStringLiteral("til_qorn_historisk/ZKW_") + QornKind(prog) + QStringLiteral("_%DATE%*.csv");
        r.ReadData(lStartTime, lEndTime);
    }
    // Looks at the ends of the whole series, not of the period: values kept from other days decide
    // whether and where a zero is added.
    CloseWithZero(ts, true);
    return true;
}

bool TDataProviderQorn::ReadProviderData(TDateTime lStartTime, TDateTime lEndTime, QString& Emsg)
{
    Emsg.clear();
    QStringList names;
    for (int32_t i = 0; i < ProviderItems().Count(); ++i) {
        // Emptied before reading, so an item without a file ends up empty instead of keeping its
        // former plan.
        ProviderItems().GetItems(i).TS().Clear();
        // The position in this list is the index the callback gets, so names and items must stay
        // in the same order.
        names << ProviderItems().GetItems(i).Name();
    }
    for (const char* kind : {"PREL", "PROD"}) {  // the production plan replaces the preliminary one
        TGenericTextReader r;
        r.Seperator = u';';
        r.LineWithHeader = 0;
        r.LineWithFirstData = 2;
        r.ColWithDateTime = 0;
        r.ColWithFirstData = 1;
        r.ShortDateFormat = QStringLiteral("yyyy-MM-dd");
        r.ShortTimeFormat = QStringLiteral("hh:mm");
        r.DateSeparator = QStringLiteral("-");
        r.TimeSeparator = QStringLiteral(":");
        // The plans use a decimal comma, unlike the files this provider writes.
        r.DecimalSeparator = u',';
        r.FnDateFormat = QStringLiteral("yyyy-mm-dd");
        // The plan for a day carries the date of the day before in its name.
        r.FnDateOffset = -1;
        // The plans are written on the project's wall clock: onto the grid.
        r.TimesClock = TSourceClock::LocalClock;
        r.ColsToFetch() = names;
        r.ModifyStrCb = ExpandQornVars;
        r.DataCB = [this](const QString&, int k, TDateTime dt, double v) {
            if (k >= 0 && k < ProviderItems().Count()) ProviderItems().GetItems(k).TS().InsertTimeValue(dt, v);
        };
        r.Filename = ExchangeFolder() + QStringLiteral("fra_qorn/QORN_ZKW_HEAT_") + QLatin1String(kind) +
                     QStringLiteral("_%DATE%-*.csv");
        r.ReadData(lStartTime, lEndTime);
    }
    // Only the end is closed here, after both kinds are read; closing after the first kind could
    // put a zero where the second has no value.
    for (int32_t i = 0; i < ProviderItems().Count(); ++i) CloseWithZero(ProviderItems().GetItems(i).TS(), false);
    return true;
}

bool TDataProviderQorn::UpdateHeatBidCurve(uint32_t, TDateTime lStartTime, TDateTime lEndTime,
                                           THeatBidCurveItems& HeatBidCurve, QString& Emsg)
{
    Emsg.clear();
    const QDir dir(ExchangeFolder() + QStringLiteral("fra_qorn"));
    for (TDateTime d = std::floor(lStartTime); d < lEndTime; d += 1) {
        // The old curve goes first, so a day whose file is missing or unusable ends up with no
        // curve at all.
        HeatBidCurve.DeleteDay(d);
        QStringList files = dir.entryList(
            {QStringLiteral("QORN_ZKW_HEAT_BID_") + FormatDateTime(QStringLiteral("yyyy-mm-dd"), d - 1) +
             QStringLiteral("-*.csv")},
            QDir::Files);
        if (files.isEmpty()) continue;
        // The date part is the same in all these names, so the last one in the sort has the
        // highest ending, and only that file is read.
        std::sort(files.begin(), files.end());
        QFile f(dir.filePath(files.back()));
        if (!f.open(QIODevice::ReadOnly)) continue;
        QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
        for (QString& l : lines)
            if (l.endsWith(u'\r')) l.chop(1);
        // A curve is added only when the first row after the two headings has four fields; a file
        // with headings alone leaves the day without one.
        if (lines.size() < 3 || lines[2].split(u';').size() != 4) continue;
        THeatBidCurveItem& item = HeatBidCurve.Add(d);
        for (qsizetype i = 2; i < lines.size(); ++i) {
            const QStringList fields = lines[i].split(u';');
            // The first row without four fields ends the curve, such as the empty text after the
            // final line break.
            if (fields.size() != 4) continue;
            // 360 GJ at 50 per GJ become 100 MWh at 180 per MWh; both come to 18000. The second
            // price field is converted like the first.
            const double amount = QornCurveNumber(fields[1]);
            if (amount == 0) continue;
            // The file is in GJ and per GJ.
            item.AddValues(amount / 3.6, QornCurveNumber(fields[2]) * 3.6, QornCurveNumber(fields[3]) * 3.6,
                           item.Amount().empty());
        }
    }
    return true;
}

void TDataProviderQorn::ChooseBestHeatBid(double HourlyDemand, std::vector<TProdItem> Units, THeatBidCurveItem& Curve,
                                          QStringList* DebugLines)
{
    // Cheapest unit first, since the loop below draws on the units in list order. The curve's
    // steps are not sorted.
    std::stable_sort(Units.begin(), Units.end(), TProdItemComparer());
    Curve.BestPrice = 0;
    Curve.BestAmount = 0;
    // The three lists are read by the same index, so the shortest one sets the number of points.
    const size_t n = std::min({Curve.Amount().size(), Curve.PriceAvg().size(), Curve.PriceMarginal().size()});
    std::vector<TProdItem> list;
    for (size_t i = 0; i < n; ++i)
        list.push_back(TProdItem{Curve.PriceMarginal()[i],
                                 (Curve.Amount()[i] - (i > 0 ? Curve.Amount()[i - 1] : 0)) / 24.0,
                                 QStringLiteral("Bid_%1").arg(i), true});
    // The steps stand before the units in the list, so an index below this count means a step of
    // the curve. Steps that are bought are thus used before any unit, whatever their price.
    const size_t bids = list.size();
    list.insert(list.end(), Units.begin(), Units.end());
    if (DebugLines) {
        *DebugLines << FloatToStr(HourlyDemand);
        for (const TProdItem& c : list) *DebugLines << c.ToProdItemString();
    }
    size_t bestK = 0;
    double bestCost = 0;
    // Tries buying the first k steps and covering the rest from the units. With a demand of 15 MW,
    // steps of 10 MW at 100 and 10 MW at 300, and a unit of 20 MW at 200, the costs are 3000 for k
    // = 0, 2000 for k = 1 and 2500 for k = 2, so k = 1 wins.
    for (size_t k = 0; k <= n; ++k) {
        double rest = HourlyDemand, cost = 0;
        for (size_t j = 0; j < list.size(); ++j) {
            if (j < bids && j >= k) continue;  // the curve's steps from point k on are not bought
            const double take = std::min(rest, list[j].Effect);
            rest -= take;
            cost += take * list[j].Prio;
            // What rounding leaves of the demand counts as covered.
            if (std::fabs(rest) <= 1e-12) break;
        }
        // The first pass sets the mark to beat. The strict "<" lets the smaller purchase win a
        // tie, so with no demand nothing is bought.
        if (k == 0 || cost < bestCost) {
            bestCost = cost;
            bestK = k;
        }
    }
    if (bestK > 0) {
        // Point k - 1 is the last one bought. Its average price and cumulative amount are
        // reported, while the costs above were weighed with marginal prices.
        Curve.BestPrice = Curve.PriceAvg()[bestK - 1];
        Curve.BestAmount = Curve.Amount()[bestK - 1];
    }
}

double TDataProviderQorn::DailyHeatEffect(TEnergyPlant& Unit, TDateTime Day)
{
    TOperState* st = Unit.State0();
    // A unit without a state or load point gives no heat.
    if (!st || st->PowerCurve().Count() == 0) return 0;
    TPowerCurve& pc = st->PowerCurve().Items(0);
    const TConvType mw = KXConvType(QStringLiteral("MW"));
    // A formula counts by its mean over the day's hours: the choice weighs hourly means.
    auto dayMean = [&](auto Value) {
        double sum = 0;
        for (int h = 0; h < 24; ++h) {
            try {
                const double v = Value(Day + h / 24.0);
                if (std::isfinite(v)) sum += v;
            } catch (const std::exception&) {
                // An hour the formula cannot give counts 0, as the unit gives nothing then.
            }
        }
        // Always divided by 24, also when hours failed or were not finite: 12 hours of 6 MW and 12
        // failed ones give 3 MW.
        return sum / 24;
    };
    // The heat is the output of the heat carrier's entry; curves of older files that have
    // no such entry give it in their heat column.
    if (TPowerCurveElement* cell = pc.energyTypes().getOutputelementByType(UnitDemandTypeText(dtHeat))) {
        double v = cell->Value();
        if (cell->UseEX()) {
            TKXArtExpression* expr = cell->PCElemExpr.get();
            // The formula is told its unit before it is worked out.
            if (expr) expr->SetProdUnitID(Unit.UniqueID());
            v = dayMean([&](TDateTime t) { return pc.GetPowerValue(*cell, t, expr); });
        }
        // The last argument is the value itself, handed over as the default for the conversion.
        return ConvertOrDefault(v, cell->GetpuPowerUnit(), mw, v);
    }
    double v = pc.ColumnValue(pvHeatProd);
    if (pc.UseFunctionInPowerCurve(pvHeatProd)) {
        TKXArtExpression* expr = pc.ColumnExpr(pvHeatProd);
        // A column marked as a formula but holding no expression counts as 0; its plain value is
        // not used instead.
        v = expr ? dayMean([&](TDateTime t) { return expr->ComputeN(t); }) : 0;
    }
    return ConvertOrDefault(v, pc.ColumnConvType(pvHeatProd), mw, v);
}

void TDataProviderQorn::PreCalc()
{
    TExtCondCalc* ext = GetExtCondCalc();
    if (!ext) return;
    // The first midnight at or after the calculation's start (a start a hair past a
    // midnight by rounding counts as that midnight).
    const TDateTime day = std::ceil(ext->CalcStartTime() - 1.0 / MSecsPerDay);
    double demand = 0;
    // The day's sum over 24 hours is the mean. Without a demand calculation or a heat series the
    // demand stays 0.
    if (TDemandCalc* demands = GetDemandCalc())
        if (const TTimeValue* heat = demands->GetACalcDemandSiteTimeSeries(kHeatFuelID, 0, -1))
            demand = heat->SumValue(day, day + 1) / 24;

    TKaloriMarktDataCalc* trading = GetKaloriMarktDataCalc();
    std::vector<TProdItem> units;
    if (TEnergyPlantCalc* plants = GetEnergyPlantCalc()) {
        // This pass over all units and the line coefficients after it come before the second loop,
        // which reads each unit's EcoCoeffB.
        for (int32_t i = 0; i < plants->ProductionUnitCount(); ++i)
            if (TEnergyPlant* u = plants->GetProdUnit(i)) u->PowerCurveMaxValuesEX(day, 0);
        if (TPriorityPeriodsCalc* markets = GetPriorityPeriodsCalc()) markets->CalcLineCoefficients(0, ectNPO, false);
        for (int32_t i = 0; i < plants->ProductionUnitCount(); ++i) {
            TEnergyPlant* u = plants->GetProdUnit(i);
            // Left out are units without heat production and units that a traded unit includes.
            if (!u || !u->Heatproduction() || (trading && trading->KaloUnitIncludedInAny(u->UniqueID()))) continue;
            TProdItem c{0, DailyHeatEffect(*u, day), u->GetDataName(), false};
            switch (u->AutoPrioType()) {
                // Far above ordinary prices, so the sort places such a unit behind the others as a
                // last resort.
                case aptLow: c.Prio = 2000000; break;
                case aptHigh:
                    // Always running: its heat is not bought.
                    c.Prio = -2000000;
                    // The unit's heat is taken off the demand and its effect set to 0, so it is
                    // not counted twice: a demand of 30 MW with 12 MW always running leaves 18 MW
                    // to cover. The unit stays in the list and still shows in the debug lines.
                    demand -= c.Effect;
                    c.Effect = 0;
                    break;
                default: c.Prio = u->EcoCoeffB; break;
            }
            units.push_back(c);
        }
    }
    // Units that always run may give more than the demand: then nothing is left to cover,
    // and a negative rest would make buying look like a gain.
    demand = std::max(demand, 0.0);

    // The choice is made for a single traded unit only; with none or several, no curve is touched.
    if (!trading || trading->GetTradedUnitCount() != 1) return;
    THeatBidCurveItem* curve = trading->GetTradedUnit(0)->HeatBidCurve.GetFromDate(day);
    // Without a curve for that day there is nothing to choose from.
    if (!curve) return;
    TQELVerReg* reg = QELVerRegOrNil();
    const bool debug =
        reg && reg->AXReadBoolean(QStringLiteral("kMarkt"), QStringLiteral("HeatBidOptimizeDebug"), false, true);
    QStringList lines;
    ChooseBestHeatBid(demand, std::move(units), *curve, debug ? &lines : nullptr);
    // The lines are handed on only if the setting is on and a receiver has been set.
    if (debug && DataProviderServices().EngineeringModeLines) DataProviderServices().EngineeringModeLines(lines);
}

bool TDataProviderQorn::UpdateReserveMarketData(uint32_t, TDateTime, TDateTime, const TPriceAmountDataList&,
                                                QString& Emsg)
{
    // Refused with a message and false, without an exception and without touching the data passed
    // in.
    Emsg = QStringLiteral("The partner's file exchange serves no reserve market");
    return false;
}

bool TDataProviderQorn::DeliverReserveMarketData(uint32_t, TDateTime, TDateTime, const TPriceAmountDataList&,
                                                 QString& Emsg)
{
    Emsg = QStringLiteral("The partner's file exchange serves no reserve market");
    return false;
}

void RegisterQornProvider()
{
    // Makes the class known to streaming; the call after it enters the provider kind with its
    // form's name and the title shown.
    RegisterClass(TDataProviderQorn::StaticClassInfo());
    EnsureProviderKind(QString(), QStringLiteral("TDataProviderQornForm"), &TDataProviderQorn::StaticClassInfo(),
                       QStringLiteral("Partner file exchange"), true);
}

}  // namespace kx
