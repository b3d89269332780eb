// A provider of the tests that writes every delivery call it gets into a shared log
// ("A prepare", "A deliver 7", "A final", "A fetch 7") and fails or misbehaves on request.
#pragma once

#include "trading/providers/DataProviderBase.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <set>

namespace kx::test {

class TRecordingProvider : public TDataProviderBaseData {
    KX_STREAMED_CLASS(TRecordingProvider)
public:
    TRecordingProvider();

    static QStringList& Log();

    // Delivery of these items answers false with FailText.
    std::set<uint32_t> FailDeliver;
    QString FailText = QStringLiteral("refused");
    // Delivery of these items raises an error with FailText (a broken connection).
    std::set<uint32_t> RaiseDeliver;
    // The final call answers false with FinalFailText.
    bool FailFinal = false;
    QString FinalFailText = QStringLiteral("final refused");
    // Answers true but leaves the text as it found it (a provider that does not clear it).
    bool LeaveText = false;
    // The fetch-back leaves this text (empty: none).
    QString FetchText;
    bool SupportsProg = false;
    bool Primary = true;
    bool Regulating = true;
    // The periods of the last calls.
    TDateTime LastStart = 0, LastEnd = 0;
    // What the last fetch handed back as offered bids.
    double OfferedAmount = 5;

    bool SupportsDayAheadProg(bool) const override { return SupportsProg; }
    bool SupportsPrimary(bool) const override { return Primary; }
    bool SupportsRegulating(bool) const override { return Regulating; }
    void PrepareDayAheadDelivery(TDateTime lStartTime, TDateTime lEndTime) override;
    void PrepareReserveDelivery(TDateTime lStartTime, TDateTime lEndTime) override;
    bool DeliverDayAheadData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime, const TDayAheadData& dayAheadData,
                             bool priceDep, bool prog, QString& Emsg) override;
    bool DeliverReserveMarketData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime,
                                  const TPriceAmountDataList& PriceAmountData, QString& Emsg) override;
    bool DeliverDayAheadDataFinal(QString& Emsg) override;
    bool DeliverReserveFinal(QString& Emsg) override;
    bool ReadDayAheadData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime, TDayAheadData& dayAheadData,
                            bool prog, QString& Emsg) override;
    bool UpdateReserveMarketData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime,
                                 const TPriceAmountDataList& PriceAmountData, QString& Emsg) override;

private:
    void Record(const QString& What, uint32_t Item = 0, bool WithItem = false);
    bool Deliver(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime, QString& Emsg);
    bool Final(QString& Emsg);
};

}  // namespace kx::test
