// The trading party Markedskraft (MK): its spot price prognosis and the units' production
// plans from its FTP server, each day's production plan and the reserve bids to its
// planning service, and a copy of every delivery in a local SQLite store, which answers
// the read-backs. Block bids are not sent: they are shown for the user to enter in the
// party's planning tool.
#pragma once

#include <memory>

#include "providers/files/DataProviderQelStoreSqlite.h"
#include "trading/providers/DataProviderBase.h"

namespace kx {

struct TMKTradeUnitData {
    QString Name;
    uint32_t DayAheadUID = 0;
    uint32_t ProdSchedUID = 0;
    uint32_t RegUID = 0;
    uint32_t PrimaryUID = 0;
    QString UnitIdStr;
    QString UnitCodeStr;
    QString RegGrpCodeStr;
    QString PrimGrpCodeStr;
    QString BusinessType;
};

class TMKTradeUnitItem : public TPersistent {
    KX_STREAMED_CLASS(TMKTradeUnitItem)
public:
    TMKTradeUnitData Data;

protected:
    void AssignTo(TPersistent& Dest) const override;
};

class TMKTradeUnitItems : public TCollectionOf<TMKTradeUnitItem> {
public:
    TMKTradeUnitItem& GetItems(int32_t Inx) { return Items(CheckedIndex(*this, Inx)); }
    const TMKTradeUnitItem& GetItems(int32_t Inx) const { return Items(CheckedIndex(*this, Inx)); }
    TMKTradeUnitItem* GetItemFromDayAhead(uint32_t lUID);
    TMKTradeUnitItem* GetItemFromProdSched(uint32_t lUID);
    TMKTradeUnitItem* GetItemFromReg(uint32_t lUID);
    TMKTradeUnitItem* GetItemFromPrimary(uint32_t lUID);
};

class TDataProviderMK : public TDataProviderBaseData {
    KX_STREAMED_CLASS(TDataProviderMK)
public:
    TDataProviderMK();
    ~TDataProviderMK() override;

    QString WSURL, WSUser, FTPURL, FTPUser, SqlitePath;
    TProviderSecret WSPass, FTPPass;
    uint32_t PrognosisUID = 0;
    bool IsWestPrognosis = true;
    TMKTradeUnitItems& TradedUnits() { return FTradedUnits; }
    const TMKTradeUnitItems& TradedUnits() const { return FTradedUnits; }
    void SetTradedUnits(const TMKTradeUnitItems& Value) { FTradedUnits.Assign(Value); }

    bool ReadProviderData(TDateTime lStartTime, TDateTime lEndTime, QString& Emsg) override;
    bool ReadDayAheadData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime, TDayAheadData& dayAheadData,
                            bool prog, QString& Emsg) override;
    bool DeliverDayAheadData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime, const TDayAheadData& dayAheadData,
                             bool priceDep, bool prog, QString& Emsg) override;
    // 10:30 of the day.
    TDateTime DayAheadDeadLine(TDateTime lDate) const override;
    bool UpdateReserveMarketData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime,
                                 const TPriceAmountDataList& PriceAmountData, QString& Emsg) override;
    bool DeliverReserveMarketData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime,
                                  const TPriceAmountDataList& PriceAmountData, QString& Emsg) override;

    // Empty on success, else the error's message.
    QString TestWSConnect(const QString& lWSUrl, const QString& lWSUser, const QString& lWSPass);
    QString TestFTPConnect(const QString& lFTPUrl, const QString& lFTPUser, const QString& lFTPPass);
    void EnsureProviders();
    void UpdateProviderNames(TMKTradeUnitItem& lUnit);
    void SetUpSqliteStore();
    TDataProviderQelStoreSqlite& Store() { return *FStore; }

    // The stored forms of the two passwords.
    QString WSPassSealed() const { return WSPass.Sealed(); }
    void SetWSPassSealed(const QString& Value) { WSPass.SetSealed(Value); }
    QString FTPPassSealed() const { return FTPPass.Sealed(); }
    void SetFTPPassSealed(const QString& Value) { FTPPass.SetSealed(Value); }

protected:
    void AssignTo(TPersistent& Dest) const override;

private:
    TMKTradeUnitItems FTradedUnits;
    std::unique_ptr<TDataProviderQelStoreSqlite> FStore;
};

// Streaming and the provider register's entry ("Markedskraft").
void RegisterMKProvider();

}  // namespace kx
