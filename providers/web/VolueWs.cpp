/*
 * Reads prices and production plans from the Volue service into time series, and loads, edits and
 * sends a plant's plans for one day. Connect comes first, since its token goes into a header of
 * the HTTP client all later calls share. Prices and production plans are read day by day, with
 * TDayOnGrid placing each hour or minute on the grid and refusing repeats. For bids, FetchPlan
 * loads the day's whole list into a TVoluePlan, RemoveAllFromBidType takes out old plans, the Add
 * methods append new ones, and SendBids sends the list back.
 */
#include "providers/web/VolueWs.h"

#include "formula/KVCUtils.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/RtlMath.h"
#include "platform/rtl/SysUtils.h"
#include "timeseries/ZoneTimes.h"
#include "providers/web/NeasWsHttp.h"
#include "foundation/ServiceAnswer.h"

#include <QtCore/QBuffer>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QUrl>
#include <QtCore/QUuid>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <exception>

namespace kx {

namespace {

// Half a millisecond: times built from hours and read from minutes compare equal.
constexpr double TimeTolerance = 0.5 / 86400000.0;

// A number the service may write as a text ("minute" comes as a text from us).
double NumberOf(const QJsonObject& Object, const char* Name)
{
    // A missing member or a text that is no number gives 0, not an error. The form checks in
    // ReadList and ReadPlans therefore have to come first for data from the service.
    const QJsonValue v = Object.value(QLatin1String(Name));
    return v.isString() ? v.toString().trimmed().toDouble() : v.toDouble();
}

double MinuteOf(const QJsonObject& Entry)
{
    return NumberOf(Entry, "minute");
}

QJsonObject PriceEntry(int Minute, double Amount, double Price)
{
    // The minute is written as a text, which NumberOf accepts when the entry is read back. The
    // standby price is a fixed 0; the bid's own price is the activation price.
    return QJsonObject{{"minute", QString::number(Minute)},
                       {"classOf", "PricePlanEntryDTO"},
                       {"amountPowerOutputMegawatt", Amount},
                       {"activationPrice", QJsonObject{{"amount", Price}, {"currency", "DKK/MW"}}},
                       {"standbyPrice", QJsonObject{{"amount", 0}, {"currency", "DKK/MW"}}}};
}

// The service counts a day's hours and minutes from the day's local midnight (the spring day
// has 23 hours, the autumn day 25), so a time is that midnight's instant moved on: on the grid
// no hour of the day is missing or repeated. Minute 1440 is the day's end, whatever its length.
class TDayOnGrid {
public:
    // The two midnights are converted separately, so their distance is the day's real length of
    // 23, 24 or 25 hours. Whole milliseconds make the comparisons in At exact. One object serves
    // one day's answer, as it remembers the times already used.
    TDayOnGrid(TDateTime Day, const TTZI& Tzi, const QString& What)
        : FStart(DateTimeToMilliseconds(ZoneLocalToGrid(Day, Tzi))),
          FEnd(DateTimeToMilliseconds(ZoneLocalToGrid(Day + 1, Tzi))),
          FWhat(What + QStringLiteral(" of ") + FormatDateTime(QStringLiteral("yyyy-mm-dd"), Day))
    {
    }
    TDateTime End() const { return MillisecondsToDateTime(FEnd); }
    // The time of element Element (from 1) at Minutes after midnight; Unit names the count.
    TDateTime At(double Minutes, qsizetype Element, bool EndAllowed, const char* Unit)
    {
        // On the spring day the end lies 82,800,000 ms after the start, and minute 1440 is taken
        // as that, not as 86,400,000. Without EndAllowed 1440 is an ordinary offset: hour 24 of a
        // price list is the 25th hour, which only the autumn day has.
        const int64_t ms = Minutes == 1440 && EndAllowed ? FEnd - FStart : std::llround(Minutes * 60000.0);
        const double shown = std::strcmp(Unit, "hour") == 0 ? Minutes / 60 : Minutes;
        // Prices may not start at the day's end, while a plan may have its closing entry there. On
        // the spring day price hour 22 passes and hour 23, exactly at the end, raises.
        if (!std::isfinite(Minutes) || ms < 0 || FStart + ms > FEnd || (FStart + ms == FEnd && !EndAllowed))
            throw EConvertError(QStringLiteral("Volue's %1: element %2 (%3 %4) lies outside the day's %5 hours")
                                    .arg(FWhat)
                                    .arg(Element)
                                    .arg(QLatin1String(Unit))
                                    .arg(shown)
                                    .arg((FEnd - FStart) / 3600000));
        // emplace keeps the first element at a time, so a second one is refused and the message
        // can name both. Minutes 60 and "60" are the same time here.
        const auto [at, fresh] = FSeen.emplace(ms, Element);
        if (!fresh)
            throw EConvertError(QStringLiteral("Volue's %1: element %2 repeats %3 %4 of element %5")
                                    .arg(FWhat)
                                    .arg(Element)
                                    .arg(QLatin1String(Unit))
                                    .arg(shown)
                                    .arg(at->second));
        return MillisecondsToDateTime(FStart + ms);
    }

private:
    int64_t FStart, FEnd;
    QString FWhat;
    // From milliseconds after the day's start to the number of the element that used them first.
    std::map<int64_t, qsizetype> FSeen;
};

}  // namespace

QString VolueDayText(TDateTime Day)
{
    // 1 March 2024 gives 20240301, the form of a day in the service's paths.
    return FormatDateTime(QStringLiteral("yyyymmdd"), Day);
}

// ---- the plan list ----------------------------------------------------------------------------

QJsonObject TVoluePlan::PlanHead(const char* ClassOf) const
{
    // The members that all three kinds of plan share; the Add methods append their own. The day is
    // sent as the number of the date value, not as a text.
    return QJsonObject{{"classOf", QLatin1String(ClassOf)},
                       {"plantName", FPlantId},
                       {"day", QJsonObject{{"date", double(FDay)}}},
                       {"approvedTime", QJsonValue::Null},
                       {"replacedWith", QJsonValue::Null},
                       {"status", 1}};
}

void TVoluePlan::AddManualBids(const TTimeValue& TVAmount, const TTimeValue& TVPrice, bool up)
{
    QJsonObject plan = PlanHead("ManualPlanDTO");
    plan.insert("bidId", QUuid::createUuid().toString(QUuid::WithoutBraces));
    plan.insert("nameKey", "manual-plan-down");
    plan.insert("up", up);
    QJsonArray entries;
    // Always 24 entries, one per hour. The series are read one second into the hour, so a step
    // exactly on the hour already counts: the entry for 13:00 has minute 780 and the value at
    // 13:00:01.
    for (int h = 0; h < 24; ++h) {
        const TDateTime t = FDay + h / 24.0 + OneSecond;
        entries.append(PriceEntry(h * 60, TVAmount.Value(t), TVPrice.Value(t)));
    }
    plan.insert("entries", entries);
    FPlan.append(plan);
}

void TVoluePlan::AddProdPlan(const TTimeValue& TVAmount)
{
    QJsonObject plan = PlanHead("ProductionPlanDTO");
    QJsonArray entries;
    double written = 0;
    // Writes changes only, plus the first and the last minute. Hourly values 5, 5, 7 and then 7 to
    // the end give entries at minute 0 (5), 120 (7) and 1440 (0). The closing 0 is fixed, so the
    // plan does not reach into the next day.
    for (int i = 0; i <= 24; ++i) {
        const double v = i == 24 ? 0.0 : TVAmount.Value(FDay + i / 24.0 + OneSecond);
        // The comparison is with the value last written, not with the hour before, so small steps
        // that SameValue lets pass cannot add up unnoticed.
        if (i == 0 || i == 24 || !SameValue(v, written)) {
            entries.append(QJsonObject{{"minute", QString::number(i * 60)},
                                       {"classOf", "PlanEntryDTO"},
                                       {"amountPowerOutputMegawatt", v}});
            written = v;
        }
    }
    plan.insert("entries", entries);
    FPlan.append(plan);
}

void TVoluePlan::AddBlockBids(const TVolueBlockBids& blockBids)
{
    // Each block becomes a plan with an id of its own, because RemoveAllFromBidType deletes plans
    // at the service by that id.
    for (const TVolueBlockBidData& b : blockBids) {
        QJsonObject plan = PlanHead("BidPlanDTO");
        plan.insert("bidId", QUuid::createUuid().toString(QUuid::WithoutBraces));
        plan.insert("nameKey", "bid-plan");
        plan.insert("startHour", 0);
        plan.insert("endHour", 0);
        plan.insert("production", 0);
        plan.insert("price", 0);
        QJsonArray entries;
        for (int h = 0; h < 24; ++h) {
            const TDateTime t = FDay + h / 24.0;
            // The end is exclusive: a block from 08:00 to 12:00 fills hours 8 to 11, as 12:00 lies
            // after 11:59:59. The tolerance keeps hour 8 inside when 8/24 and the block's start
            // differ in the last bits.
            const bool inside = t >= b.StartTime - TimeTolerance && t <= b.EndTime - OneSecond + TimeTolerance;
            // Amount and price are rounded to four decimals, 12.34567 to 12.3457. Hours outside
            // the block are written as 0, which is how FillBids finds its ends.
            entries.append(PriceEntry(h * 60, inside ? RoundTo(b.Amount, -4) : 0.0, inside ? RoundTo(b.Price, -4) : 0.0));
        }
        plan.insert("entries", entries);
        FPlan.append(plan);
    }
}

void TVoluePlan::FillBids(TDateTime day, const QString& lPlanType, TTimeValue* amountUpTV, TTimeValue* priceUpTV,
                          TTimeValue* amountDownTV, TTimeValue* priceDownTV, TVolueBlockBids& blockBids) const
{
    // Only the block list is emptied; the series keep what they held and get points added. Any of
    // the series may be null.
    blockBids.clear();
    bool open = false;
    std::set<long long> zeroed;
    for (const QJsonValue& pv : FPlan) {
        const QJsonObject plan = pv.toObject();
        if (plan.value(QStringLiteral("classOf")).toString() != lPlanType) continue;
        if (lPlanType == QLatin1String("BidPlanDTO")) {
            // A block still open when its plan ended runs to the next midnight.
            if (open) blockBids.back().EndTime = day + 1;
            // One record per bid plan, added before its entries are looked at, so a plan with
            // nothing but zeros still leaves a record.
            blockBids.push_back({});
            open = false;
        }
        const bool up = plan.value(QStringLiteral("up")).toBool();
        for (const QJsonValue& ev : plan.value(QStringLiteral("entries")).toArray()) {
            const QJsonObject e = ev.toObject();
            // Counts minutes on the wall clock from the day given: minute 780 is 13:00. No zone is
            // involved, unlike in TDayOnGrid.
            const TDateTime t = day + MinuteOf(e) * 60 * OneSecond;
            const double v = e.value(QStringLiteral("amountPowerOutputMegawatt")).toDouble();
            const double p = e.value(QStringLiteral("activationPrice")).toObject().value(QStringLiteral("amount")).toDouble();
            if (lPlanType == QLatin1String("ProductionPlanDTO")) {
                if (amountUpTV) amountUpTV->InsertTimeValue(t, v);
            } else if (lPlanType == QLatin1String("BidPlanDTO")) {
                // The first amount that is not 0 opens the block and gives its price and quantity;
                // the next 0 ends it. Amounts 0, 10, 10, 0 at hours 7 to 10 give a block of 10
                // from 08:00 to 10:00.
                if (!open && !SameValue(v, 0)) {
                    blockBids.back().StartTime = t;
                    blockBids.back().Price = p;
                    blockBids.back().Amount = v;
                    open = true;
                } else if (open && SameValue(v, 0)) {
                    blockBids.back().EndTime = t;
                    open = false;
                }
            } else if (lPlanType == QLatin1String("ManualPlanDTO")) {
                // The other direction is 0 where only one plan speaks; the up and the down
                // plan of an hour must not zero each other.
                if (zeroed.insert(std::llround(t * MSecsPerDay)).second)
                    for (TTimeValue* tv : {amountUpTV, priceUpTV, amountDownTV, priceDownTV})
                        if (tv) tv->InsertTimeValue(t, 0);
                TTimeValue* a = up ? amountUpTV : amountDownTV;
                TTimeValue* pr = up ? priceUpTV : priceDownTV;
                if (a) a->InsertTimeValue(t, v);
                if (pr) pr->InsertTimeValue(t, p);
            }
        }
    }
    // The loop closes an open block only on meeting the next bid plan, so the last one is closed
    // here.
    if (open) blockBids.back().EndTime = day + 1;
}

QByteArray TVoluePlan::ToJson() const
{
    // "classOf" names the type and comes first, the members then in the service's order.
    static const QStringList order{"minute", "classOf", "bidId", "nameKey", "plantName", "day", "date",
                                   "approvedTime", "replacedWith", "status", "startHour", "endHour", "production",
                                   "price", "up", "amountPowerOutputMegawatt", "activationPrice", "standbyPrice",
                                   "amount", "currency", "entries"};
    // Plans fetched and never changed go through the same writer; members it does not list are
    // kept and follow in name order.
    return OrderedJson(FPlan, order);
}

// ---- the client -------------------------------------------------------------------------------

TVolueWs::TVolueWs(const QString& lURL, const TTZI& iLocalTZI, int proxyPort, const QString& proxyServer)
    : FURL(lURL), FHTTP(std::make_shared<TQELHttp>()), FLocalTZI(iLocalTZI)
{
    SetUpWebServiceHttp(*FHTTP, proxyPort, proxyServer);
    // The login takes JSON and answers with plain text, hence this pair of headers; Connect
    // changes Accept once the token is there.
    FHTTP->Request()->SetContentType(QStringLiteral("application/json"));
    FHTTP->Request()->SetAccept(QStringLiteral("text/plain"));
    FHTTP->Request()->CustomHeaders()->SetValue(QStringLiteral("Cache-Control"), QStringLiteral("no-cache"));
}

QByteArray TVolueWs::Request(const QString& Method, const QString& Path, const QByteArray& Body)
{
    FHTTP->ForgetResponse();
    const QString url = FURL + Path;
    // Everything the request needs is captured by value, since it may still run after an aborted
    // wait has returned. Any method other than GET, DELETE and PUT is sent as POST.
    return RunBesideTheWindow(FHTTP, url, [Method, url, Body](TQELHttp& Http, QIODevice& Answer) {
        if (Method == QLatin1String("GET")) {
            Http.Get(url, Answer);
        } else if (Method == QLatin1String("DELETE")) {
            Http.Delete(url, Answer);
        } else {
            // The captured body is constant and QBuffer needs a changeable array, so the request
            // reads from a copy.
            QByteArray body = Body;
            QBuffer request(&body);
            request.open(QIODevice::ReadOnly);
            if (Method == QLatin1String("PUT"))
                Http.Put(url, request, Answer);
            else
                Http.Post(url, request, Answer);
        }
    });
}

QJsonArray TVolueWs::ReadList(const QString& Path, const TElementForm& Form)
{
    const QByteArray reply = Request(QStringLiteral("GET"), Path);
    // AnswerOf takes the response from the shared client, so no other request may come between the
    // call and this line.
    return AnswerList(AnswerOf(*FHTTP, FURL + Path, reply), Form);
}

QJsonArray TVolueWs::ReadPlans(const QString& Path)
{
    const QByteArray reply = Request(QStringLiteral("GET"), Path);
    const TServiceAnswer answer = AnswerOf(*FHTTP, FURL + Path, reply);
    // Every plan names its class; the plans this client reads and sends back hold their
    // entries, each with its minute and amount (and a price in a bid or a manual plan).
    const QJsonArray plans = AnswerList(answer, {{"classOf", TFieldKind::Text}});
    // The elements are counted from 1 in the messages.
    for (qsizetype i = 0; i < plans.size(); ++i) {
        const QJsonObject plan = plans.at(i).toObject();
        const QString kind = plan.value(QStringLiteral("classOf")).toString();
        const bool priced = kind == QLatin1String("BidPlanDTO") || kind == QLatin1String("ManualPlanDTO");
        // Plans of other classes are not checked further but stay in the list, so SendBids returns
        // them to the service with the rest.
        if (!priced && kind != QLatin1String("ProductionPlanDTO")) continue;
        const QString element = QStringLiteral("element %1 of the list").arg(i + 1);
        CheckElementForm(answer, plan, {{"entries", TFieldKind::List}}, element);
        TElementForm entry{{"minute", TFieldKind::Numeric}, {"amountPowerOutputMegawatt", TFieldKind::Numeric}};
        // Only bid and manual plans have prices; asking for one in a production plan would refuse
        // a good answer.
        if (priced) entry.push_back({"activationPrice/amount", TFieldKind::Numeric});
        CheckListForm(answer, plan.value(QStringLiteral("entries")).toArray(), entry,
                      QStringLiteral("the entries of ") + element);
    }
    return plans;
}

void TVolueWs::Connect(const QString& lUser, const QString& lPass)
{
    // A token once held is kept for the object's life; there is no new login.
    if (!FToken.isEmpty()) return;
    const QByteArray reply = Request(
        QStringLiteral("POST"), QStringLiteral("login"),
        QJsonDocument(QJsonObject{{"userId", lUser}, {"password", lPass}}).toJson(QJsonDocument::Compact));
    // The whole body is the token; a line end after it would break every header.
    FToken = QString::fromUtf8(reply).trimmed();
    // An empty reply is not an error here, but the headers stay as the login needs them, so
    // Connect can be called again.
    if (FToken.isEmpty()) return;
    // The token is the whole header value, without a scheme word before it.
    FHTTP->Request()->CustomHeaders()->SetValue(QStringLiteral("Authorization"), FToken);
    FHTTP->Request()->SetContentType(QStringLiteral("application/json"));
    FHTTP->Request()->SetAccept(QStringLiteral("application/json"));
}

void TVolueWs::GetSpotPriceSingleDay(const QString& priceArea, TDateTime day, bool forecast, TTimeValue& TV)
{
    const QJsonArray list = ReadList(QStringLiteral("api/prices/") + (forecast ? "forecast/" : "spot/") + priceArea +
                                         QLatin1Char('/') + VolueDayText(day),
                                     {{"hour", TFieldKind::Numeric}, {"priceAmount", TFieldKind::Numeric}});
    // The whole day first: a time that cannot stand leaves the series as it was.
    TDayOnGrid onGrid(day, FLocalTZI, QStringLiteral("prices"));
    // Points are gathered first because At may raise on any element; the series is filled only
    // after the last one has passed.
    std::vector<std::pair<TDateTime, double>> points;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QJsonObject o = list.at(i).toObject();
        // The fraction of an hour is cut off, so 7.9 counts as hour 7. A time equal to the day's
        // end is refused, since a price starts its hour.
        points.emplace_back(onGrid.At(std::trunc(NumberOf(o, "hour")) * 60, i + 1, false, "hour"),
                            NumberOf(o, "priceAmount"));
    }
    for (const auto& [t, v] : points) TV.InsertTimeValue(t, v);
}

