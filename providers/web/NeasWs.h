// The client of the trading party NEAS's REST/JSON web service (login, market data,
// price steps, effect plans, site forecasts, a unit's bids) and the editable list of asset
// bids in the service's JSON form. Times on the wire are UTC, times inside local times of
// the project's time zone. Every failure raises; the calling provider decides what
// becomes a message.
#pragma once

#include "formula/KVCTimeValue.h"
#include "foundation/QELHttp.h"
#include "foundation/QELTimeZoneRules.h"
#include "platform/rtl/SysUtils.h"
#include "foundation/ServiceAnswer.h"

#include <QtCore/QByteArray>
#include <QtCore/QJsonArray>
#include <QtCore/QString>

#include <memory>
#include <vector>

namespace kx {

// A local time as the service's UTC text, "2024-03-01T23:00:00.000Z": the daylight-saving
// test is made on the local value.
QString NeasLocalToUtcText(TDateTime Local, const TTZI& Tzi);
// An ISO 8601 text (an offset in it applied, none meaning UTC) as a local time: the
// daylight-saving test is made on the UTC value.
TDateTime NeasUtcTextToLocal(const QString& Text, const TTZI& Tzi);
// The same on the calculation grid (the zone's standard time), where the market data,
// forecasts and production plans go; and a grid time as the service's UTC text.
TDateTime NeasUtcTextToGrid(const QString& Text, const TTZI& Tzi);
QString NeasGridToUtcText(TDateTime Grid, const TTZI& Tzi);

struct TNeasBlockBidData {
    TDateTime StartTime = 0;
    TDateTime EndTime = 0;
    double Price = 0;
    double Amount = 0;  // negative for a downward bid
};
using TNeasBlockBids = std::vector<TNeasBlockBidData>;

class TNeasBidList {
public:
    explicit TNeasBidList(const TTZI& iLocalTZI) : FLocalTZI(iLocalTZI) {}

    const QJsonArray& AssetBidsList() const { return FAssetBidsList; }
    void SetAssetBidsList(const QJsonArray& Value) { FAssetBidsList = Value; }

    // lAmount is the bid's quantity (not negative); the direction comes separately.
    void AddBid(const QString& lUnitId, double lAmount, TDateTime lFromDt, TDateTime lToDt, const QString& lBidType,
                const QString& lMarketDir, double lPrice);
    // The same for a period given in UTC, as the hours of a clock-change day need (the
    // repeated autumn hour has no local time of its own).
    void AddBidUtc(const QString& lUnitId, double lAmount, TDateTime lFromUtc, TDateTime lToUtc,
                   const QString& lBidType, const QString& lMarketDir, double lPrice);
    void RemoveAllFromBidType(const QString& bidType);
    // The bids of the type and unit into the series (each may be null) and block records;
    // without a down series a downward bid goes negative into the up series.
    void FillBids(const QString& lUnitId, const QString& lBidType, TTimeValue* amountUpTV, TTimeValue* priceUpTV,
                  TTimeValue* amountDownTV, TTimeValue* priceDownTV, TNeasBlockBids& blockBids) const;
    // {"AssetBids": [...]}
    QByteArray ToJson() const;

private:
    TTZI FLocalTZI;
    QJsonArray FAssetBidsList;
};

class TNEASWs {
public:
    // The proxy is used only when proxyServer is not empty.
    TNEASWs(const QString& lURL, const TTZI& iLocalTZI, int proxyPort, const QString& proxyServer);
    TNEASWs(const TNEASWs&) = delete;
    TNEASWs& operator=(const TNEASWs&) = delete;

    double EuroToDKK() const { return FEuroToDKK; }
    void SetEuroToDKK(double Value) { FEuroToDKK = Value; }
    bool HasToken() const { return !FToken.isEmpty(); }
    TQELHttp& Http() { return *FHTTP; }

    // Logs in unless a token is held; an empty answer leaves the client without one.
    void Connect(const QString& lUser, const QString& lPass);
    void FetchHourlyPriceSteps(const QString& area, const QString& currency, std::vector<double>& prices);
    void FetchMarketData(TDateTime lStartTime, TDateTime lEndTime, const QString& marketStr, TTimeValue& TV,
                         TDateTime& pronosisTime);
    void FetchForecast(TDateTime lStartTime, TDateTime lEndTime, const QString& siteId, const QString& modelType,
                       const QString& valueStr, TTimeValue& TV, TDateTime& pronosisTime);
    void FetchHeatOffTakeProg(TDateTime lStartTime, TDateTime lEndTime, const QString& siteId, TTimeValue& TV,
                              TDateTime& pronosisTime);
    void FetchTempProg(TDateTime lStartTime, TDateTime lEndTime, const QString& siteId, TTimeValue& TV,
                       TDateTime& pronosisTime);
    void FetchWindProg(TDateTime lStartTime, TDateTime lEndTime, const QString& siteId, TTimeValue& TV,
                       TDateTime& pronosisTime);
    void FetchSolarProg(TDateTime lStartTime, TDateTime lEndTime, const QString& siteId, TTimeValue& TV,
                        TDateTime& pronosisTime);
    void FetchProdSched(TDateTime lStartTime, TDateTime lEndTime, const QString& unitId, TTimeValue& TV);
    void FetchBids(TDateTime lStartTime, TDateTime lEndTime, const QString& unitId, TNeasBidList& bids);
    void SendBids(TDateTime lStartTime, TDateTime lEndTime, const QString& unitId, const TNeasBidList& bids);

    // The readers of the answers: each is a JSON list ("[]": none), taken only through the
    // service answer's checks (a page, a cut list or an object raises naming what came). The
    // text forms read a body alone, as if it came without a content type. Market data,
    // forecasts and plans are points on the grid.
    void ParseMarketData(const TServiceAnswer& Answer, TTimeValue& TV, TDateTime& pronosisTime) const;
    void ParseForecast(const TServiceAnswer& Answer, const QString& valueStr, TTimeValue& TV,
                       TDateTime& pronosisTime) const;
    // Plans: points of tomorrow (the wall clock's days) only from 13:00 of now on, none after
    // tomorrow.
    void ParseEffectPlan(const TServiceAnswer& Answer, TTimeValue& TV, TDateTime Now) const;
    void ParseMarketData(const QString& Answer, TTimeValue& TV, TDateTime& pronosisTime) const;
    void ParseForecast(const QString& Answer, const QString& valueStr, TTimeValue& TV, TDateTime& pronosisTime) const;
    void ParseEffectPlan(const QString& Answer, TTimeValue& TV, TDateTime Now) const;

private:
    TServiceAnswer Get(const QString& Path);
    QString Utc(TDateTime Local) const { return NeasLocalToUtcText(Local, FLocalTZI); }
    // The periods of market data, forecasts and plans are grid times.
    QString GridUtc(TDateTime Grid) const { return NeasGridToUtcText(Grid, FLocalTZI); }

    QString FURL;
    QString FToken;
    std::shared_ptr<TQELHttp> FHTTP;  // shared with a request that runs beside the window
    TTZI FLocalTZI;
    double FEuroToDKK = 7.45;
};

}  // namespace kx
