// A calculated project for the result views: from 1 July 2024 over 18 months, one site,
// a boiler whose results are set directly as a calculation leaves them.
#pragma once

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QProcess>

#include "document/KVMain.h"
#include "foundation/KXAppContext.h"
#include "foundation/QELVerRegDm.h"
#include "platform/registry/RegistryStore.h"
#include "document/KVSubData.h"
#include "document/NeighbourServices.h"
#include "document/ProjectIDData.h"
#include "document/Setting.h"
#include "foundation/QELDialogsImpl.h"
#include "foundation/axsDialogs.h"
#include "platform/rtl/NumFormat.h"
#include "results/ConversionExport.h"
#include "results/FuelImbalance.h"
#include "platform/rtl/SysUtils.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "sites/SiteData.h"
#include "sites/SitesServices.h"
#include "sites/SitesUnits.h"
#include "tests/support/ProjectServices.h"
#include "tests/support/SystemPython.h"
#include "tests/support/TestSupport.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondData.h"
#include "timeseries/ExtCondServices.h"
#include "units/EnergyPlant.h"
#include "units/EnergyPlantCalc.h"
#include "units/UnitsRegister.h"
#include "units/UnitsServices.h"

namespace kx::test {

// Adds a node to the project's root and gives it its class name and base ID. Callers cast the
// result of BaseData() with an unchecked static_cast, so DataClass has to name the type they cast
// to. The base ID is how a node is found again later, as the transmission fixture does with
// ridSitesDataCalc.
inline TKVSubData& ConvRootNode(TKVMain& M, const char* DataClass, int32_t BaseId)
{
    auto& node = static_cast<TKVSubData&>(M.Root().AddItem());
    node.SetDataClassName(QString::fromLatin1(DataClass));
    node.SetBaseID(BaseId);
    return node;
}

// Heat output of the boiler in hour h of the calculation (MW); gas input is 1.5 times,
// so that quarter-hour cells need no more than 4 decimals.
inline double ConvHeatAt(int64_t h) { return 3 + double(h % 7) * 0.5; }

// A project from 1 July 2024 to 1 January 2026 (18 months, two year slots) with one
// boiler taking gas and giving heat, its hourly power series and monthly sums filled
// as a calculation leaves them.
class ResultsProject : public ::testing::Test {
protected:
    // Builds the project from the outside in: settings and services, the project with its nodes,
    // the links between boiler and site, the results, and last the settings service. FillResults
    // needs Boiler and Site, so it runs after both exist.
    void SetUp() override
    {
        auto settings = std::make_unique<TSettings>();
        settings->euFuelStr = settings->euHeatStr = QStringLiteral("MWh");
        settings->puHeatStr = settings->puFuelStr = settings->puElectricityStr = settings->puCoolingStr =
            settings->puProcHeatStr = QStringLiteral("MW");
        SetSettings(std::move(settings));
        // The services are emptied before the two Register calls, so each test starts without
        // anything left by an earlier one.
        ResetProjectServices();
        SitesServices() = {};
        UnitsServices() = {};
        RegisterSitesUnits();
        RegisterUnitsUnits();
        // The list owns the project and Main only points into it. A test that adds a second
        // project goes on using Main, so the pointer has to survive a later Add().
        Main = &KVMainList().Add();
        SetCurrentKVMain(Main);
        Main->SetAltName(QStringLiteral("Base"));
        Pid = static_cast<TProjectID*>(ConvRootNode(*Main, "TProjectID", ridProjectIDCalc).BaseData());
        // Steps of 15 minutes give 4 steps an hour and 96 a day. The expected row counts of the
        // finer resolutions rest on this.
        Pid->SetCalcPeriodLengthMinutes(15);
        auto* ext = static_cast<TExtCond*>(ConvRootNode(*Main, "TExtCond", ridExtCondCalc).BaseData());
        ext->SetCalcStart(EncodeDate(2024, 7, 1));
        // The end is the first moment after the period: 184 days of 2024 and 365 of 2025 make 549
        // days.
        ext->SetCalcEnd(EncodeDate(2026, 1, 1));
        TKVSubData& fuels = ConvRootNode(*Main, "TKVBaseData", ridFuelDataCalc);
        TKVSubData& units = ConvRootNode(*Main, "TKVBaseData", ridEnergyPlantCalc);
        // Order and IDs both matter. FillResults addresses the monthly sums by position, Heat as 0
        // and Gas as 4, while the missing production and the transmission lines refer to Heat by
        // its ID 100.
        const std::pair<const char*, uint32_t> carriers[] = {
            {"Heat", 100}, {"Process Heat", 101}, {"Cooling", 102}, {"Electricity", 103}, {"Gas", 900}};
        for (auto [name, id] : carriers) {
            auto& n = static_cast<TKVSubData&>(fuels.SubData().AddItem());
            n.SetDataClassName(QStringLiteral("TFuels"));
            auto* f = static_cast<TFuels*>(n.BaseData());
            f->SetDataName(QString::fromLatin1(name));
            f->SetUniqueID(id);
        }
        auto& un = static_cast<TKVSubData&>(units.SubData().AddItem());
        un.SetDataClassName(QStringLiteral("TEnergyPlant"));
        Boiler = static_cast<TEnergyPlant*>(un.BaseData());
        Boiler->SetDataName(QStringLiteral("Boiler"));
        Boiler->Initialize(0);
        Boiler->State0()->SetProductionUnitType(puBoiler);
        TPowerCurve& pc = Boiler->State0()->PowerCurve().Items(0);
        // The names have to match the carriers above and the keys of the time series. The loads
        // that FillResults sets stay below these figures: heat reaches 3 + 6 * 0.5 = 6 MW of 8,
        // gas 9 MW of 10.
        for (auto [fuel, in, out] : {std::tuple{"Gas", 10.0, 0.0}, std::tuple{"Heat", 0.0, 8.0}}) {
            TenergyType& e = pc.energyTypes().Add();
            e.SeteName(QString::fromLatin1(fuel));
            e.SeteType(kEnergyTypeFuel);
            e.Input().SetValue(in);
            e.Output().SetValue(out);
            e.Input().SetpuAsString("MW");
            e.Output().SetpuAsString("MW");
        }
        Boiler->UpdateEnergyTypeFuelDic(false);
        TKVSubData& sites = ConvRootNode(*Main, "TSitedata", ridSitesDataCalc);
        auto& sn = static_cast<TKVSubData&>(sites.SubData().AddItem());
        sn.SetDataClassName(QStringLiteral("TSitedata"));
        Site = static_cast<TSitedata*>(sn.BaseData());
        Site->SetDataName(QStringLiteral("North"));
        // The register is updated once with boiler and site in the tree, and again after the
        // boiler has got the site's ID, so that the second pass runs with the link in place.
        Main->RootDataRegister().UpdateInternalData(0, 0);
        Boiler->SetSiteID(Site->UniqueID());
        Main->RootDataRegister().UpdateInternalData(0, 0);
        FillResults();
        // The settings service that report windows read.
        const QString folder = NewTempFolder("results");
        FStore = std::make_unique<TRegistryStore>(folder + "/settings.kxreg");
        FReg = std::make_unique<TQELVerReg>();
        FReg->SetStore(FStore.get());
        FReg->OverrideExefileVersionFloat(5.1);
        FReg->OverrideExefileVersion("5.1.341");
        FReg->OverrideExefileCompanyName("QEL");
        FReg->OverrideExefileProductName("Kalorimax");
        FReg->OverrideExefileFileFlags(0);
        FReg->OverrideTempPath(folder + "/tmp/");
        SetQELVerReg(FReg.get());
    }

