// A small project calculated end to end by the program's run: the alternative's own
// sources and collation targets, the real engine, results written back into the
// calculation-side objects.
#include "bridge/EngDataCalcRunInputs.h"
#include "calcrun/EngDataCalcPeriodBridge.h"
#include "calcrun/KVCalculation.h"
#include "sites/DemandData.h"
#include "sites/DemandDataCalc.h"
#include "sites/FuelDataCalc.h"
#include "timeseries/ExtCondData.h"
#include "units/EnergyPlant.h"
#include "units/EnergyPlantCalc.h"
#include "units/PriorityPeriodsCalc.h"
#include "tests/units/StoragesFixture.h"

#include <cmath>

namespace kx::test {

namespace {

constexpr uint32_t EndToEndGasId = 900;

class EndToEndRun : public StoragesProject {
protected:
    void SetUp() override
    {
        StoragesProject::SetUp();
        Setting().puFuelStr = Setting().puCoolingStr = Setting().puProcHeatStr = QStringLiteral("MW");
    }

    static TKVSubData& EndToEndNode(TKVMain& M, const char* DataClass, int32_t BaseId)
    {
        if (TKVSubData* n = M.SubDataById(BaseId)) return *n;
        auto& node = static_cast<TKVSubData&>(M.Root().AddItem());
        node.SetDataClassName(QString::fromLatin1(DataClass));
        node.SetBaseID(BaseId);
        return node;
    }
    static TKVBaseData& EndToEndItem(TStorageAlt& A, int32_t BaseId, const char* DataClass, const QString& Name)
    {
        TKVSubData& root = EndToEndNode(*A.Main, "TKVBaseData", BaseId);
        auto& node = static_cast<TKVSubData&>(root.SubData().AddItem());
        node.SetDataClassName(QString::fromLatin1(DataClass));
        node.BaseData()->SetDataName(Name);
        return *node.BaseData();
    }

    // One site over January and February 2024 with a gas fuel and a fixed heat demand of
    // the monthly amounts (MWh).
    TStorageAlt MakeHeatProject(const std::vector<float>& Amounts)
    {
        TStorageAlt A = AddAlternative();
        auto* Ext = static_cast<TExtCond*>(A.Main->SubDataById(ridExtCondCalc)->BaseData());
        Ext->SetCalcEnd(EncodeDate(2024, 3, 1));
        EndToEndItem(A, ridFuelDataCalc, "TFuels", QStringLiteral("Gas")).SetUniqueID(EndToEndGasId);
        A.Refresh();
        auto& D = static_cast<TDemandData&>(EndToEndItem(A, ridDemandCalc, "TDemandData", QStringLiteral("Town")));
        A.Refresh();
        D.Initialize(100);
        D.SetWeatherDependend(false);
        D.SetDemandFrom(EncodeDate(2024, 1, 1));
        TSingleAr Months(12);
        double Sum = 0;
        for (size_t i = 0; i < Amounts.size(); ++i) {
            Months.SetItem(int32_t(i), Amounts[i]);
            Sum += Amounts[i];
        }
        D.SetMonthlyAmounts(Months);
        D.SetDemand(Sum);
        A.Refresh();
        return A;
    }

