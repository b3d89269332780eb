// The client of the DC trading party's REST web service (interface version 4, JSON
// bodies): login and token, the assets, price-limitation steps, spot, spot-forecast and
// gas prices, the units' production plans, and the unit plans that carry the day-ahead
// and manual-reserve bids. One client serves one provider operation: it logs in once
// and is freed at the operation's end.
#pragma once

#include "foundation/QELTimeZoneRules.h"
#include "foundation/ServiceAnswer.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/SysUtils.h"

#include <QtCore/QJsonArray>
#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class QJsonValue;

namespace kx {

class TQELHttp;
class TTimeValue;

// What the service or the connection to it refused.
class EDcWsError : public Exception {
public:
    using Exception::Exception;
};

// A read answered "not found".
class EDcWsNoData : public EDcWsError {
public:
    using EDcWsError::EDcWsError;
};

struct TDcUnit {
    QString Name;
    QString Id;
};

struct TDcPlant {
    QString Name;
    QString Id;
    std::vector<TDcUnit> Units;
};
using TDcPlants = std::vector<TDcPlant>;

struct TDcPriceStep {
    double Price = 0;  // DKK
    int32_t Index = 0;
};
using TDcPriceSteps = std::vector<TDcPriceStep>;

// One bid of one unit; times are local.
struct TDcBid {
    TDateTime StartTime = 0;
    TDateTime EndTime = 0;
    double Effect = 0;  // MW; a day-ahead bid's sign is its direction (negative: down)
    QString UnitId;     // the unit plan it goes to
    double Price = 0;   // DKK; block and reserve bids
    int32_t PriceIndex = 0;
    int32_t Direction = 0;  // reserve bids: 0 down, 1 up
};
using TDcBids = std::vector<TDcBid>;

enum class TDcBidStatus { Rejected, Accepted, Lost, Won, Sent, Activated };

struct TDcBidResult {
    TDcBidStatus Status = TDcBidStatus::Accepted;
    TDateTime StartTime = 0;
    TDateTime EndTime = 0;
    double Effect = 0;  // negative for down
    QString UnitId;
    double Price = 0;  // DKK
};
using TDcBidResults = std::vector<TDcBidResult>;

class TDcWs {
public:
    // proxyServer empty: no proxy; else every request goes through proxyServer:proxyPort.
    TDcWs(const QString& lURL, const TTZI& iLocalTZI, int32_t proxyPort, const QString& proxyServer);
    ~TDcWs();
    TDcWs(const TDcWs&) = delete;
    TDcWs& operator=(const TDcWs&) = delete;

    // Certificate authorities to trust instead of the system's store (empty: the store).
    void SetCAFile(const QString& FileName);

    // Logs in once. An empty reply leaves the client without token and raises nothing;
    // a reply that is not JSON, or one without a token, raises "Login error" (with the
    // service's own description when it gave one). The password reaches no message.
    void Connect(const QString& lUser, const QString& lPass);
    bool HasToken() const { return !FToken.isEmpty(); }

    // ---- market data ------------------------------------------------------------------
    void FetchPlants(TDcPlants& plants);
    // Sorted by DKK price.
    void GetHourlimitationPriceSteps(const QString& priceArea, TDcPriceSteps& priceSteps);
    // Market data and plans are points on the calculation grid; a range's start and end are
    // grid times, and its days the local days of their instants.
    // Every day from the whole day of the start while before the end; a day that fails
    // ends the range, keeping what was read.
    void GetSpotPrice(TDateTime lStartTime, TDateTime lEndTime, const QString& priceArea, bool forecast, TTimeValue& TV);
    void GetSpotPriceSingleDay(const QString& priceArea, TDateTime day, bool forecast, TTimeValue& TV);
    void GetGasPrice(TDateTime lStartTime, TDateTime lEndTime, bool cheapest, TTimeValue& TV);
    void GetGasPriceSingleDay(TDateTime day, bool cheapest, TTimeValue& TV);
    // Up to today before 13:15 and up to tomorrow from then on, never further; errors
    // pass on.
    void GetEffectPlan(TDateTime lStartTime, TDateTime lEndTime, const QString& plantId, const QString& unitId,
                       bool newApi, TTimeValue& TV);
    // Ends with (next local midnight, 0).
    void GetEffectPlanSingleDay(TDateTime day, const QString& plantId, const QString& unitId, bool newApi,
                                TTimeValue& TV);