    // Fills the same results in two forms, hourly series per year slot and sums per month. The
    // sums are taken from the series, so a view reading one form agrees with a view reading the
    // other.
    void FillResults()
    {
        TEnergyPlantCalc& c = *GetEnergyPlantCalc();
        c.SetFullPeriodCalculated(true);
        c.InitializeResultArrays(18);
        Boiler->PowerInputTimeSeries = std::make_unique<TFuelSeriesDic>();
        Boiler->PowerOutputTimeSeries = std::make_unique<TFuelSeriesDic>();
        const TDateTime start = EncodeDate(2024, 7, 1);
        for (int32_t y = 0; y < 2; ++y) {
            // The second slot is cut at the calculation's end: it runs from 1 July 2025 to 1
            // January 2026, six months instead of twelve.
            const TDateTime y0 = IncMonth(start, 12 * y), y1 = std::min(IncMonth(y0, 12), EncodeDate(2026, 1, 1));
            auto heat = std::make_unique<TTimeValue>(), gas = std::make_unique<TTimeValue>();
            // Dates count in days, so the difference times 24 gives hours, rounded to remove
            // floating-point error. The slots cover hours 0 to 8759 and 8760 to 13175; h does not
            // restart with the second year.
            const int64_t h0 = std::llround((y0 - start) * 24), h1 = std::llround((y1 - start) * 24);
            for (int64_t h = h0; h < h1; ++h) {
                heat->InsertTimeValue(start + h / 24.0, ConvHeatAt(h));
                gas->InsertTimeValue(start + h / 24.0, 1.5 * ConvHeatAt(h));
            }
            // A value holds until the next time point, so the zero at y1 ends the last hour.
            heat->InsertTimeValue(y1, 0);
            gas->InsertTimeValue(y1, 0);
            // Months count from July 2024: 0 to 11 in the first slot, 12 to 17 in the second.
            for (int32_t m = 12 * y; m < 18 && m < 12 * (y + 1); ++m) {
                const TDateTime m0 = IncMonth(start, m), m1 = IncMonth(m0, 1);
                // The sums have to be taken here, before the series are moved into the boiler's
                // dictionaries below.
                c.SetMFuelProduction2(m, 0, 0, fctAll, heat->SumValue(m0, m1));
                c.SetMFuelConsumption2(m, 0, 4, fctAll, gas->SumValue(m0, m1));
            }
            if (y == 1) {
                // Missing heat production only in the second year: 2 MW from 1 Oct 2025.
                auto miss = std::make_unique<TTimeValue>();
                miss->InsertTimeValue(y0, 0);
                // 2 MW over the 92 days from October to December make 4416 MWh.
                miss->InsertTimeValue(EncodeDate(2025, 10, 1), 2);
                miss->InsertTimeValue(y1, 0);
                Site->AInternalMissingProduction().Add(100, 1, std::move(miss));
            }
            (*Boiler->PowerOutputTimeSeries)["Heat"].push_back(std::move(heat));
            (*Boiler->PowerInputTimeSeries)["Gas"].push_back(std::move(gas));
        }
        // The results filled above stand for a finished calculation.
        Main->ResetCalcDataChanged();
    }

