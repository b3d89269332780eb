// The folder store provider: series and day-ahead block bids as dated, tab-separated text
// files in one folder ("<series>_dd-MM-yyyy.txt", "BlockBids_dd-MM-yyyy.txt"), one file
// per series and day, with fixed date, time and number forms.
#pragma once

#include "trading/providers/DataProviderBase.h"

namespace kx {

class TDataProviderQelStoreFile : public TDataProviderBaseData {
    KX_STREAMED_CLASS(TDataProviderQelStoreFile)
public:
    TDataProviderQelStoreFile();

    const QString& Folder() const { return FFolder; }
    void SetFolder(const QString& Value) { StoreCalc(FFolder, Value); }

    bool SupportsRegulatingReserve(bool consUnit) const override;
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

    // One named series: the read adds to tv (a 0 at every day's midnight, then the day's
    // file); the write replaces the files of the period's days but the last. A time or
    // number that does not convert, or a file that cannot be written, raises.
    bool UpdateProviderDataStr(const QString& lDataStr, TDateTime lStartTime, TDateTime lEndTime, TTimeValue& tv,
                               QString& Emsg);
    bool WriteDeliverDataStr(const QString& lDataStr, TDateTime lStartTime, TDateTime lEndTime, const TTimeValue& tv,
                             QString& Emsg);
    // The series names of the folder's files, for the set-up window.
    QStringList SeriesNames() const;

    // The fixed text forms.
    static QString DateText(TDateTime Day);
    static QString TimeText(TDateTime Time);
    static QString NumberText(double Value);

protected:
    void AssignTo(TPersistent& Dest) const override;

private:
    QString FolderPath() const;
    QString FFolder;
};

void RegisterFileStoreProvider();

}  // namespace kx
