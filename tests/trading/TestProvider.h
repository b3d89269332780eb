// A provider of the tests: it hands out what the test put into its series and records
// the periods it was asked for; it can fail with a text or an exception.
#pragma once

#include "trading/providers/DataProviderBase.h"

#include <QtCore/QString>

#include <utility>
#include <vector>

namespace kx::test {

class TTestProvider : public TDataProviderBaseData {
    KX_STREAMED_CLASS(TTestProvider)
public:
    TTestProvider();
    // Not updated by the periodic updates when false.
    void SetUpdatable(bool Value) { FUpdatable = Value; }

    // What a concrete provider stores beyond the base: a folder and a password.
    QString Folder;
    TProviderSecret Pass;
    QString PassSealed() const { return Pass.Sealed(); }
    void SetPassSealed(const QString& Value) { Pass.SetSealed(Value); }
    // Bids the provider keeps (hourly and block bids), stored with it.
    TDayAheadData Bids;

    // Each update copies these series into the items of those names (made when missing).
    std::vector<std::pair<QString, TTimeValue>> Deliver;
    QString FailWith;
    bool Throw = false;
    bool RegReserve = false;
    std::vector<std::pair<TDateTime, TDateTime>> Asked;

    bool SupportsRegulatingReserve(bool consUnit) const override;
    bool ReadProviderData(TDateTime lStartTime, TDateTime lEndTime, QString& Emsg) override;
    bool UpdateReserveMarketData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime,
                                 const TPriceAmountDataList& PriceAmountData, QString& Emsg) override;
    bool DeliverReserveMarketData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime,
                                  const TPriceAmountDataList& PriceAmountData, QString& Emsg) override;
};

}  // namespace kx::test
