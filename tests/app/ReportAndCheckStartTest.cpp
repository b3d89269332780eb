// What the started program does before it checks an alternative for errors and before a
// report window gathers its data: the units' power curves are compiled from their
// present formulas and units, every alternative's for a report; a report knows whether
// an automatic spot market prices the power, and the economy's copy rows start without
// the leading text cells of an earlier report.
#include "document/KVBaseReportForm.h"
#include "document/RepFormDataRegister.h"
#include "economy/EcoReportState.h"
#include "sites/PriorityPeriods.h"
#include "sites/SiteData.h"
#include "tests/app/StartedPlant.h"
#include "units/EnergyPlant.h"
#include "units/PowerCurveData.h"

namespace kx {
namespace {

class ReportAndCheckStart : public test::TStartedPlantTest {
protected:
    ReportAndCheckStart() : TStartedPlantTest(QStringLiteral("reportstart")) {}

    static TEnergyPlant& Unit(TKVMain& Alt, const QString& Name)
    {
        TKVSubData& units = test::Node(Alt, ridEnergyPlantCalc);
        for (int32_t i = 0; i < units.SubData().Count(); ++i)
            if (auto* u = dynamic_cast<TEnergyPlant*>(units.SubData().Items(i).BaseData()); u && u->GetDataName() == Name)
                return *u;
        throw std::runtime_error("no such unit");
    }
    static TPowerCurve& FirstPoint(TEnergyPlant& U) { return U.State0()->PowerCurve().Items(0); }
    static TPowerCurveElement& PowerOutput(TEnergyPlant& U)
    {
        return *FirstPoint(U).energyTypes().getOutputelementByType(QStringLiteral("Electricity"));
    }
};

// The error check of the main window (every alternative, or the current one) compiles
// the curves first: a formula typed into a cell is the one the checks and the run use.
TEST_F(ReportAndCheckStart, TheErrorCheckCompilesThePowerCurveFormulasAsTheyAreNow)
{
    TKVMain& alt = StartWithPlant();
    TPowerCurveElement& power = PowerOutput(Unit(alt, test::dh::Chp));
    power.SetUseEX(true);
    for (const double v : {2.5, 3.0}) {
        power.SetValueEx(QString::number(v));
        alt.UpdateErrorInAlternatives();
        ASSERT_NE(power.PCElemExpr, nullptr);
        EXPECT_EQ(power.PCElemExpr->ComputeN(), v);
    }
}

TEST_F(ReportAndCheckStart, AReportStartsFromTheProjectAsItIsNow)
{
    TKVMain& alt = StartWithPlant();
    // A second alternative with a plant of its own.
    TKVMain& second = *FForm->CreateAlternative(false, 0);
    SetCurrentKVMain(&second);
    second.InitializeDataTree(true);
    test::NewItem<TSitedata>(second, test::Node(second, ridSitesDataCalc), 0, "TSitedata", QStringLiteral("Site 1"));
    test::BuildDistrictHeatingPlant(second, {});
    // A power unit changed in both alternatives since their curves were last refreshed.
    for (TKVMain* a : {&alt, &second}) {
        SetCurrentKVMain(a);
        TPowerCurve& p = FirstPoint(Unit(*a, test::dh::Boiler));
        p.SetColumnUnit(pvHeatProd, QStringLiteral("kW"));
        p.puCached[size_t(pvHeatProd)] = CIllegalConvType;
    }
    SetCurrentKVMain(&second);
    // What the energy conversion summary leaves behind: three text cells per copy line.
    EcoReportState().TextColumnCount = 3;

    struct TCase {
        TMarketType Market;
        bool NotSpotAuto;
    };
    for (const TCase c : {TCase{mtSpotMarketUserDef, true}, TCase{mtSpotMarketAuto, false}}) {
        SCOPED_TRACE(int(c.Market));
        for (TKVMain* a : {&alt, &second}) {
            SetCurrentKVMain(a);
            TKVSubData& markets = test::Node(*a, ridPriorityPeriodsCalc);
            static_cast<TPriorityPeriods*>(markets.SubData().Items(0).BaseData())->SetMarketType(c.Market);
            a->RootDataRegister().UpdateInternalData(0, 0);
        }
        SetCurrentKVMain(&second);
        std::unique_ptr<TKVBaseReportForm> report = CreateReportFormByID(300);
        ASSERT_NE(report, nullptr);
        report->GetData(true, false);
        EXPECT_EQ(report->NotSpotAutoCalc(), c.NotSpotAuto);
        EXPECT_EQ(EcoReportState().TextColumnCount, 0);
        EXPECT_EQ(CurrentKVMain(), &second);
        for (TKVMain* a : {&alt, &second})
            EXPECT_EQ(FirstPoint(Unit(*a, test::dh::Boiler)).puCached[size_t(pvHeatProd)], KXConvType(QStringLiteral("kW")));
    }
}

}  // namespace
}  // namespace kx