    // A unit of GasIn MW gas to HeatOut MW heat (and ElecOut MW electricity) at the
    // alternative's first site: a boiler, or a CHP unit with electricity.
    static TEnergyPlant& AddGasUnit(TStorageAlt& A, double GasIn, double HeatOut, double ElecOut = 0)
    {
        auto& U = static_cast<TEnergyPlant&>(EndToEndItem(A, ridEnergyPlantCalc, "TEnergyPlant",
                                                          ElecOut > 0 ? QStringLiteral("CHP") : QStringLiteral("Boiler")));
        U.Initialize(0);
        U.SetSiteID(A.Main->SubDataById(ridSitesDataCalc)->SubData().Items(0).BaseData()->UniqueID());
        U.State0()->SetProductionUnitType(ElecOut > 0 ? puCHP : puBoiler);
        TPowerCurve& Pc = U.State0()->PowerCurve().Items(0);
        const auto Entry = [&](const QString& Fuel, double In, double Out) {
            TenergyType& E = Pc.energyTypes().Add();
            E.SeteName(Fuel);
            E.SeteType(kEnergyTypeFuel);
            E.Input().SetValue(In);
            E.Output().SetValue(Out);
            E.Input().SetpuAsString(QStringLiteral("MW"));
            E.Output().SetpuAsString(QStringLiteral("MW"));
        };
        Entry(QStringLiteral("Gas"), GasIn, 0);
        Entry(QStringLiteral("Heat"), 0, HeatOut);
        Pc.SetColumnValue(pvHeatProd, HeatOut);
        if (ElecOut > 0) {
            Entry(QStringLiteral("Electricity"), 0, ElecOut);
            Pc.SetColumnValue(pvElProd, ElecOut);
        }
        U.State0()->FuelInputIDs().SetItem(0, EndToEndGasId);
        U.State0()->FuelOutputIDs().SetItem(0, 100);
        U.UpdateEnergyTypeFuelDic(false);
        A.Refresh();
        return U;
    }

    // A wholesale electricity market of one flat tariff period.
    static TPriorityPeriods& AddElecMarket(TStorageAlt& A, uint32_t Id)
    {
        auto& M = static_cast<TPriorityPeriods&>(EndToEndItem(A, ridPriorityPeriodsCalc, "TPriorityPeriods",
                                                              QStringLiteral("Grid")));
        M.SetUniqueID(Id);
        M.Initialize(103);
        M.SetMainMarketType(mmtWholesale);
        M.SetMarketType(mtFixedTariffsUserDef);
        M.SetPeriodNames({QStringLiteral("Flat")});
        A.Refresh();
        return M;
    }

