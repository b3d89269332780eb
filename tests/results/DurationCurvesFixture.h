// A two-site project for the duration curves: North with two boilers and a heat
// demand, South sending heat to North through one line, hourly steps. The report's
// first year runs from 1 July 2024 to 1 July 2025 (8760 steps).
#pragma once

#include "tests/results/ResultsFixture.h"

#include "results/DurationCurves.h"
#include "sites/DemandData.h"
#include "sites/DemandDataCalc.h"
#include "sites/TransmissionData.h"
#include "sites/TransmissionDataCalc.h"

namespace kx::test {

// Hour h of the calculation: the second boiler's heat (MW) and what South sends.
inline double SecondBoilerAt(int64_t h) { return 1 + double(h % 5); }
// Hours count from midnight on 1 July 2024, so hour 11 still gives 2 MW and hour 12 gives 0: the
// line carries heat in the first half of each day.
inline double ReceivedAt(int64_t h) { return h % 24 < 12 ? 2.0 : 0.0; }

// The result series are written by hand instead of being calculated. The demand is the exact sum
// of both boilers and the received heat, so a test can compare the stacked areas with known
// totals.
class DurationCurvesProject : public ResultsProject {
protected:
    void SetUp() override
    {
        // The base goes first: the project, its settings and the North site used below come from
        // it.
        ResultsProject::SetUp();
        Pid->SetCalcPeriodLengthMinutes(60);
        TKVSubData* sites = Main->SubDataById(ridSitesDataCalc);
        auto& sn = static_cast<TKVSubData&>(sites->SubData().AddItem());
        sn.SetDataClassName(QStringLiteral("TSitedata"));
        South = static_cast<TSitedata*>(sn.BaseData());
        South->SetDataName(QStringLiteral("South"));

        TKVSubData* units = Main->SubDataById(ridEnergyPlantCalc);
        auto& un = static_cast<TKVSubData&>(units->SubData().AddItem());
        un.SetDataClassName(QStringLiteral("TEnergyPlant"));
        Boiler2 = static_cast<TEnergyPlant*>(un.BaseData());
        Boiler2->SetDataName(QStringLiteral("Boiler2"));
        Boiler2->Initialize(0);
        Boiler2->State0()->SetProductionUnitType(puBoiler);
        TenergyType& e = Boiler2->State0()->PowerCurve().Items(0).energyTypes().Add();
        // This name is also the key under which the boiler's heat series is stored below.
        e.SeteName(QStringLiteral("Heat"));
        e.SeteType(kEnergyTypeFuel);
        e.Output().SetValue(6);
        e.Output().SetpuAsString("MW");
        Boiler2->UpdateEnergyTypeFuelDic(false);

        TKVSubData& demands = ConvRootNode(*Main, "TKVBaseData", ridDemandCalc);
        auto& dn = static_cast<TKVSubData&>(demands.SubData().AddItem());
        dn.SetDataClassName(QStringLiteral("TDemandData"));
        Demand = static_cast<TDemandData*>(dn.BaseData());
        Demand->SetDataName(QStringLiteral("Town"));
        Demand->Initialize(100);

        TKVSubData& lines = ConvRootNode(*Main, "TKVBaseData", ridTransmissionCalc);
        auto& ln = static_cast<TKVSubData&>(lines.SubData().AddItem());
        ln.SetDataClassName(QStringLiteral("TTransmissionData"));
        Line = static_cast<TTransmissionData*>(ln.BaseData());
        Line->SetDataName(QStringLiteral("Line"));
        Line->SetDemandType(dtHeat);
        Line->SetFuelId(100);
        // The register is updated with the new nodes in place, and once more after the site links
        // are set, so that the second pass sees them.
        Main->RootDataRegister().UpdateInternalData(0, 0);
        Boiler2->SetSiteID(Site->UniqueID());
        Demand->SetSiteID(Site->UniqueID());
        Line->SetSiteA(South->UniqueID());
        Line->SetSiteB(Site->UniqueID());
        // Heat flows from A (South) to B (North) only, which is why only an AB series is stored.
        Line->SetSiteBCanTransmitToA(false);
        Main->RootDataRegister().UpdateInternalData(0, 0);

        Boiler2->PowerOutputTimeSeries = std::make_unique<TFuelSeriesDic>();
        Line->InitializeResultArray(18);
        const TDateTime start = EncodeDate(2024, 7, 1);
        for (int32_t y = 0; y < 2; ++y) {
            // The second year would end on 1 July 2026 and is cut at 1 January 2026: year 0 has
            // 8760 hours, year 1 has 184 days or 4416 hours.
            const TDateTime y0 = IncMonth(start, 12 * y), y1 = std::min(IncMonth(y0, 12), EncodeDate(2026, 1, 1));
            // Dates are fractions of a day, so the hours are rounded, not truncated. They keep
            // counting across the years (year 1 starts at 8760), so the cycles do not restart.
            const int64_t h0 = std::llround((y0 - start) * 24), h1 = std::llround((y1 - start) * 24);
            const auto series = [&](auto value) {
                auto s = std::make_unique<TTimeValue>();
                for (int64_t h = h0; h < h1; ++h) s->InsertTimeValue(start + double(h) / 24, value(h));
                // The closing zero marks the end of the last hour and is not an hour of its own.
                s->InsertTimeValue(y1, 0);
                return s;
            };
            (*Boiler2->PowerOutputTimeSeries)["Heat"].push_back(series(SecondBoilerAt));
            Line->SetATransmittedTimeSeriesAB(y, series(ReceivedAt));
            // Hour 0 gives 3 + 1 + 2 = 6 MW.
            Demand->SetACalcDemandData(
                y, series([](int64_t h) { return ConvHeatAt(h) + SecondBoilerAt(h) + ReceivedAt(h); }));
        }
    }

    // Covers the first year. For another year the caller changes YearNdx, CBegin and CEnd
    // together; SiteNdx and SiteId have to name the same site, or be -1 and 0 for all sites
    // combined.
    TDurationCurveRequest Request(int32_t GraphType, int32_t SiteNdx = 0, uint32_t SiteId = 0) const
    {
        TDurationCurveRequest r;
        r.FuelId = 100;
        r.GraphType = GraphType;
        r.SiteNdx = SiteNdx;
        r.SiteId = SiteId;
        r.CBegin = EncodeDate(2024, 7, 1);
        r.CEnd = EncodeDate(2025, 7, 1);
        return r;
    }

    // Borrowed from the project's nodes and set in SetUp; a test must not delete them.
    TSitedata* South = nullptr;
    TEnergyPlant* Boiler2 = nullptr;
    TDemandData* Demand = nullptr;
    TTransmissionData* Line = nullptr;
};

}  // namespace kx::test
