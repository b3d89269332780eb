#include "document/DocumentUnits.h"

#include "document/GraphicalComponent.h"
#include "document/KVMain.h"
#include "document/KXSetup.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/Setting.h"
#include "foundation/axsDialogs.h"

namespace kx {

namespace {
// The current alternative's project identification, nullptr when it has none.
TProjectID* CurrentProjectID()
{
    TProjectIDCalc* calc = GetProjectIDCalc();
    return calc ? calc->GetData() : nullptr;
}
}  // namespace

void WireDocumentHooks()
{
    TKVMainHooks& h = KVMainHooks();
    // Without a settings object or a project identification each answers what an
    // unwired hook answers.
    h.GetSelectedModule = [] {
        const TSettings* s = Settings();
        return s ? s->GetSelectedModule() : -1;
    };
    h.GetSelectedSubModules = [] {
        TByteSet set;
        if (const TSettings* s = Settings()) {
            const std::array<uint64_t, 4> bits = s->GetSelectedSubModules();
            for (int32_t i = 0; i < 256; ++i)
                if ((bits[size_t(i / 64)] >> (i % 64)) & 1U) set.insert(uint8_t(i));
        }
        return set;
    };
    h.GetAutoCalc = [] {
        const TSettings* s = Settings();
        return s ? s->AutoCalc : true;
    };
    h.SetAutoCalc = [](bool Value) {
        if (TSettings* s = Settings()) s->AutoCalc = Value;
    };
    h.GetPVersionDifferSversion = [] {
        const TSettings* s = Settings();
        return s && s->PVersionDifferSversion;
    };
    h.SetPVersionDifferSversion = [](bool Value) {
        if (TSettings* s = Settings()) s->PVersionDifferSversion = Value;
    };
    h.TradingIsMainApplication = [] {
        const TSettings* s = Settings();
        return s && s->MainApplication == maKaloriMARKT;
    };
    // Through the dialog facade, which answers without a window in unattended runs.
    h.ShowMessage = [](const QString& Text) { axsShowMessage(Text); };
    h.ShowErrorDialog = [](const QString& Text) { axsMessageDlg(Text, mtError, {mbOK}, 0); };

    h.MarketModuleSelected = [] {
        const TProjectID* p = CurrentProjectID();
        return p && p->MarketModuleSelected();
    };
    h.HasProjectID = [] { return CurrentProjectID() != nullptr; };
    h.GetCalcDone = [] {
        const TProjectID* p = CurrentProjectID();
        return p && p->CalcDone();
    };
    h.SetCalcDone = [](bool Value) {
        if (TProjectID* p = CurrentProjectID()) p->SetCalcDone(Value);
    };
    h.DoCalcOneYear = [] {
        const TProjectID* p = CurrentProjectID();
        return p && p->DoCalcOneYear;
    };
    h.CalcDoneOneYear = [] {
        const TProjectID* p = CurrentProjectID();
        return p && p->CalcDoneOneYear;
    };
    // The period length travels as its ordinal (0 month, 1 year).
    h.GetOptimizationPeriodLength = [] {
        const TProjectID* p = CurrentProjectID();
        return p ? int32_t(p->OptimizationPeriodLength()) : 0;
    };
    h.SetOptimizationPeriodLength = [](int32_t Value) {
        TProjectID* p = CurrentProjectID();
        if (p && Value >= int32_t(oplMonth) && Value <= int32_t(oplYear))
            p->SetOptimizationPeriodLength(TOptimizationPeriodLength(Value));
    };

    h.UpdateInternalData = [] {
        if (TRootDataRegister* r = CurrentRootDataRegister()) r->UpdateInternalData(0, 0);
    };
    // The auto-backup of the open project (a failed save raises to the caller).
    h.Backup = [](bool Forced) { KVMainList().Backup(Forced); };
    // A new calculation step asks the current alternative for a full time-series update.
    OnSetFullTimeseriesUpdate = [] {
        if (TKVMain* alt = CurrentKVMain()) alt->FFullUpdateTimeseriesFlag = true;
    };
}

void RegisterDocumentUnits()
{
    RegisterSubDataClasses();
    RegisterGraphicalClasses();
    RegisterClass(TKXSettings::StaticClassInfo());
    RegisterKXSetupUnit();
    RegisterProjectIDDataUnit();
    RegisterProjectIDCalcUnit();
    WireDocumentHooks();
}

void FinalizeDocumentUnits()
{
    ClearRootDataCBs();
    OnSetFullTimeseriesUpdate = nullptr;
}

}  // namespace kx
