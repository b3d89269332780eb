// The result file of the network simulation: one row per time ("yyyy-MM-dd hh:mm"), one
// ";"-separated column per series named in the heading. Read whole, whatever the period.
#pragma once

#include "trading/providers/DataProviderBase.h"

namespace kx {

class TDataProviderTermisFile : public TDataProviderBaseData {
    KX_STREAMED_CLASS(TDataProviderTermisFile)
public:
    // Not updatable: read when a calculation refreshes all providers.
    TDataProviderTermisFile();

    const QString& Filename() const { return FFilename; }
    void SetFilename(const QString& Value) { StoreCalc(FFilename, Value); }
    TDateTime ProgTime() const { return FProgTime; }
    void SetProgTime(TDateTime Value) { FProgTime = Value; }

    bool ReadProviderData(TDateTime lStartTime, TDateTime lEndTime, QString& Emsg) override;
    // The update with another file; the setting is put back and the result dropped.
    void ReadFromFilename(const QString& filename);

    bool UpdateReserveMarketData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime,
                                 const TPriceAmountDataList& PriceAmountData, QString& Emsg) override;
    bool DeliverReserveMarketData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime,
                                  const TPriceAmountDataList& PriceAmountData, QString& Emsg) override;

protected:
    void AssignTo(TPersistent& Dest) const override;

private:
    QString FFilename;
    TDateTime FProgTime = 0;
};

void RegisterTermisFileProvider();

}  // namespace kx
