/*
 * Answers a provider's delivery and fetch-back calls with no market behind it: each call is logged
 * in one shared list, and its outcome follows from the public fields a test sets beforehand.
 * Day-ahead and reserve calls run through the same helpers and log the same words, so the log does
 * not tell the markets apart. The list outlives the providers and has to be cleared between tests.
 */
#include "tests/trading/RecordingProvider.h"

#include "platform/rtl/SysUtils.h"

namespace kx::test {

KX_DEFINE_PERSISTENT_CLASS(TRecordingProvider, TDataProviderBaseData)

void TRecordingProvider::DeclareProperties(TPropertyDecl<TRecordingProvider>&) {}

TRecordingProvider::TRecordingProvider() = default;

QStringList& TRecordingProvider::Log()
{
    static QStringList log;
    return log;
}

// WithItem is separate from Item so that item 0 is still written: provider A gives "A deliver 0"
// with it and "A final" without.
void TRecordingProvider::Record(const QString& What, uint32_t Item, bool WithItem)
{
    Log() << GetDataName() + QLatin1Char(' ') + What + (WithItem ? QLatin1Char(' ') + QString::number(Item) : QString());
}

void TRecordingProvider::PrepareDayAheadDelivery(TDateTime lStartTime, TDateTime lEndTime)
{
    Record(QStringLiteral("prepare"));
    LastStart = lStartTime;
    LastEnd = lEndTime;
}

void TRecordingProvider::PrepareReserveDelivery(TDateTime lStartTime, TDateTime lEndTime)
{
    PrepareDayAheadDelivery(lStartTime, lEndTime);
}

// Logs before choosing the outcome, so refused and raising deliveries appear too. An item in both
// sets is refused, as FailDeliver is looked up first. On a raise Emsg stays as passed in.
bool TRecordingProvider::Deliver(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime, QString& Emsg)
{
    Record(QStringLiteral("deliver"), lUID, true);
    LastStart = lStartTime;
    LastEnd = lEndTime;
    if (FailDeliver.count(lUID)) {
        Emsg = FailText;
        return false;
    }
    if (RaiseDeliver.count(lUID)) throw EConvertError(FailText);
    if (!LeaveText) Emsg.clear();
    return true;
}

bool TRecordingProvider::DeliverDayAheadData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime,
                                             const TDayAheadData&, bool, bool, QString& Emsg)
{
    return Deliver(lUID, lStartTime, lEndTime, Emsg);
}

bool TRecordingProvider::DeliverReserveMarketData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime,
                                                  const TPriceAmountDataList&, QString& Emsg)
{
    return Deliver(lUID, lStartTime, lEndTime, Emsg);
}

bool TRecordingProvider::Final(QString& Emsg)
{
    Record(QStringLiteral("final"));
    if (FailFinal) {
        Emsg = FinalFailText;
        return false;
    }
    if (!LeaveText) Emsg.clear();
    return true;
}

bool TRecordingProvider::DeliverDayAheadDataFinal(QString& Emsg) { return Final(Emsg); }
bool TRecordingProvider::DeliverReserveFinal(QString& Emsg) { return Final(Emsg); }

// The amount is entered at the period's start even when FetchText makes the call fail; on success
// Emsg is left untouched.
bool TRecordingProvider::ReadDayAheadData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime,
                                            TDayAheadData& dayAheadData, bool, QString& Emsg)
{
    Record(QStringLiteral("fetch"), lUID, true);
    dayAheadData.HourlyBids().Amount().InsertTimeValue(lStartTime, OfferedAmount);
    (void)lEndTime;
    if (!FetchText.isEmpty()) Emsg = FetchText;
    return FetchText.isEmpty();
}

// Only the first entry receives the amount, and an empty list is no failure by itself.
bool TRecordingProvider::UpdateReserveMarketData(uint32_t lUID, TDateTime lStartTime, TDateTime,
                                                 const TPriceAmountDataList& PriceAmountData, QString& Emsg)
{
    Record(QStringLiteral("fetch"), lUID, true);
    if (!PriceAmountData.empty()) PriceAmountData[0]->Amount().InsertTimeValue(lStartTime, OfferedAmount);
    if (!FetchText.isEmpty()) Emsg = FetchText;
    return FetchText.isEmpty();
}

}  // namespace kx::test
