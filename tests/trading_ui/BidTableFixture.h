// The district-heating plant as a trading project whose day-ahead run has been: a traded
// unit of the CHP unit on a text-file provider, a planned-production series, and the bids
// of one day set as the run leaves them (hourly amounts of 2 MWh/h from 00 to 12, a block
// bid of 5 MWh/h from 08 to 12 at 300, regulating and primary reserve bids), the spot
// price's calculated values filled and the trading clock fixed on the day before.
#pragma once

#include "app/ui/KXMainFrm.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ui/KVBaseForm.h"
#include "document/ui/KVMainDataForms.h"
#include "examples/DistrictHeatingPlant.h"
#include "examples/PlantBuilding.h"
#include "formula/KVCUtils.h"
#include "overviews/ui/DataTreeModel.h"
#include "overviews/ui/KXDataMainForm.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondWeather.h"
#include "trading/KaloriMarktData.h"
#include "trading/KaloriMarktDataCalc.h"
#include "trading/providers/DataProviderCalc.h"
#include "trading/ui/DataProviderForms.h"
#include "trading/ui/KaloriMarktForms.h"
#include "units/EnergyPlant.h"
#include "units/EnergyPlantCalc.h"

#include <QtGui/QAction>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeView>

#include <utility>

namespace kx::test {

struct TTradingPlant {
    TKVMain* Alt = nullptr;
    TKmTradedUnit* Unit = nullptr;
    TEnergyPlant* Chp = nullptr;
    TExtCondWeather* Planned = nullptr;
    TDateTime Day = 0;  // the day of the bids (the table's default date)
};

inline TKVSubData* BidTableNodeOf(TKVMain& Alt, const char* DataClass)
{
    TKVSubData* found = nullptr;
    for (int32_t i = 0; i < Alt.Root().Count(); ++i)
        ForEachNodePreOrder(Alt.Root().Items(i), [&](TKVSubData& n) {
            if (!found && n.DataClassName() == QLatin1String(DataClass)) found = &n;
        });
    return found;
}

// Opens a node's window as a click in the data tree does.
inline TKVBaseForm* OpenTradingNode(TKXMainForm& Form, TKVMain& Alt, TKVSubData* Node)
{
    auto* dm = dynamic_cast<TKXDataMainForm*>(Form.DataFormOf(&Alt));
    if (!dm || !Node) return nullptr;
    dm->UpdateDataTree();
    dm->DataTreeModel()->Sync();
    dm->DataTree()->setCurrentIndex(dm->DataTreeModel()->IndexOf(Node));
    dm->TreeView1Click();
    return ActiveDataForm(Alt);
}

// Adds a traded unit through the "Traded units" window's "Add"; the new item.
inline TKmTradedUnit* AddTradedUnitItem(TKVMain& Alt, const QString& Name)
{
    TKVSubData* folder = BidTableNodeOf(Alt, "TKmTradedUnitSubData");
    auto* f = dynamic_cast<TKVBaseForm*>(GetOrCreateDataForm(Alt, QStringLiteral("TKaloriMarktUnitBaseForm")));
    if (!f || !folder) return nullptr;
    f->SetKVSubData(folder);
    auto saved = std::exchange(KVMainHooks().RunDataDialog, [](TKVSubData*, QString&) { return true; });
    f->AddItemClick();
    KVMainHooks().RunDataDialog = std::move(saved);
    if (!folder->SubData().Count()) return nullptr;
    auto* u = dynamic_cast<TKmTradedUnit*>(folder->SubData().Items(folder->SubData().Count() - 1).BaseData());
    if (u) u->SetDataName(Name);
    return u;
}

// The bids of Day on Unit as the day-ahead run leaves them.
inline void FillCalculatedBids(TKmTradedUnit& U, TDateTime Day)
{
    U.CalcDayAheadData.HourlyBids().Amount().InsertPeriodValue(Day, Day + 12 / 24.0, 2);
    U.CalcDayAheadData.BlockBids().Add(300, 5, Day + 8 / 24.0, Day + 12 / 24.0, 0, false);
    U.CalcRegUpData.Amount().InsertPeriodValue(Day, Day + 1, 1.5);
    U.CalcRegUpData.Price().InsertPeriodValue(Day, Day + 1, 410);
    U.CalcPrimPosData.Amount().InsertPeriodValue(Day, Day + 1, 0.5);
    U.PlannedDayAheadData.HourlyBids().Amount().InsertPeriodValue(Day, Day + 1, 1.25);
}

inline TTradingPlant BuildTradingPlant(TKXMainForm& Form, TKVMain& Alt)
{
    TTradingPlant out;
    out.Alt = &Alt;
    examples::BuildDistrictHeatingPlant(Alt, {});
    SetCurrentKVMain(&Alt);
    TExtCondCalc* ext = GetExtCondCalc();
    ext->UpdateInternalData(0, 0);
    const TDateTime start = ext->CalcStartTime();
    out.Planned = &examples::AddHourlySeries(Alt, start, QStringLiteral("Planned el"), QStringLiteral("PLANNEDEL"),
                                             QStringLiteral("MW"), std::vector<double>(24 * 60, 0.0));
    // A text-file provider below "Data providers".
    if (auto* g = dynamic_cast<TDataProviderBaseForm*>(OpenTradingNode(Form, Alt, BidTableNodeOf(Alt, "TDataProviderBaseBaseData"))))
        for (QAction* a : g->AddMenu->menu()->actions())
            if (a->text() == QLatin1String("Text file reader")) a->trigger();
    TDataProviderCalc* pc = GetDataProviderCalc();
    pc->UpdateInternalData(0, 0);
    out.Unit = AddTradedUnitItem(Alt, QStringLiteral("CHP trade"));
    for (int32_t i = 0; TEnergyPlant* u = GetEnergyPlantCalc()->GetProdUnit(i); ++i)
        if (u->Elproduction()) out.Chp = u;
    if (!out.Unit || !out.Chp || pc->DataCount() == 0) return out;
    out.Chp->SetTradeMaxEffectCalc(true);
    out.Unit->IncludeKaloUnit(true, out.Chp->UniqueID());
    out.Unit->UpdateInternal(0, 0);
    out.Unit->SetDayAheadProvider(pc->GetData(0)->UniqueID());
    out.Unit->SetTSPlannedElProd(out.Planned->UniqueID());
    GetKaloriMarktDataCalc()->UpdateInternalData(0, 0);
    // The spot series' calculated values of the first year as an hourly calculation
    // leaves them (the spot series is its own prognosis).
    ext->UpdateInternalData(0, 0);
    const TExtCondWeather& spot = examples::SeriesOfSymbol(Alt, examples::dh::Spot);
    const int32_t ndx = ext->UIDToNdxWeather(spot.UniqueID());
    if (ndx >= 0 && ext->GetWeather(ndx)->YearSlotCount() > 0)
        ext->SetACalcWeatherData(0, ndx, std::make_unique<TTimeValue>(spot.WeatherData()));
    // The trading clock on 10 March, the table on 11 March.
    SimulatedTimeTestMode = true;
    SimulatedNow = std::floor(start) + 68 + 0.5;
    out.Day = std::floor(start) + 69;
    FillCalculatedBids(*out.Unit, out.Day);
    return out;
}

}  // namespace kx::test
