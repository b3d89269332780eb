// The client of Volue's REST/JSON plan service (login, spot and forecast prices,
// production plans, a plant's daily plan list) and one plant's plan list of one day in
// the service's JSON form. Times are the project's local times counted from the day's
// midnight. HTTP errors raise; the provider decides what becomes a message.
#pragma once

#include "formula/KVCTimeValue.h"
#include "foundation/QELHttp.h"
#include "foundation/QELTimeZoneRules.h"
#include "foundation/ServiceAnswer.h"
#include "platform/rtl/SysUtils.h"

#include <QtCore/QByteArray>
#include <QtCore/QJsonArray>
#include <QtCore/QString>

#include <memory>
#include <vector>

namespace kx {

struct TVolueBlockBidData {
    TDateTime StartTime = 0;
    TDateTime EndTime = 0;
    double Price = 0;
    double Amount = 0;
};
using TVolueBlockBids = std::vector<TVolueBlockBidData>;

class TVoluePlan {
public:
    explicit TVoluePlan(const TTZI& iLocalTZI) : FLocalTZI(iLocalTZI) {}

    const QJsonArray& Plan() const { return FPlan; }
    void SetPlan(const QJsonArray& Value) { FPlan = Value; }
    const QString& PlantId() const { return FPlantId; }
    void SetPlantId(const QString& Value) { FPlantId = Value; }
    TDateTime Day() const { return FDay; }
    void SetDay(TDateTime Value) { FDay = Value; }

    // A manual plan of 24 hourly price entries, read at each hour plus one second.
    void AddManualBids(const TTimeValue& TVAmount, const TTimeValue& TVPrice, bool up);
    // A production plan of the hours where the amount changes, closed by 0 at minute 1440.
    void AddProdPlan(const TTimeValue& TVAmount);
    // One bid plan per block bid.
    void AddBlockBids(const TVolueBlockBids& blockBids);
    // The plans of one "classOf" into the series (each may be null) and block bids.
    void FillBids(TDateTime day, const QString& lPlanType, TTimeValue* amountUpTV, TTimeValue* priceUpTV,
                  TTimeValue* amountDownTV, TTimeValue* priceDownTV, TVolueBlockBids& blockBids) const;
    QByteArray ToJson() const;

private:
    QJsonObject PlanHead(const char* ClassOf) const;

    TTZI FLocalTZI;
    QJsonArray FPlan;
    QString FPlantId;
    TDateTime FDay = 0;
};

class TVolueWs {
public:
    TVolueWs(const QString& lURL, const TTZI& iLocalTZI, int proxyPort, const QString& proxyServer);
    TVolueWs(const TVolueWs&) = delete;
    TVolueWs& operator=(const TVolueWs&) = delete;

    double EuroToDKK() const { return FEuroToDKK; }
    bool HasToken() const { return !FToken.isEmpty(); }
    TQELHttp& Http() { return *FHTTP; }

    // Logs in once; an empty reply leaves the client without a token.
    void Connect(const QString& lUser, const QString& lPass);
    // Day by day; the first day that fails ends the reading without an error.
    void GetSpotPrice(TDateTime lStartTime, TDateTime lEndTime, const QString& priceArea, bool forecast, TTimeValue& TV);
    void GetSpotPriceSingleDay(const QString& priceArea, TDateTime day, bool forecast, TTimeValue& TV);
    // The days already planned (tomorrow from 13:30 on), at five-minute steps into TV.
    void GetEffectPlan(TDateTime lStartTime, TDateTime lEndTime, const QString& plantId, TTimeValue& TV);
    void GetEffectPlanSingleDay(TDateTime day, const QString& plantId, TTimeValue& TV);
    // A reply that is no JSON list leaves the plan as it was.
    void FetchPlan(TDateTime day, const QString& plantId, TVoluePlan& plan);
    // Deletes the plans of that class at the service (production plans only from the list).
    void RemoveAllFromBidType(const QString& bidType, TVoluePlan& plan);
    // POSTs and then PUTs the whole list.
    void SendBids(const TVoluePlan& plan);

    // The last request failed with "not found": the service has no data of that day yet.
    bool DayNotThere() const;

private:
    QByteArray Request(const QString& Method, const QString& Path, const QByteArray& Body = QByteArray());
    // A GET whose answer must be a whole JSON list ("[]": none) whose every element has the
    // fields of Form; anything else raises.
    QJsonArray ReadList(const QString& Path, const TElementForm& Form);
    // ReadList of a day's plan list: every plan of its class, with the entries it is read by.
    QJsonArray ReadPlans(const QString& Path);

    QString FURL;
    QString FToken;
    std::shared_ptr<TQELHttp> FHTTP;  // shared with a request that runs beside the window
    TTZI FLocalTZI;
    double FEuroToDKK = 7.45;
};

// "yyyymmdd" of a day in a request path.
QString VolueDayText(TDateTime Day);

}  // namespace kx