bool TVolueWs::DayNotThere() const
{
    // Looks at the last response of the shared client, so it must be asked right after the failed
    // request.
    return FHTTP->ResponseCode() == 404;
}

void TVolueWs::GetSpotPrice(TDateTime lStartTime, TDateTime lEndTime, const QString& priceArea, bool forecast,
                            TTimeValue& TV)
{
    // The service's days are the project's local days: those holding the period's instants.
    const TDateTime localEnd = ZoneGridToLocal(lEndTime, FLocalTZI);
    // An end at local midnight does not touch the new day: a period from the 3rd 00:00 to the 5th
    // 00:00 reads the 3rd and the 4th.
    for (TDateTime d = DateOf(ZoneGridToLocal(lStartTime, FLocalTZI)); d < localEnd; d += 1) {
        try {
            GetSpotPriceSingleDay(priceArea, d, forecast, TV);
        } catch (const QELHttpException&) {
            // The service answers "not found" for the days not yet priced: they end the range.
            // Any other failure (no connection, a refusal, a server error, a cut answer) is the
            // caller's, so it is never taken for a range without prices.
            if (DayNotThere()) break;
            // Days read before the failure are already in the series, and the cut to the period
            // below is not reached.
            throw;
        }
    }
    // Whole days were read, so a period starting or ending within a day has points outside it
    // until this cut.
    KeepPeriodOnly(TV, lStartTime, lEndTime);
}

