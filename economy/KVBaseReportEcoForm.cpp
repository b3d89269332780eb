#include "economy/KVBaseReportEcoForm.h"

#include "document/KVMain.h"
#include "economy/EcoAnnualReport.h"
#include "economy/EcoDataCalc.h"
#include "economy/EconomyServices.h"
#include "foundation/QELDialogs.h"

#include <QtCore/QCoreApplication>

namespace kx {

namespace {
// Every alternative's economy object, each current in turn.
template <class F>
bool EcoFormAnyAlternative(F&& Test)
{
    TCurrentKVMainGuard guard;
    for (int32_t a = 0; a < KVMainList().Count(); ++a) {
        SetCurrentKVMain(KVMainList().Items(a));
        if (const TEconomyDataCalc* eco = GetEconomyDataCalc(); eco && Test(*eco)) return true;
    }
    return false;
}

// Each alternative's economy results, the alternatives current in turn.
void EcoFormGather(TKVBaseReportEcoForm& Form)
{
    TCurrentKVMainGuard guard;
    for (int32_t a = 0; a < KVMainList().Count(); ++a) {
        SetCurrentKVMain(KVMainList().Items(a));
        TEconomyDataCalc* eco = GetEconomyDataCalc();
        if (!eco) continue;
        Form.SetBeginEnd(EcoCalcStartTime(), EcoCalcEndTime());
        eco->InitializeTaxTimeSeries();
        eco->PaymentsChildrenAddInit();
        try {
            CalcAnnualReportRows();
        } catch (const std::exception&) {
            const QString msg =
                QCoreApplication::translate("KVBaseReportEcoForm", "Error in basereportecoform - getdata");
            Form.GetDataErrors << msg;
            try {
                if (IQelDialogsPtr d = GetQelDialogs()) d->ShowMessage(msg, QString(), false);
            } catch (const std::exception&) {
                // No dialogs (batch runs): the message stays in GetDataErrors.
            }
        }
        if (EconomyServices().CalculateEnvirMethods) EconomyServices().CalculateEnvirMethods(*eco);
    }
}
}  // namespace

void TKVBaseReportEcoForm::GetData(bool FromNode, bool DoPrintNow)
{
    TKVBaseReportForm::GetData(FromNode, DoPrintNow);
    GetDataErrors.clear();
    EcoFormGather(*this);
    // Opened from a node or a button: into the report window, with the current
    // alternative restored.
    if (FromNode && EconomyServices().ShowReportWindow) EconomyServices().ShowReportWindow(*this);
}

bool TKVBaseReportEcoForm::AnyInvestments() const
{
    return EcoFormAnyAlternative([](const TEconomyDataCalc& e) { return e.InvestmentCount() > 0; });
}

bool TKVBaseReportEcoForm::AnyTaxations() const
{
    return EcoFormAnyAlternative([](const TEconomyDataCalc& e) { return e.TaxCount() > 0; });
}

}  // namespace kx
