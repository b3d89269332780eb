// The text-file provider: fills its provider items from delimited text files (or one
// download) through the generic text reader it keeps as its settings.
#pragma once

#include "trading/providers/DataProviderBase.h"
#include "trading/providers/GenericTextReader.h"

namespace kx {

class TDataProviderFileLineReader : public TDataProviderBaseData {
    KX_STREAMED_CLASS(TDataProviderFileLineReader)
public:
    TDataProviderFileLineReader();

    TGenericTextReader& GenTextReader() { return FGenTextReader; }
    const TGenericTextReader& GenTextReader() const { return FGenTextReader; }
    void SetGenTextReader(const TGenericTextReader& Value) { FGenTextReader.Assign(Value); }

    // Reads the period into the series of the provider items (emptied first); a period
    // starting at 0 reads the header only and refreshes the reader's AvailCols. Reading
    // errors pass on to the caller.
    bool ReadProviderData(TDateTime lStartTime, TDateTime lEndTime, QString& Emsg) override;
    // No reserve market here: they fail with a message and change nothing.
    bool UpdateReserveMarketData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime,
                                 const TPriceAmountDataList& PriceAmountData, QString& Emsg) override;
    bool DeliverReserveMarketData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime,
                                  const TPriceAmountDataList& PriceAmountData, QString& Emsg) override;

protected:
    void AssignTo(TPersistent& Dest) const override;

private:
    TGenericTextReader FGenTextReader;
};

// A provider kind in the provider register and its window in the form register, each
// entered once however often it is called.
void EnsureProviderKind(const QString& ParentFormClass, const QString& FormClass, TDataProviderBaseDataClass DataClass,
                        const QString& Name, bool AvailableForAdd);

// Streaming and the provider register entries of the base kind and of the text-file
// provider (the trading module's start-up calls it; a second call adds nothing).
void RegisterTextFileProvider();

}  // namespace kx
