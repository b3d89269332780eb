// The trading party DC's SQL Server interface: every exchange is one of its stored
// procedures (forecasts, the production schedule, spot productions, block bids, reserve
// auctions), called with the plant's identification and, for the inserts, the series as
// text lines; and the provider that reads and sends through it.
#pragma once

#include "providers/sql/DataProviderBaseMsSql.h"
#include "providers/sql/MSSQLHandler.h"

#include <optional>

#include <QtCore/QVariant>

#include <vector>

namespace kx {

struct TDCSQLHandlerData {
    QString ProductionUnit;
    QString Sender;
    QString Receiver;
    QString VolumeUnit;
    QString Currency;
    QString PriceRegion;
};

enum TAuctionType { atPrimary, atManual, atAvailability };
QString AuctionTypeText(TAuctionType t);

struct TDCSQLBlockBidData {
    TDateTime StartTime = 0;  // local
    TDateTime EndTime = 0;
    double Price = 0;
    double Amount = 0;
};
using TDCSQLBlockBids = std::vector<TDCSQLBlockBidData>;

class TDCSQLHandler : public TMSSQLHandler {
public:
    // Connects at once (raises when it cannot).
    TDCSQLHandler(const QString& Host, const QString& Name, const QString& User, const QString& Pass,
                  const TTZI& iLocalTZI);

    TDCSQLHandlerData& Data() { return FData; }

    // iDT is the local delivery day (midnight). Database errors raise; the outcomes of the
    // interface come back in eMsg. The forecast and the schedule are series on the
    // calculation grid (the zone's standard time), the local day's hours from its midnight's
    // instant on; a UTC time a call answers twice raises, naming the row. The read-backs of
    // what was sent (productions, block bids, auctions) stay on the wall clock.
    bool GetSpotForecast(TDateTime iDT, TDateTime iTime, TTimeValue& oTV, QString& eMsg);
    bool GetProductionSchedule(TDateTime iDT, TTimeValue& oTV, QString& eMsg);
    bool GetSpotProductions(TDateTime iDT, TTimeValue& oTV, QString& eMsg);
    bool GetBlockBids(TDateTime iDT, TDCSQLBlockBids& oBids, QString& eMsg);
    // Output: upward volume, upward price, downward volume, downward price.
    bool GetReserveAuctions(TDateTime iDT, TAuctionType AuctionType, const std::vector<TTimeValue*>& Output,
                            QString& eMsg);
    bool InsertSpotProductions(TDateTime iDT, const TTimeValue& iTVPower, QString& eMsg);
    bool InsertBlockBids(TDateTime iDT, const TDCSQLBlockBids& Input, QString& eMsg);
    // Input in the order of the output above: one, two or four series.
    bool InsertReserveAuctions(TDateTime iDT, TAuctionType AuctionType, const std::vector<const TTimeValue*>& Input,
                               QString& eMsg);

    // The series texts sent to the inserts ("." decimals whatever the locale).
    QString HourlyTimeSeriesText(TDateTime iDT, const TTimeValue& A, const TTimeValue* B) const;
    QString PrimaryBlocksTimeSeriesText(TDateTime iDT, const TTimeValue& A, const TTimeValue& B) const;
    QString BlockBidsTimeSeriesText(const TDCSQLBlockBids& Bids) const;
    // "NoDeadline" or "hh:mm" on the day before the delivery day, against the current or
    // simulated time: empty, or "Deadline (...) exceeded".
    QString CheckDeadline(TDateTime iDT, const QString& Time) const;

private:
    struct TParam {
        QVariant Value;
        bool Status = false;  // the text output "Status"
    };
    std::vector<TParam> Ident(TDateTime iDT, std::initializer_list<const char*> Names, TAuctionType at) const;
    TSqlRows Run(const QString& Procedure, const std::vector<TParam>& Params);
    bool ExecAndCheckStatus(const QString& Procedure, const std::vector<TParam>& Params, QString& eMsg);
    QString CheckReserveInput(const std::vector<const TTimeValue*>& Input) const;
    QString CheckManualAgainstAllocation(TDateTime iDT, const std::vector<const TTimeValue*>& Input);
    TDateTime LocalOf(const QVariant& v) const;
    // A row's UTC time on the grid (0 for none).
    TDateTime GridOf(const QVariant& v) const;
    // The local period of the UTC hour a row begins: the hour before the spring's missing
    // hour lasts until the clock's jump (no gap between them), and the repeated autumn
    // hour is one local hour that the later row of the two sets.
    void LocalHourOf(const QVariant& v, TDateTime& From, TDateTime& To) const;

    TDCSQLHandlerData FData;
};

class TDataProviderDC : public TDataProviderBaseMsSql {
    KX_STREAMED_CLASS(TDataProviderDC)
public:
    TDataProviderDC();

    const QString& PlantName() const { return FPlantName; }
    void SetPlantName(const QString& Value) { StoreCalc(FPlantName, Value); }
    const QString& DCName() const { return FDCName; }
    void SetDCName(const QString& Value) { StoreCalc(FDCName, Value); }
    const QString& UnitName() const { return FUnitName; }
    void SetUnitName(const QString& Value) { StoreCalc(FUnitName, Value); }
    uint32_t PrognosisUID() const { return FPrognosisUID; }
    uint32_t ProdSchedUID() const { return FProdSchedUID; }
    uint32_t RegUID() const { return FRegUID; }
    uint32_t PrimaryUID() const { return FPrimaryUID; }

    bool ReadProviderData(TDateTime lStartTime, TDateTime lEndTime, QString& Emsg) override;
    bool ReadDayAheadData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime, TDayAheadData& dayAheadData,
                            bool prog, QString& Emsg) override;
    bool DeliverDayAheadData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime,
                             const TDayAheadData& dayAheadData, bool priceDep, bool prog, QString& Emsg) override;
    TDateTime DayAheadDeadLine(TDateTime lDate) const override;
    bool UpdateReserveMarketData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime,
                                 const TPriceAmountDataList& PriceAmountData, QString& Emsg) override;
    bool DeliverReserveMarketData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime,
                                  const TPriceAmountDataList& PriceAmountData, QString& Emsg) override;

    // Lists the schedule changes beyond the threshold as a trading notification, from GridNow
    // (now on the schedule's grid; without it the current or simulated time) on.
    void NotifyProductionScheduleChanges(const TTimeValue& OldSchedule, const TDataProviderItem& Item,
                                         std::optional<TDateTime> GridNow = std::nullopt) const;

protected:
    void AssignTo(TPersistent& Dest) const override;

private:
    std::unique_ptr<TDCSQLHandler> NewHandler(bool FromDC) const;
    TAuctionType AuctionOf(uint32_t lUID) const;

    QString FPlantName;
    QString FDCName;
    QString FUnitName;
    uint32_t FPrognosisUID = 0;
    uint32_t FProdSchedUID = 0;
    uint32_t FRegUID = 0;
    uint32_t FPrimaryUID = 0;
};

// Streaming and the provider register entries of the database providers (DC, the SQL
// Server store, the SCADA readers on SQL Server and MySQL); a second call adds nothing.
void RegisterDatabaseProviders();

}  // namespace kx
