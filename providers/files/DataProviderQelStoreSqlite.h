// The SQLite store provider: series, day-ahead block bids, hourly bid amounts and reserve
// amounts and prices in a local store file shared with other programs. Each operation
// opens the file through a handler of its own and closes it again.
#pragma once

#include "trading/providers/DataProviderBase.h"

namespace kx {

class TDataProviderQelStoreSqlite : public TDataProviderBaseData {
    KX_STREAMED_CLASS(TDataProviderQelStoreSqlite)
public:
    TDataProviderQelStoreSqlite();

    const QString& Filename() const { return FFilename; }
    void SetFilename(const QString& Value) { StoreCalc(FFilename, Value); }
    const QString& Database() const { return FDatabase; }
    void SetDatabase(const QString& Value) { StoreCalc(FDatabase, Value); }
    // Points a store that another provider owns (outside the data tree) at its file;
    // no edit of the user's, so nothing is marked.
    void SetOwnedStoreFile(const QString& File, const QString& Db)
    {
        FFilename = File;
        FDatabase = Db;
    }
    // Filename with the provider variables put in.
    QString StoreFileName() const;
    // Opens the store file once (making it when missing) and raises when it cannot be used.
    void CheckStoreReachable() const;

    bool ReadProviderData(TDateTime lStartTime, TDateTime lEndTime, QString& Emsg) override;
    bool WriteDeliverData(uint32_t lDeliverUID, TDateTime lStartTime, TDateTime lEndTime, const TTimeValue& tv,
                          QString& Emsg) override;
    bool ReadDayAheadData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime, TDayAheadData& dayAheadData,
                            bool prog, QString& Emsg) override;
    bool DeliverDayAheadData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime,
                             const TDayAheadData& dayAheadData, bool priceDep, bool prog, QString& Emsg) override;
    bool UpdateReserveMarketData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime,
                                 const TPriceAmountDataList& PriceAmountData, QString& Emsg) override;
    bool DeliverReserveMarketData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime,
                                  const TPriceAmountDataList& PriceAmountData, QString& Emsg) override;

    // One named series table.
    bool UpdateProviderDataStr(const QString& lDataStr, TDateTime lStartTime, TDateTime lEndTime, TTimeValue& tv,
                               QString& Emsg);
    bool WriteDeliverDataStr(const QString& lName, TDateTime lStartTime, TDateTime lEndTime, const TTimeValue& tv,
                             QString& Emsg);
    // The store's series tables, for the set-up window.
    bool SeriesTableNames(QStringList& Names, QString& Emsg);

protected:
    void AssignTo(TPersistent& Dest) const override;

private:
    QString FFilename;
    QString FDatabase;
};

// Streaming and the provider register entry (a second call adds nothing).
void RegisterSqliteStoreProvider();

}  // namespace kx