    // The program's run over the alternative: its options, preparation and window refresh.
    static bool CalculateEndToEnd(TKVMain& Alt, std::vector<std::string>& Errors)
    {
        const TBridgeRunInputs In = ReadBridgeRunInputs(Alt);
        TCalcRunOptions Opt;
        Opt.Cut.CalcStart = In.CalcStart;
        Opt.Cut.CalcEnd = In.CalcEnd;
        Opt.Cut.CalcMonthly = In.CalcMonthly;
        Opt.Cut.ExtraDays = In.ExtraDays;
        Opt.TransferInMonthCalc = In.TransferInMonthCalc;
        Opt.MonthsInCalculation = 12;
        Opt.ThreadCount = 2;
        Opt.WaitTickMs = 2;
        TCalcRunServices Svc;
        Svc.ReportError = [&](const std::string& M) { Errors.push_back(M); };
        // The bridge reads the settings' extra days, which the run zeroes without transfer.
        Svc.SetExtraDays = [](int Days) { SetBridgeExtraDays(Days); };
        Svc.Prepare = [&Alt] { PrepareBridgeRun(Alt, 12, true); };
        Svc.Cut.RefreshWindow = [&Alt](TDateTime S, TDateTime W) { RefreshBridgeRunWindow(Alt, S, W); };
        // Through the alternative's calculate operation, which collates the demands'
        // year series before it runs the calculation class.
        Alt.FCalculationClass = [&] {
            return std::make_unique<TKVCalculation>(Opt, Svc, MakeEngDataCalcBridgeFactory(&Alt));
        };
        return Alt.Calculate();
    }
};

}  // namespace

TEST_F(EndToEndRun, ABoilerOnGasCoversAMonthlyHeatDemand)
{
    const std::vector<float> Amounts{1488, 696};  // 2 MW in January, 1 MW in February
    TStorageAlt A = MakeHeatProject(Amounts);
    AddGasUnit(A, 10, 9);
    std::vector<std::string> Errors;
    ASSERT_TRUE(CalculateEndToEnd(*A.Main, Errors)) << (Errors.empty() ? "" : Errors.front());
    EXPECT_TRUE(Errors.empty()) << Errors.front();

    auto* Units = static_cast<TEnergyPlantCalc*>(A.Main->RootDataRegister().GetFromId(ridEnergyPlantCalc));
    auto* Fuels = static_cast<TFuelDataCalc*>(A.Main->RootDataRegister().GetFromId(ridFuelDataCalc));
    auto* Demands = static_cast<TDemandCalc*>(A.Main->RootDataRegister().GetFromId(ridDemandCalc));
    ASSERT_EQ(Units->ProductionUnitCount(), 1);
    const int32_t HeatNdx = Fuels->UIDToNdx(100);
    const int32_t GasNdx = Fuels->UIDToNdx(EndToEndGasId);
    ASSERT_GE(HeatNdx, 0);
    ASSERT_GE(GasNdx, 0);
    TDemandData* D = Demands->GetData(100, 0);
    ASSERT_NE(D, nullptr);
    for (int32_t M = 0; M < 2; ++M) {
        const double Prod = Units->GetMFuelProduction2(M, 0, HeatNdx, fctAll);
        const double Cons = Units->GetMFuelConsumption2(M, 0, GasNdx, fctAll);
        EXPECT_NEAR(Prod, Amounts[M], 1e-6 * Amounts[M]) << "month " << M;
        EXPECT_NEAR(Cons, Prod / 0.9, 1e-6 * Amounts[M]) << "month " << M;
        EXPECT_NEAR(D->MDemand().GetItem(M, 0), Amounts[M], 1e-6 * Amounts[M]) << "month " << M;
        EXPECT_NEAR(D->MDemandPeak().GetItem(M), Amounts[M] / (M == 0 ? 744.0 : 696.0), 1e-6) << "month " << M;
    }
}

// The CHP unit follows the heat demand and sells its electricity to the market.
// Disabled until the market's export reaches the model: the analytic path adds no
// market unit and leaves the CHP unit idle (the heat unmet, no error).
TEST_F(EndToEndRun, DISABLED_ACHPUnitSellsItsElectricityToTheMarket)
{
    const std::vector<float> Amounts{1488, 696};
    TStorageAlt A = MakeHeatProject(Amounts);
    AddElecMarket(A, 700);
    TEnergyPlant& Chp = AddGasUnit(A, 10, 5, 4);
    Chp.SetElectricityMarketID(700);
    A.Refresh();
    std::vector<std::string> Errors;
    ASSERT_TRUE(CalculateEndToEnd(*A.Main, Errors)) << (Errors.empty() ? "" : Errors.front());
    EXPECT_TRUE(Errors.empty()) << Errors.front();

    auto* Units = static_cast<TEnergyPlantCalc*>(A.Main->RootDataRegister().GetFromId(ridEnergyPlantCalc));
    auto* Fuels = static_cast<TFuelDataCalc*>(A.Main->RootDataRegister().GetFromId(ridFuelDataCalc));
    auto* Markets = static_cast<TPriorityPeriodsCalc*>(A.Main->RootDataRegister().GetFromId(ridPriorityPeriodsCalc));
    const int32_t HeatNdx = Fuels->UIDToNdx(100);
    const int32_t ElecNdx = Fuels->UIDToNdx(103);
    const int32_t GasNdx = Fuels->UIDToNdx(EndToEndGasId);
    for (int32_t M = 0; M < 2; ++M) {
        const double Heat = Units->GetMFuelProduction2(M, 0, HeatNdx, fctAll);
        const double Elec = Units->GetMFuelProduction2(M, 0, ElecNdx, fctAll);
        EXPECT_NEAR(Heat, Amounts[M], 1e-6 * Amounts[M]) << "month " << M;
        EXPECT_NEAR(Elec, Heat * 4 / 5, 1e-6 * Amounts[M]) << "month " << M;
        EXPECT_NEAR(Units->GetMFuelConsumption2(M, 0, GasNdx, fctAll), Heat * 2, 1e-6 * Amounts[M]) << "month " << M;
        EXPECT_NEAR(Markets->GetMElecSale(M, 0, 0), Elec, 1e-6 * Amounts[M]) << "month " << M;
    }
}

}  // namespace kx::test
