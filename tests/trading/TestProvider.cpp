/*
 * Answers each read from memory: fields set beforehand decide whether it throws, refuses with a
 * text or fills the base class's items, while both reserve market calls refuse.
 */
#include "tests/trading/TestProvider.h"

#include "platform/rtl/SysUtils.h"

namespace kx::test {

KX_DEFINE_PERSISTENT_CLASS(TTestProvider, TDataProviderBaseData)

void TTestProvider::DeclareProperties(TPropertyDecl<TTestProvider>& p)
{
    // Deliver, FailWith and the other test controls are not declared here, so these properties do
    // not carry them.
    p.Prop("Folder", &TTestProvider::Folder);
    p.Prop("Pass", &TTestProvider::PassSealed, &TTestProvider::SetPassSealed);
    p.Prop("Bids", &TTestProvider::Bids);
}

TTestProvider::TTestProvider() = default;

bool TTestProvider::SupportsRegulatingReserve(bool) const { return RegReserve; }

bool TTestProvider::ReadProviderData(TDateTime lStartTime, TDateTime lEndTime, QString& Emsg)
{
    // Recorded before either failure, so Asked also counts the reads that fail.
    Asked.emplace_back(lStartTime, lEndTime);
    // Throw wins when FailWith is set too.
    if (Throw) throw Exception(QStringLiteral("the source is not there"));
    if (!FailWith.isEmpty()) {
        Emsg = FailWith;
        return false;
    }
    for (const auto& [name, series] : Deliver) {
        TDataProviderItem* item = ProviderItems().GetItemFromName(name);
        if (!item) item = &ProviderItems().Add(name, 0);
        item->SetTS(series);
        // The prognosis time is the start of the period asked for, not the clock, so a test can
        // predict it.
        item->SetPrognosisTime(lStartTime);
    }
    return true;
}

bool TTestProvider::UpdateReserveMarketData(uint32_t, TDateTime, TDateTime, const TPriceAmountDataList&, QString& Emsg)
{
    Emsg = QStringLiteral("no reserve market");
    return false;
}

bool TTestProvider::DeliverReserveMarketData(uint32_t, TDateTime, TDateTime, const TPriceAmountDataList&, QString& Emsg)
{
    Emsg = QStringLiteral("no reserve market");
    return false;
}

}  // namespace kx::test