void TVolueWs::GetEffectPlanSingleDay(TDateTime day, const QString& plantId, TTimeValue& TV)
{
    const QJsonArray list = ReadPlans(QStringLiteral("api/plants/") + plantId + QStringLiteral("/plans/") + VolueDayText(day));
    // One object covers all production plans of the day, so two plans with an entry at the same
    // minute raise instead of overwriting each other.
    TDayOnGrid onGrid(day, FLocalTZI, QStringLiteral("production plan"));
    std::vector<std::pair<TDateTime, double>> points;
    for (const QJsonValue& pv : list) {
        const QJsonObject plan = pv.toObject();
        // Bid and manual plans come in the same list and are passed over.
        if (plan.value(QStringLiteral("nameKey")).toString() != QLatin1String("production-plan")) continue;
        const QJsonArray entries = plan.value(QStringLiteral("entries")).toArray();
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const QJsonObject e = entries.at(i).toObject();
            points.emplace_back(onGrid.At(MinuteOf(e), i + 1, true, "minute"), NumberOf(e, "amountPowerOutputMegawatt"));
        }
    }
    for (const auto& [t, v] : points) TV.InsertTimeValue(t, v);
    // The closing 0 comes after the day's points and also when the day has no production plan.
    // GetEffectPlan reads in day order, so a next day's entry at minute 0 is inserted after it.
    TV.InsertTimeValue(onGrid.End(), 0);
}