    // Undoes SetUp. The current project is unset before the list destroys it, and the Finalize
    // calls come before the services are emptied. After Clear() the pointers Main, Pid, Boiler and
    // Site must not be used.
    void TearDown() override
    {
        SetCurrentKVMain(nullptr);
        KVMainList().Clear();
        FinalizeUnitsUnits();
        FinalizeSitesUnits();
        ClearRootDataCBs();
        NeighbourServices() = {};
        SitesServices() = {};
        ExtCondServices() = {};
        UnitsServices() = {};
        UnregisterQELDialogsImpl();
        THeadlessDialogs::Clear();
        SetSettings(nullptr);
        KXAppContext().Reset();
        SetQELVerReg(nullptr);
    }

    // The "/" in the date format stands for DateSeparator, so dates read 01.07.2024. FileName
    // stays unset, so a caller that keeps the default ddFile has to set it.
    static TConversionExportOptions Options(TResolution Res, TDataDestination Dest = ddFile)
    {
        TConversionExportOptions o;
        o.Format.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
        o.Format.DateSeparator = QLatin1Char('.');
        o.Format.ShortTimeFormat = QStringLiteral("hh:nn");
        o.DecimalChar = QLatin1Char(',');
        o.Resolution = Res;
        o.Destination = Dest;
        o.ProjectFile = QStringLiteral("/projects/plant.kxpx");
        return o;
    }
    // A fixed clock for the head line, which then reads 14.12.2026 and 17:45 on every run.
    static TDateTime FixedNow() { return EncodeDate(2026, 12, 14) + EncodeTime(17, 45, 0, 0); }

    // These four point into the project, which owns the objects.
    TKVMain* Main = nullptr;
    TProjectID* Pid = nullptr;
    TEnergyPlant* Boiler = nullptr;
    TSitedata* Site = nullptr;

private:
    // FReg keeps a plain pointer to the store. Members are destroyed in reverse order, so FReg
    // goes before FStore.
    std::unique_ptr<TRegistryStore> FStore;
    std::unique_ptr<TQELVerReg> FReg;
};

}  // namespace kx::test
