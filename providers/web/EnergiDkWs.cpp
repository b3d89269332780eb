/*
 * Turns Energi Danmark's answers into points of the caller's time series, and a list of bids into
 * one request. Connect has to come first, since it creates the service object that reads and bids
 * reach through Service(). The range methods share DayLoop, which cuts a grid period into local
 * days and hands them one by one to the matching single-day method. That method calls the service,
 * puts each entry's time through a TEdkGridPoints and inserts the value. A missing answer adds no
 * points, except for the closing zero of the local effect plan.
 */
#include "providers/web/EnergiDkWs.h"
#include "timeseries/ZoneTimes.h"

#include <QtCore/QTimeZone>
#include <cmath>
#include <set>

#include "formula/KVCUtils.h"
#include "foundation/GridClock.h"

namespace kx {

namespace {

// The local day at 00:00 written unchanged with "Z".
TPBADateTime EdkZDay(TDateTime day)
{
    return {DateTimeToQDateTime(DateOf(day)), true};
}

// The points of one list of an answer onto the grid. A time the list already had is refused
// with its entry: the service's times are instants and none repeats, so a second value for
// one would silently take the first's place.
class TEdkGridPoints {
public:
    // One object serves one pass over one list, as the counter and the seen times are never reset.
    // Production and consumption each need their own, because both may hold a value for the same
    // time.
    TEdkGridPoints(const TEnergiDkWs& Ws, const char* List) : FWs(Ws), FList(List) {}
    // The grid time of entry Entry (counted from 1); false for an entry without a time.
    bool Place(const std::optional<QDateTime>& Time, TDateTime& Grid)
    {
        // Counted before the time is looked at, so that the error names the entry's true position
        // even after entries without a time.
        ++FEntry;
        if (!Time) return false;
        Grid = FWs.ServiceToGrid(*Time);
        // Whole milliseconds are compared, since two doubles for one instant could differ in their
        // last bits and both get in.
        if (!FSeen.insert(DateTimeToMilliseconds(Grid)).second)
            throw Exception(QStringLiteral("Energi Danmark's %1: entry %2 repeats the time %3")
                                .arg(QLatin1String(FList))
                                .arg(FEntry)
                                .arg(Time->toUTC().toString(Qt::ISODateWithMs)));
        return true;
    }

private:
    const TEnergiDkWs& FWs;
    const char* FList;
    int FEntry = 0;
    std::set<int64_t> FSeen;
};

}  // namespace

TEnergiDkWs::TEnergiDkWs(const QString& lURL, const TTZI& iLocalTZI, int proxyPort, const QString& proxyServer)
    : FURL(lURL),
      FLocalTZI(iLocalTZI),
      FRIO(std::make_shared<TSoapTransport>()),
      FProxyPort(proxyPort),
      FproxyServer(proxyServer)
{
    FRIO->Url = FURL;
    if (!FproxyServer.isEmpty()) FRIO->Proxy = FproxyServer + QLatin1Char(':') + QString::number(FProxyPort);
    // The fields are read when a request goes out, so Connect may set them after construction. The
    // lambda holds a bare this: the transport must not send once this object is gone.
    FRIO->BeforeSend = [this](QByteArray& Request) {
        PBAInsertSecurityHeader(Request, FUserName, FPassword, QDateTime::currentDateTime());
    };
}

TEnergiDkWs::~TEnergiDkWs() = default;

void TEnergiDkWs::Connect(const QString& lUser, const QString& lPass)
{
    FUserName = lUser;
    FPassword = lPass;
    // The service shares the transport set up in the constructor. A second Connect replaces the
    // service, so no reference from Service() may be kept across it.
    FService = GetPBAProducerService(FRIO);
}

IPBAProducerService& TEnergiDkWs::Service()
{
    if (!FService) throw Exception(QStringLiteral("The Energi Danmark web service is not connected"));
    return *FService;
}

TDateTime TEnergiDkWs::ServiceToLocal(const QDateTime& Utc) const
{
    return ZoneUtcToLocal(QDateTimeToDateTime(Utc.toUTC()), FLocalTZI);
}

TDateTime TEnergiDkWs::ServiceToGrid(const QDateTime& Instant) const
{
    return UtcToGridTime(QDateTimeToDateTime(Instant.toUTC()), FLocalTZI);
}

QDateTime TEnergiDkWs::LocalToService(TDateTime Local) const
{
    return DateTimeToQDateTime(ZoneLocalToUtc(Local, FLocalTZI));
}

QString TEnergiDkWs::MarketRequestType(TEnergiDkMarketType mType)
{
    switch (mType) {
        case edmtSpot:
            return QStringLiteral("NordPoolBidResult");
        case edmtManual:
            return QStringLiteral("ManualReserve");
        case edmtFreq:
            return QStringLiteral("FrequencyReserve");
        case edmtActivatedRegulation:
            return QStringLiteral("ActivatedRegulation");
        case edmtLFCReserve:
            return QStringLiteral("LFCReserve");
    }
    return QString();
}

template <typename F>
void TEnergiDkWs::DayLoop(TDateTime lStartTime, TDateTime lEndTime, bool Availability, F&& Day)
{
    // Plans are there for today and before, and for tomorrow from 13:15 on.
    const TDateTime now = CurrentOrSimulatedTime();
    const TDateTime tomorrow = DateOf(now) + 1;
    // Half a millisecond is taken off because 795 / 1440 of a day has no exact binary form, and a
    // clock at exactly 13:15 could otherwise compare as earlier.
    const bool tomorrowOpen = TimeOf(now) >= (13 * 60 + 15) / double(MinsPerDay) - 0.5 / MSecsPerDay;
    // A failing day ends the read and its error goes on to the caller, so that a refused login or an
    // unreachable service is never taken for a period without data; the days before keep their points.
    // The range is the grid's; the service's days are the local days its instants fall in.
    const TDateTime from = ZoneGridToLocal(lStartTime, FLocalTZI), to = ZoneGridToLocal(lEndTime, FLocalTZI);
    // The end is exclusive: a range up to 2 July 00:00 local asks for 1 July last. Days are read
    // whole, so a range starting at 10:00 also brings that day's points from midnight. The
    // ascending order matters to the plans, whose closing 0 must give way to the next day's first
    // value.
    for (TDateTime day = DateOf(from); to > day; day = day + 1) {
        // On a Monday at 12:00 the last day asked for is Monday, from 13:15 on it is Tuesday.
        // Later days are closed too, so the loop can end here.
        if (Availability && (day > tomorrow || (day == tomorrow && !tomorrowOpen))) break;
        Day(day);
    }
}

void TEnergiDkWs::GetSpotPrice(TDateTime lStartTime, TDateTime lEndTime, bool forecast, TTimeValue& TV)
{
    DayLoop(lStartTime, lEndTime, false, [&](TDateTime d) { GetSpotPriceSingleDay(d, forecast, TV); });
}

void TEnergiDkWs::GetSpotPriceSingleDay(TDateTime day, bool forecast, TTimeValue& TV)
{
    TPBARequestParameters p;
    p.DateInLocaltime = EdkZDay(day);
    const std::optional<TPBAPriceResultUtc> r =
        forecast ? Service().GetSpotPricePrognosisUTC(p) : Service().GetSpotPriceUTC(p);
    if (!r) return;
    TEdkGridPoints points(*this, "PowerPricesUTC");
    TDateTime t = 0;
    // An entry with a time but no price goes in as 0; one without a time is skipped.
    for (const TPBAPowerPriceUTC& e : r->PowerPricesUTC)
        if (points.Place(e.TimeUTC, t)) TV.InsertTimeValue(t, e.Price.value_or(0));
}

void TEnergiDkWs::GetHeatPrognosis(TDateTime lStartTime, TDateTime lEndTime, TTimeValue& TV)
{
    DayLoop(lStartTime, lEndTime, false, [&](TDateTime d) { GetHeatPrognosisSingleDay(d, TV); });
}

void TEnergiDkWs::GetHeatPrognosisSingleDay(TDateTime day, TTimeValue& TV)
{
    const auto r = Service().GetProducerSeries({QStringLiteral("HeatNeedForecast")}, QString(), EdkZDay(day));
    // One series was asked for, so an answer with none or several counts as no data.
    if (!r || r->size() != 1) return;
    TEdkGridPoints points(*this, "SerieData");
    TDateTime t = 0;
    for (const TPBAPowerDataUTC& e : r->front().SerieData)
        if (points.Place(e.TimeUTC, t)) TV.InsertTimeValue(t, e.QuantityMW.value_or(0));
}

void TEnergiDkWs::GetEffectPlanLocal(TDateTime lStartTime, TDateTime lEndTime, TTimeValue& prodTV, TTimeValue& consTV)
{
    DayLoop(lStartTime, lEndTime, true, [&](TDateTime d) { GetEffectPlanLocalSingleDay(d, prodTV, consTV); });
}

void TEnergiDkWs::GetEffectPlanLocalSingleDay(TDateTime day, TTimeValue& prodTV, TTimeValue& consTV)
{
    const auto r = Service().GetProductionPlan(EdkZDay(day));
    if (r) {
        // This form's times are instants too (their offsets applied), whatever the computer's zone.
        TDateTime t = 0;
        TEdkGridPoints prod(*this, "PowerDataProduction"), cons(*this, "PowerDataConsumption");
        for (const TPBAPowerData& e : r->PowerDataProduction)
            if (prod.Place(e.Time, t)) prodTV.InsertTimeValue(t, e.QuantityMW.value_or(0));
        for (const TPBAPowerData& e : r->PowerDataConsumption)
            if (cons.Place(e.Time, t)) consTV.InsertTimeValue(t, e.QuantityMW.value_or(0));
    }
    // The plan ends at the next local midnight.
    const TDateTime end = ZoneLocalToGrid(DateOf(day) + 1, FLocalTZI);
    // Written even when no plan came. With a zone one hour ahead of UTC in winter and two in
    // summer, the midnight after 1 July is 1 July 23:00 on the grid. If the range goes on, the
    // next day's value for that time replaces the 0.
    prodTV.InsertTimeValue(end, 0);
    consTV.InsertTimeValue(end, 0);
}

namespace {

// The kept entries of a plan list and, after the last, a closing 0 five minutes on.
template <typename Keep>
void EdkPlanList(const TEnergiDkWs& Ws, const char* Name, const std::vector<TPBAPowerDataUTC>& List, TTimeValue& TV,
                 Keep&& Kept)
{
    bool any = false;
    TDateTime last = 0;
    TEdkGridPoints points(Ws, Name);
    for (const TPBAPowerDataUTC& e : List) {
        const double q = e.QuantityMW.value_or(0);
        TDateTime t = 0;
        // Place runs before the filter, so a repeated time is refused even where its quantity
        // would be dropped.
        if (!points.Place(e.TimeUTC, t) || !Kept(q)) continue;
        last = t;
        TV.InsertTimeValue(last, q);
        any = true;
    }
    // A last kept entry at 23:55 closes at midnight, where the next day's first value can replace
    // the 0. If nothing was kept, no 0 is written either. The last entry is the last in list
    // order, so the list has to run forward in time.
    if (any) TV.InsertTimeValue(IncSecond(last, 300), 0);
}

}  // namespace

void TEnergiDkWs::GetEffectPlanUTC(TDateTime lStartTime, TDateTime lEndTime, TTimeValue& prodTV, TTimeValue& consTV)
{
    DayLoop(lStartTime, lEndTime, true, [&](TDateTime d) { GetEffectPlanUTCSingleDay(d, prodTV, consTV); });
}

void TEnergiDkWs::GetEffectPlanUTCSingleDay(TDateTime day, TTimeValue& prodTV, TTimeValue& consTV)
{
    TPBARequestParameters p;
    p.DateInLocaltime = EdkZDay(day);
    const auto r = Service().GetProductionPlanUTC(p);
    if (!r) return;
    EdkPlanList(*this, "PowerDataProduction", r->PowerDataProduction, prodTV, [](double q) { return q > 0; });
    // Consumption may be negative; only exact zeros are left out.
    EdkPlanList(*this, "PowerDataConsumption", r->PowerDataConsumption, consTV, [](double q) { return std::abs(q) > 1e-12; });
}

void TEnergiDkWs::GetOperatorPlan(TDateTime lStartTime, TDateTime lEndTime, TTimeValue& prodTV, TTimeValue& consTV)
{
    DayLoop(lStartTime, lEndTime, false, [&](TDateTime d) { GetOperatorPlanSingleDay(d, prodTV, consTV); });
}

void TEnergiDkWs::GetOperatorPlanSingleDay(TDateTime day, TTimeValue& prodTV, TTimeValue& consTV)
{
    TPBAOperatorPlanRequestParameters p;
    p.DateInLocaltime = EdkZDay(day);
    p.OperatorplanType = QStringLiteral("OriginalPlan");
    const auto r = Service().GetOperatorPlanUTC(p);
    if (!r) return;
    EdkPlanList(*this, "PowerDataProduction", r->PowerDataProduction, prodTV, [](double q) { return q > 0; });
    EdkPlanList(*this, "PowerDataConsumption", r->PowerDataConsumption, consTV, [](double q) { return q > 0; });
}

void TEnergiDkWs::GetMarketResult(TDateTime lStartTime, TDateTime lEndTime, TEnergiDkMarketType mType,
                                  TTimeValue& priceTV, TTimeValue& AmountTV, const QString& unitId, bool sold)
{
    DayLoop(lStartTime, lEndTime, false,
            [&](TDateTime d) { GetMarketResultSingleDay(d, mType, priceTV, AmountTV, unitId, sold, true); });
}

void TEnergiDkWs::GetMarketResultSingleDay(TDateTime day, TEnergiDkMarketType mType, TTimeValue& priceTV,
                                           TTimeValue& AmountTV, const QString& unitId, bool sold, bool firstRun)
{
    const QString wanted = sold ? QStringLiteral("Sold") : QStringLiteral("Purchased");
    // The market day goes with an offset, unlike the other calls: the project zone's at the
    // day's local midnight, so that the instant sent is that midnight whatever the computer's zone.
    const TDateTime midnight = DateOf(day);
    // Two hours ahead of UTC, midnight on 1 July is 22:00 UTC on 30 June, and the difference of
    // 2/24 day gives 7200 seconds. Without the rounding, an inexact 7199.9999 would be cut to
    // 7199.
    const int offset = int(std::llround((midnight - ZoneLocalToUtc(midnight, FLocalTZI)) * SecsPerDay));
    const QDateTime dayStart(DateTimeToQDateTime(midnight).date(), QTime(0, 0), QTimeZone(offset));
    const auto r = Service().GetMarketResults(MarketRequestType(mType), {dayStart, false}, unitId);
    if (!r) return;
    for (const TPBAMarketDataResult& entry : *r) {
        // A lone entry is taken whatever its type; the type decides when there are several.
        if (r->size() != 1 && entry.SerieType.value_or(QString()) != wanted) continue;
        TEdkGridPoints points(*this, "MarketData");
        for (const TPBAMarketData& m : entry.MarketData) {
            double amount = m.QuantityMW.value_or(0);
            // Spot sales go in as negative amounts, 12.5 MW sold as -12.5. The other markets keep
            // their sign.
            if (sold && mType == edmtSpot) amount = -amount;
            TDateTime t = 0;
            if (!points.Place(m.TimeUTC ? std::optional<QDateTime>(m.TimeUTC->Value) : std::nullopt, t)) continue;
            // With firstRun false the amount is added to what the series already holds at that
            // time, so that several calls can be summed. The price is replaced either way.
            if (firstRun)
                AmountTV.InsertTimeValue(t, amount);
            else
                AmountTV.InsertTimeValue(t, AmountTV.Value(t) + amount);
            priceTV.InsertTimeValue(t, m.Price.value_or(0));
        }
    }
}

void TEnergiDkWs::GetEffectPlan2(TDateTime lStartTime, TDateTime lEndTime, TTimeValue& AmountTV, const QString& unitId,
                                 bool prodUnit)
{
    DayLoop(lStartTime, lEndTime, true, [&](TDateTime d) { GetEffectPlan2SingleDay(d, AmountTV, unitId, prodUnit); });
}

void TEnergiDkWs::GetEffectPlan2SingleDay(TDateTime day, TTimeValue& AmountTV, const QString& unitId, bool prodUnit)
{
    TTimeValue prices;
    // prodUnit is passed as sold, so a production unit's amounts come out negative. The prices are
    // discarded.
    GetMarketResultSingleDay(day, edmtSpot, prices, AmountTV, unitId, prodUnit, true);
}

void TEnergiDkWs::SendSpotBids(const TEnergiDkBids& bids)
{
    if (bids.empty()) throw Exception(QStringLiteral("No spot bids to send"));
    TPBAMarketDataBid bid;
    bid.SerieType = QStringLiteral("NordpoolHourBids");
    bid.DataSetIdentifier = 0;
    bid.MarketData.emplace();
    for (const TEnergiDkBid& b : bids) {
        TPBAMarketData m;
        m.Price = b.Price;
        m.QuantityMW = b.Effect;
        // Two hours ahead of UTC, a bid for 10:00 goes out as 08:00Z.
        m.TimeUTC = TPBADateTime{LocalToService(b.StartTime), true};
        bid.MarketData->push_back(m);
    }
    // The unit and the date come from the first bid alone, so a list must not mix units or days.
    Service().SendMarketBids({bid}, {DateTimeToQDateTime(bids.front().StartTime), true}, bids.front().UnitId);
}

}  // namespace kx