void TVolueWs::GetEffectPlan(TDateTime lStartTime, TDateTime lEndTime, const QString& plantId, TTimeValue& TV)
{
    const TDateTime now = CurrentOrSimulatedTime();
    const TDateTime tomorrow = DateOf(now) + 1;
    // The days are collected apart from the caller's series, so a failure on the third day leaves
    // TV without the first two.
    TTimeValue read;
    // The plans are of the project's local days: those holding the period's instants.
    const TDateTime localEnd = ZoneGridToLocal(lEndTime, FLocalTZI);
    TDateTime d = DateOf(ZoneGridToLocal(lStartTime, FLocalTZI));
    for (; d < localEnd; d += 1) {
        // Days after tomorrow are never asked for. The tolerance keeps tomorrow itself in when the
        // two dates differ by a rounding error.
        if (d > tomorrow + TimeTolerance) break;
        // Tomorrow's plan is read only from 13:30 on: at 13:29 the loop stops here with d on
        // tomorrow, which then marks the plan's end below.
        if (SameDate(d, tomorrow) && now - DateOf(now) < 13.5 / 24.0) break;
        try {
            GetEffectPlanSingleDay(d, plantId, read);
        } catch (const QELHttpException&) {
            // Leaving with break keeps d on the missing day, and the end of the plan is taken from
            // it.
            if (DayNotThere()) break;  // not planned yet
            throw;
        }
    }
    // The plan ends at the first day not read, or at the period's end: nothing lies after it.
    const TDateTime planEnd = ZoneLocalToGrid(d, FLocalTZI);
    // At 10:00 on the 3rd, with a period up to the 5th 00:00, d stops at the 4th: the plan is
    // taken up to the 4th 00:00 and a 0 is set there. If every day was read, the period's end is
    // the limit and no 0 is added.
    const bool endsInside = DateTimeToMilliseconds(planEnd) < DateTimeToMilliseconds(lEndTime);
    read.ResampleInto(TV, lStartTime, endsInside ? planEnd : lEndTime, 5);
    if (endsInside) TV.InsertTimeValue(planEnd, 0);
}

