// The client of Energi Danmark's PBA producer service: day-by-day calls turned into
// points of the program's series. The service's times are instants; the points land on the
// calculation grid (the project zone's standard time), a range's start and end are grid
// times and its days the local days of their instants. Bids keep the wall clock. A range
// read ends at the first day that fails, with that day's error.
#pragma once

#include <memory>
#include <vector>

#include "formula/KVCTimeValue.h"
#include "foundation/QELTimeZoneRules.h"
#include "platform/rtl/DateUtils.h"
#include "providers/web/EnergiDkPBAProducerService.h"

namespace kx {

struct TEnergiDkBid {
    TDateTime StartTime = 0;  // local
    TDateTime EndTime = 0;    // local, not sent
    double Effect = 0;        // MW
    QString UnitId;
    double Price = 0;
};
using TEnergiDkBids = std::vector<TEnergiDkBid>;

enum TEnergiDkMarketType { edmtSpot, edmtManual, edmtFreq, edmtActivatedRegulation, edmtLFCReserve };

class TEnergiDkWs {
public:
    TEnergiDkWs(const QString& lURL, const TTZI& iLocalTZI, int proxyPort = 0, const QString& proxyServer = QString());
    ~TEnergiDkWs();
    TEnergiDkWs(const TEnergiDkWs&) = delete;
    TEnergiDkWs& operator=(const TEnergiDkWs&) = delete;

    // Keeps the credentials for the security header; sends nothing.
    void Connect(const QString& lUser, const QString& lPass);

    void GetSpotPrice(TDateTime lStartTime, TDateTime lEndTime, bool forecast, TTimeValue& TV);
    void GetSpotPriceSingleDay(TDateTime day, bool forecast, TTimeValue& TV);
    void GetHeatPrognosis(TDateTime lStartTime, TDateTime lEndTime, TTimeValue& TV);
    void GetHeatPrognosisSingleDay(TDateTime day, TTimeValue& TV);
    void GetEffectPlanLocal(TDateTime lStartTime, TDateTime lEndTime, TTimeValue& prodTV, TTimeValue& consTV);
    void GetEffectPlanLocalSingleDay(TDateTime day, TTimeValue& prodTV, TTimeValue& consTV);
    void GetEffectPlanUTC(TDateTime lStartTime, TDateTime lEndTime, TTimeValue& prodTV, TTimeValue& consTV);
    void GetEffectPlanUTCSingleDay(TDateTime day, TTimeValue& prodTV, TTimeValue& consTV);
    void GetOperatorPlan(TDateTime lStartTime, TDateTime lEndTime, TTimeValue& prodTV, TTimeValue& consTV);
    void GetOperatorPlanSingleDay(TDateTime day, TTimeValue& prodTV, TTimeValue& consTV);
    void GetMarketResult(TDateTime lStartTime, TDateTime lEndTime, TEnergiDkMarketType mType, TTimeValue& priceTV,
                         TTimeValue& AmountTV, const QString& unitId, bool sold);
    void GetMarketResultSingleDay(TDateTime day, TEnergiDkMarketType mType, TTimeValue& priceTV, TTimeValue& AmountTV,
                                  const QString& unitId, bool sold, bool firstRun);
    void GetEffectPlan2(TDateTime lStartTime, TDateTime lEndTime, TTimeValue& AmountTV, const QString& unitId,
                        bool prodUnit);
    void GetEffectPlan2SingleDay(TDateTime day, TTimeValue& AmountTV, const QString& unitId, bool prodUnit);
    // Hourly spot bids of one unit as one "NordpoolHourBids" bid; raises on an empty list.
    void SendSpotBids(const TEnergiDkBids& bids);

    // The conversions with the project's record: an instant on the wall clock and on the grid,
    // and a wall-clock time (a bid's) as the instant sent.
    TDateTime ServiceToLocal(const QDateTime& Utc) const;
    TDateTime ServiceToGrid(const QDateTime& Instant) const;
    const TTZI& LocalTZI() const { return FLocalTZI; }
    QDateTime LocalToService(TDateTime Local) const;
    // The request type of a market.
    static QString MarketRequestType(TEnergiDkMarketType mType);
    // For tests: the authorities to trust.
    TSoapTransport& Transport() { return *FRIO; }

private:
    IPBAProducerService& Service();
    template <typename F>
    void DayLoop(TDateTime lStartTime, TDateTime lEndTime, bool Availability, F&& Day);

    QString FURL;
    TTZI FLocalTZI;
    QString FUserName;
    QString FPassword;
    std::shared_ptr<TSoapTransport> FRIO;
    std::unique_ptr<IPBAProducerService> FService;
    int FProxyPort = 0;
    QString FproxyServer;
};

}  // namespace kx