    // ---- bids -------------------------------------------------------------------------------
    // One PUT per unit of the plan of the day of the first spot bid; bids of effect 0 stay
    // out. No spot bid at all is an error.
    void SendDayAheadBidPlan(const TDcBids& ASpotBids, const TDcBids& AHourLimBids, const TDcBids& ABlockBids);
    // Per unit: the active mFRR energy bids of the day deleted, then the reserve plan POSTed.
    void SendReserveBids(TDateTime day, const TDcBids& bids, const QString& market, const QString& plantId);
    void GetBidResultSingleDay(TDateTime day, const QString& plantId, const QString& unitId, const QString& market,
                               TDcBidResults& results);
    void GetBidResults(TDateTime lStartTime, TDateTime lEndTime, const QString& plantId, const QString& unitId,
                       const QString& market, TDcBidResults& results);
    // plantId is the unit id that names the unit plan.
    void DeleteBidsSingleDay(TDateTime day, const QString& plantId, const QString& market);
    void DeleteBids(TDateTime lStartTime, TDateTime lEndTime, const QString& plantId, const QString& market);

    double EuroToDKK() const { return FEuroToDKK; }
    void SetEuroToDKK(double Value) { FEuroToDKK = Value; }
    // An optional log of send failures (not owned).
    QStringList* LogStrings() const { return FLogStrings; }
    void SetLogStrings(QStringList* Value) { FLogStrings = Value; }
    const QMap<QString, QString>& OldMarketTypeMapper() const { return FOldMarketTypeMapper; }

    // ---- the time forms of the wire --------------------------------------------------------
    // An ISO 8601 text at its UTC instant (a text without offset is UTC); false when it is none.
    static bool ServiceToUtc(const QString& Iso, TDateTime& Utc);
    // The same as local time (the bids' and plans' clock); false when it is none.
    bool ServiceToLocal(const QString& Iso, TDateTime& Local) const;
    // The same on the calculation grid (the zone's standard time), where the market data
    // and production plans go; false when it is none.
    bool ServiceToGrid(const QString& Iso, TDateTime& Grid) const;
    const TTZI& LocalTZI() const { return FLocalTZI; }
    // A local time as UTC "yyyy-mm-ddThh:nn:ss.zzzZ".
    QString LocalToService(TDateTime Local) const;
    // The local calendar day "yyyy-mm-dd".
    static QString DayText(TDateTime Day);

private:
    // The reply body of any status; connection failures raise.
    QByteArray Request(const QByteArray& Method, const QString& Path, const QByteArray& Body = QByteArray());
    // A GET of market data or plans: a status outside 2xx raises with the service's words,
    // "not found" as EDcWsNoData (the service has nothing of that day yet).
    QByteArray ReadRequest(const QString& Path);
    // ReadRequest whose answer must be a whole JSON list ("[]": none) whose every element has
    // the fields of Form; anything else raises. Answer (when given) takes the answer, so that
    // a field that does not read (a time) refuses it too.
    QJsonArray ReadList(const QString& Path, const TElementForm& Form, TServiceAnswer* Answer = nullptr);
    // The time of Element's "periodStart" on the grid; a text that is no time refuses Answer.
    TDateTime PeriodStartOnGrid(const TServiceAnswer& Answer, const QJsonObject& Element, qsizetype Index,
                                const QString& Where) const;
    void SendUnitPlan(const QByteArray& Method, const QString& Path, const QByteArray& Text);
    QString UnitPlanPath(const QString& UnitId, TDateTime Day) const;

    QString FURL;
    QString FToken;
    std::shared_ptr<TQELHttp> FHTTP;  // shared with a request that runs beside the window
    TTZI FLocalTZI;
    double FEuroToDKK = 7.45;
    QStringList* FLogStrings = nullptr;
    QMap<QString, QString> FOldMarketTypeMapper;
};

// The price-limitation index of a price: steps sorted by ascending price; a price
// between two steps takes the higher step's index for up bids and the lower one's for
// down bids. Empty steps raise ERangeError.
int32_t FindPriceLimitationIndex(double price, const TDcPriceSteps& steps, bool up);

// A JSON number, or a text holding one with "." as decimal mark; Ok false otherwise.
double DcJsonNumber(const QJsonValue& Value, bool* Ok = nullptr);

}  // namespace kx