void TVolueWs::FetchPlan(TDateTime day, const QString& plantId, TVoluePlan& plan)
{
    // A reply that is no whole list raises: a plan sent on it would lose the day's bids.
    plan.SetPlan(ReadPlans(QStringLiteral("api/plants/") + plantId + QStringLiteral("/plans/") + VolueDayText(day)));
    // Plant and day are set only after the list has arrived, so a failed fetch leaves the old plan
    // whole. DELETE and SendBids build their paths from these two.
    plan.SetPlantId(plantId);
    plan.SetDay(day);
}

void TVolueWs::RemoveAllFromBidType(const QString& bidType, TVoluePlan& plan)
{
    QJsonArray list = plan.Plan();
    // Runs from the end, as removing an element shifts those behind it.
    for (qsizetype i = list.size() - 1; i >= 0; --i) {
        const QJsonObject o = list.at(i).toObject();
        if (o.value(QStringLiteral("classOf")).toString() != bidType) continue;
        // Bids are deleted at the service one by one; a production plan has no bid id and only
        // leaves the list. The id is percent-encoded because it becomes part of the path.
        if (bidType != QLatin1String("ProductionPlanDTO"))
            Request(QStringLiteral("DELETE"), QStringLiteral("api/plants/") + plan.PlantId() + QStringLiteral("/bidplans/")
                                                  + VolueDayText(plan.Day()) + QLatin1Char('/')
                                                  + QString::fromLatin1(QUrl::toPercentEncoding(o.value(QStringLiteral("bidId")).toString())));
        list.removeAt(i);
        // Stored after each removal, not once at the end: if a later DELETE raises, the plan
        // already lacks the bids that the service has deleted.
        plan.SetPlan(list);
    }
}

void TVolueWs::SendBids(const TVoluePlan& plan)
{
    const QString path = QStringLiteral("api/plants/") + plan.PlantId() + QStringLiteral("/plans/") + VolueDayText(plan.Day());
    // The same body goes out twice, first by POST and then by PUT. A failure of the first raises,
    // and the second is not sent.
    const QByteArray body = plan.ToJson();
    // A good status takes the plan, unless a page stands in the service's answer.
    for (const char* method : {"POST", "PUT"})
        CheckSendingType(AnswerOf(*FHTTP, FURL + path, Request(QLatin1String(method), path, body)));
}

}  // namespace kx
