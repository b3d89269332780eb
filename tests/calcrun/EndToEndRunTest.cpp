// A small project calculated end to end by the program's run: the alternative's own
// sources and collation targets, the real engine, results written back into the
// calculation-side objects.
#include "bridge/BridgeRegister.h"
#include "bridge/EngDataCalcContext.h"
#include "bridge/EngDataCalcRunInputs.h"
#include "calcrun/EngDataCalcPeriodBridge.h"
#include "calcrun/KVCalculation.h"
#include "economy/EcoDataCalc.h"
#include "economy/EconomyData.h"
#include "economy/EconomyServices.h"
#include "economy/EconomyUnits.h"
#include "economy/EcoKeyFigures.h"
#include "economy/EnvironmentMethods.h"
#include "economy/KVBaseReportEcoForm.h"
#include "engine/EngCalculation.h"
#include "foundation/QELVerRegDm.h"
#include "tests/support/TestSupport.h"
#include "sites/DemandData.h"
#include "sites/DemandDataCalc.h"
#include "sites/FuelDataCalc.h"
#include "sites/StrategyData.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondData.h"
#include "timeseries/ExtCondWeather.h"
#include "units/EnergyPlant.h"
#include "units/EnergyPlantCalc.h"
#include "units/PriorityPeriodsCalc.h"
#include "units/StrategyPriorities.h"
#include "units/UnitsServices.h"
#include "units/StStorageFuelData.h"
#include "tests/calcrun/ForwardingBridge.h"
#include "tests/units/StoragesFixture.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>

namespace kx::test {

namespace {

constexpr uint32_t EndToEndGasId = 900;

// Holds the builds of the periods it is given until both have begun (bounded), so that
// two real builds surely run side by side.
class TMeetingBridge : public TForwardingBridge {
public:
    struct TMeeting {
        std::mutex Mutex;
        std::condition_variable Cond;
        int Arrived = 0;
    };
    TMeetingBridge(std::unique_ptr<TCalcPeriodBridge> Real, TMeeting* Meeting)
        : TForwardingBridge(std::move(Real)), FMeeting(Meeting)
    {
    }
    void BuildModel(const TEngCalcData& Period, TeEngDataCalcContext& Context) override
    {
        if (FMeeting) {
            std::unique_lock Lock(FMeeting->Mutex);
            ++FMeeting->Arrived;
            FMeeting->Cond.notify_all();
            FMeeting->Cond.wait_for(Lock, std::chrono::seconds(20), [this] { return FMeeting->Arrived >= 2; });
        }
        TForwardingBridge::BuildModel(Period, Context);
    }

private:
    TMeeting* FMeeting;
};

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

    // One site from January 2024 to CalcEnd (March by default) with a gas fuel and a
    // fixed heat demand of the monthly amounts (MWh).
    TStorageAlt MakeHeatProject(const std::vector<float>& Amounts, TDateTime CalcEnd = EncodeDate(2024, 3, 1))
    {
        TStorageAlt A = AddAlternative();
        auto* Ext = static_cast<TExtCond*>(A.Main->SubDataById(ridExtCondCalc)->BaseData());
        Ext->SetCalcEnd(CalcEnd);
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
    static bool CalculateEndToEnd(TKVMain& Alt, std::vector<std::string>& Errors, bool Threading = true,
                                  int32_t Months = 12,
                                  const std::function<std::unique_ptr<TCalcPeriodBridge>(
                                      std::unique_ptr<TCalcPeriodBridge>, const TEngCalcData&)>& Wrap = {})
    {
        const TBridgeRunInputs In = ReadBridgeRunInputs(Alt);
        TCalcRunOptions Opt;
        Opt.Cut.CalcStart = In.CalcStart;
        Opt.Cut.CalcEnd = In.CalcEnd;
        Opt.Cut.CalcMonthly = In.CalcMonthly;
        Opt.Cut.ExtraDays = In.ExtraDays;
        Opt.TransferInMonthCalc = In.TransferInMonthCalc;
        Opt.Threading = Threading;
        Opt.MonthsInCalculation = Months;
        Opt.ThreadCount = 3;
        Opt.WaitTickMs = 2;
        TCalcRunServices Svc;
        Svc.ReportError = [&](const std::string& M) { Errors.push_back(M); };
        // The bridge reads the settings' extra days, which the run zeroes without transfer.
        Svc.SetExtraDays = [](int Days) { SetBridgeExtraDays(Days); };
        Svc.Prepare = [&Alt, Months] { PrepareBridgeRun(Alt, Months, true); };
        Svc.Cut.RefreshWindow = [&Alt](TDateTime S, TDateTime W, bool First) {
            RefreshBridgeRunWindow(Alt, S, W, First);
        };
        // Through the alternative's calculate operation, which collates the demands'
        // year series before it runs the calculation class.
        Alt.FCalculationClass = [&] {
            TCalcPeriodBridgeFactory Real = MakeEngDataCalcBridgeFactory(&Alt);
            if (Wrap)
                Real = [Real, &Wrap](const TEngCalcData& Period) { return Wrap(Real(Period), Period); };
            return std::make_unique<TKVCalculation>(Opt, Svc, Real);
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

// The CHP unit (10 MW gas to 5 MW heat and 4 MW electricity, part load) follows a heat
// demand of 2 MW in January and 1 MW in February and sells all of its electricity, on
// the priority path and through the solver (cbc) with the market's export unit.
class EndToEndChpRun : public EndToEndRun, public ::testing::WithParamInterface<bool> {};

TEST_P(EndToEndChpRun, ACHPUnitSellsItsElectricityToTheMarket)
{
    const std::vector<float> Amounts{1488, 696};
    TStorageAlt A = MakeHeatProject(Amounts);
    if (GetParam()) {
        A.Pid->SetUseMilpSolver(true);
        A.Pid->SetSolverEngine(solvEngCbc);
    }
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
    // January: 744 h at 0.4 of full load; February: 696 h at 0.2.
    struct {
        double Heat, Elec, Gas, SalePeak;
    } const Expected[2] = {{1488, 1190.4, 2976, 1.6}, {696, 556.8, 1392, 0.8}};
    for (int32_t M = 0; M < 2; ++M) {
        const auto& E = Expected[M];
        EXPECT_NEAR(Units->GetMFuelProduction2(M, 0, HeatNdx, fctAll), E.Heat, 1e-6) << "month " << M;
        EXPECT_NEAR(Units->GetMFuelProduction2(M, 0, ElecNdx, fctAll), E.Elec, 1e-6) << "month " << M;
        EXPECT_NEAR(Units->GetMFuelConsumption2(M, 0, GasNdx, fctAll), E.Gas, 1e-6) << "month " << M;
        EXPECT_NEAR(Markets->GetMElecSale(M, 0, 0), E.Elec, 1e-6) << "month " << M;
        EXPECT_NEAR(Markets->GetMElecSalePeak(M, 0, 0), E.SalePeak, 1e-9) << "month " << M;
        EXPECT_NEAR(Markets->GetMElecPurchase(M, 0, 0), 0.0, 1e-9) << "month " << M;
    }
}

// The environment methods of a calculated project get their values when an economy
// report gathers its data, through the hook the bridge installs at start-up.
class EndToEndEnvironment : public EndToEndRun {
protected:
    void SetUp() override
    {
        EndToEndRun::SetUp();
        // The report's heading lines read the product version from the settings.
        Store = std::make_unique<TRegistryStore>(NewTempFolder("envreport") + "/settings.kxreg");
        Reg = std::make_unique<TQELVerReg>();
        Reg->SetStore(Store.get());
        Reg->OverrideExefileVersionFloat(5.1);
        Reg->OverrideExefileVersion("5.1.341");
        Reg->OverrideExefileCompanyName("QEL");
        Reg->OverrideExefileProductName("Kalorimax");
        SetQELVerReg(Reg.get());
        RegisterEconomyUnits();
        RegisterBridgeUnits();
    }
    void TearDown() override
    {
        FinalizeBridgeUnits();
        EndToEndRun::TearDown();
        FinalizeEconomyUnits();
        EconomyServices() = TEconomyServices{};
        SetQELVerReg(nullptr);
    }
    std::unique_ptr<TRegistryStore> Store;
    std::unique_ptr<TQELVerReg> Reg;
};

TEST_F(EndToEndEnvironment, AnEconomyReportGathersTheMethodsOfTheCalculatedProject)
{
    ASSERT_TRUE(EconomyServices().CalculateEnvirMethods);
    const std::vector<float> Amounts{1488, 696};
    TStorageAlt A = MakeHeatProject(Amounts);
    TKVSubData& Env = EndToEndNode(*A.Main, "TEnvironmentdata", 750);
    static_cast<TEconomyData*>(Env.BaseData())->SetPaymentType(ptEnvironmentGroup);
    auto& Methods = static_cast<TKVSubData&>(Env.SubData().AddItem());
    Methods.SetDataClassName(QStringLiteral("TEnvirMethodsBaseData"));
    auto& MethodNode = static_cast<TKVSubData&>(Methods.SubData().AddItem());
    MethodNode.SetDataClassName(QStringLiteral("TEnvirMethodsData"));
    auto& Method = *static_cast<TEnvirMethodsData*>(MethodNode.BaseData());
    Method.SetDataName(QStringLiteral("Town CO2"));
    EndToEndNode(*A.Main, "TecoExtCondBaseData", 800);
    AddGasUnit(A, 10, 9);
    TEnvironFactorCollection Factors;
    TEnvironFactor& F = Factors.Add();
    F.FuelID = EndToEndGasId;
    F.ImportFactor = 200;
    Method.SetEnvironFactors(Factors);
    Method.SetenvMethodFormula(QStringLiteral("Input(Boiler;Gas)*CO2factorImport(Gas)/Demand(Town)"));
    A.Refresh();
    std::vector<std::string> Errors;
    ASSERT_TRUE(CalculateEndToEnd(*A.Main, Errors)) << (Errors.empty() ? "" : Errors.front());
    Method.MKeyValue().Fill(-1);
    Method.AKeyValue().Fill(-1);

    TKVBaseReportEcoForm Form;
    Form.GetData(false, false);
    EXPECT_TRUE(Form.GetDataErrors.isEmpty());
    // 200 kg per MWh of gas at 90 % efficiency: 222 kg per MWh of heat in both months
    // and over the year.
    for (int32_t M = 0; M < 2; ++M) EXPECT_NEAR(Method.MKeyValue().GetItem(M), 200 / 0.9, 1e-6) << "month " << M;
    EXPECT_NEAR(Method.AKeyValue().GetItem(0), 200 / 0.9, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(PriorityAndSolverPath, EndToEndChpRun, ::testing::Bool());

// The CHP unit sells on a spot market whose prices are an hourly series and that has no
// tariff periods; the economy prices the sale by that series, the gas by a fixed price
// and by a second series.
class EndToEndSpotRun : public EndToEndEnvironment {
protected:
    void SetUp() override
    {
        EndToEndEnvironment::SetUp();
        // As the program's start-up: payment formulas know the series' symbols.
        EconomyServices().SetupFormularsWeather2 = [](TKXArtExpression& Expr) {
            if (TExtCondCalc* c = GetExtCondCalc()) c->SetupFormularsWeather2(Expr);
        };
    }

    // An hourly series from January 2024 until the calculation's end (one more point at
    // the end), with the values of Price(h).
    static TExtCondWeather& AddHourlySeries(TStorageAlt& A, const QString& Symbol, TDateTime End,
                                            const std::function<double(int)>& Price)
    {
        TKVSubData& root = *A.Main->SubDataById(ridExtCondCalc);
        TKVSubData* group = nullptr;
        for (int32_t i = 0; i < root.SubData().Count() && !group; ++i)
            if (root.SubData().Items(i).DataClassName() == QLatin1String("TExtCondSubDataTimeSeries"))
                group = &root.SubData().Items(i);
        if (!group) {
            group = &static_cast<TKVSubData&>(root.SubData().AddItem());
            group->SetDataClassName(QStringLiteral("TExtCondSubDataTimeSeries"));
        }
        auto& node = static_cast<TKVSubData&>(group->SubData().AddItem());
        node.SetDataClassName(QStringLiteral("TExtCondWeather"));
        auto& W = *static_cast<TExtCondWeather*>(node.BaseData());
        W.SetDataName(Symbol + QStringLiteral(" price"));
        W.SetSymbol(Symbol);
        const TDateTime Start = EncodeDate(2024, 1, 1);
        const int Hours = int(std::lround((End - Start) * 24));
        for (int h = 0; h <= Hours; ++h) W.WeatherData().InsertTimeValue(Start + double(h) / 24, Price(std::min(h, Hours - 1)));
        A.Refresh();
        return W;
    }
    static TEconomyData& AddPaymentGroup(TStorageAlt& A, const QString& Name)
    {
        TKVSubData& eco = EndToEndNode(*A.Main, "TecoExtCondBaseData", ridEconomyDataCalc);
        auto& node = static_cast<TKVSubData&>(eco.SubData().AddItem());
        node.SetDataClassName(QStringLiteral("TEconomyData"));
        auto& G = *static_cast<TEconomyData*>(node.BaseData());
        G.SetDataName(Name);
        G.SetPaymentType(ptPaymentGroup);
        return G;
    }
    // A payment of the group; a price series when Series is given (with the amount
    // factor the item was stored with), else the fixed price.
    static TEconomyData& AddPayment(TStorageAlt& A, TEconomyData& Group, const QString& Name, const QString& Quantity,
                                    float Price, const QString& Series = QString())
    {
        TKVSubData& parent = *A.Main->GetSubData(&Group);
        auto& node = static_cast<TKVSubData&>(parent.SubData().AddItem());
        node.SetDataClassName(QStringLiteral("TEconomyData"));
        auto& P = *static_cast<TEconomyData*>(node.BaseData());
        P.SetDataName(Name);
        P.SetPaymentType(ptPayment);
        P.SetPaymentSelectFormular(Quantity);
        P.SetAmount(Price);
        if (!Series.isEmpty()) {
            P.SetPriceAsTS(true);
            P.SetPriceAsTSString(Series);
        }
        return P;
    }

    static double SpotPrice(int h) { return 52 + 21 * std::sin(2 * 3.14159265358979 * h / 24) + h % 7; }
    static double GasSeriesPrice(int h) { return 30 + (h / 24) % 5; }

    TStorageAlt MakeSpotProject()
    {
        const TDateTime End = EncodeDate(2024, 3, 1);
        TStorageAlt A = MakeHeatProject({1488, 696}, End);
        const TExtCondWeather& Spot = AddHourlySeries(A, QStringLiteral("SPOT"), End, SpotPrice);
        AddHourlySeries(A, QStringLiteral("GASP"), End, GasSeriesPrice);
        TPriorityPeriods& M = AddElecMarket(A, 700);
        M.SetMarketType(mtSpotMarketUserDef);
        M.SetPeriodNames({});
        M.SetExternID(Spot.UniqueID());
        TEnergyPlant& Chp = AddGasUnit(A, 10, 5, 4);
        Chp.SetElectricityMarketID(700);
        TEconomyData& Revenues = AddPaymentGroup(A, QStringLiteral("Revenues"));
        TEconomyData& Expenditures = AddPaymentGroup(A, QStringLiteral("Expenditures"));
        // The payment editor stores the amount factor 1 with a price series.
        Sale = &AddPayment(A, Revenues, QStringLiteral("Power sale"), QStringLiteral("Output(CHP;Electricity)"), 1,
                           QStringLiteral("SPOT(_)"));
        Gas = &AddPayment(A, Expenditures, QStringLiteral("Gas purchase"), QStringLiteral("Input(CHP;Gas)"), 35);
        // A series price scaled by the amount (half of the gas is bought at the series).
        GasIndexed = &AddPayment(A, Expenditures, QStringLiteral("Gas indexed"), QStringLiteral("Input(CHP;Gas)"), 0.5f,
                                 QStringLiteral("GASP(_)"));
        A.Refresh();
        return A;
    }

    // Sum over the hours of month M (from January 2024) of the CHP unit's power of the
    // carrier times Price(h).
    static double HourlySum(TStorageAlt& A, const QString& Carrier, bool Output, int32_t M,
                            const std::function<double(int)>& Price)
    {
        auto* Units = static_cast<TEnergyPlantCalc*>(A.Main->RootDataRegister().GetFromId(ridEnergyPlantCalc));
        const TTimeValue* P = Output ? Units->AGetPowerOutputTimeSeries2(0, Carrier, 0)
                                     : Units->AGetPowerInputTimeSeries2(0, Carrier, 0);
        if (!P) return NAN;
        const TDateTime Start = EncodeDate(2024, 1, 1);
        const TDateTime From = IncMonth(Start, M), To = IncMonth(Start, M + 1);
        double sum = 0;
        for (int h = int(std::lround((From - Start) * 24)); Start + double(h) / 24 < To - 1e-9; ++h)
            sum += P->Value(Start + double(h) / 24) * Price(h);
        return sum;
    }

    TEconomyData* Sale = nullptr;
    TEconomyData* Gas = nullptr;
    TEconomyData* GasIndexed = nullptr;
};

// The run completes with the exchange booked in the market's one group, and every
// payment is the hourly quantity times its price: the sale at the spot series, the gas
// at the fixed price and at the gas series scaled by its amount.
TEST_F(EndToEndSpotRun, SeriesPricedPaymentsOnASpotMarketWithoutTariffPeriods)
{
    TStorageAlt A = MakeSpotProject();
    std::vector<std::string> Errors;
    ASSERT_TRUE(CalculateEndToEnd(*A.Main, Errors)) << (Errors.empty() ? "" : Errors.front());
    EXPECT_TRUE(Errors.empty()) << Errors.front();

    auto* Units = static_cast<TEnergyPlantCalc*>(A.Main->RootDataRegister().GetFromId(ridEnergyPlantCalc));
    auto* Fuels = static_cast<TFuelDataCalc*>(A.Main->RootDataRegister().GetFromId(ridFuelDataCalc));
    auto* Markets = static_cast<TPriorityPeriodsCalc*>(A.Main->RootDataRegister().GetFromId(ridPriorityPeriodsCalc));
    const int32_t ElecNdx = Fuels->UIDToNdx(103);
    const int32_t GasNdx = Fuels->UIDToNdx(EndToEndGasId);
    double sale = 0, gasCost = 0, gasIndexed = 0;
    for (int32_t M = 0; M < 2; ++M) {
        const double Elec = Units->GetMFuelProduction2(M, 0, ElecNdx, fctAll);
        const double GasMWh = Units->GetMFuelConsumption2(M, 0, GasNdx, fctAll);
        ASSERT_GT(Elec, 0.0) << "month " << M;
        EXPECT_NEAR(Markets->GetMElecSale(M, 0, 0), Elec, 1e-6 * Elec) << "month " << M;
        EXPECT_NEAR(Markets->GetMElecSale(M, -1, 0), Elec, 1e-6 * Elec) << "month " << M;
        EXPECT_GT(Markets->GetMElecSalePeak(M, 0, 0), 0.0) << "month " << M;
        TTimeValueRec none;
        none.Value = -1;
        EXPECT_GT(Markets->GetMExportPeak(0, 0, M, none).Value, 0.0) << "month " << M;

        const double Revenue = HourlySum(A, QStringLiteral("Electricity"), true, M, SpotPrice);
        const double GasAtSeries = 0.5 * HourlySum(A, QStringLiteral("Gas"), false, M, GasSeriesPrice);
        EXPECT_NEAR(HourlySum(A, QStringLiteral("Electricity"), true, M, [](int) { return 1.0; }), Elec, 1e-6 * Elec);
        EXPECT_NEAR(Sale->MIncome().GetItem(M), Revenue, 1e-6 * Revenue) << "month " << M;
        EXPECT_NEAR(Gas->MIncome().GetItem(M), 35 * GasMWh, 1e-6 * 35 * GasMWh) << "month " << M;
        EXPECT_NEAR(GasIndexed->MIncome().GetItem(M), GasAtSeries, 1e-6 * GasAtSeries) << "month " << M;
        sale += Revenue;
        gasCost += 35 * GasMWh;
        gasIndexed += GasAtSeries;
    }
    EXPECT_NEAR(CalcYearRevenues(0), sale, 1e-6 * sale);
    EXPECT_NEAR(CalcYearOperationExpenditures(0), gasCost + gasIndexed, 1e-6 * (gasCost + gasIndexed));
}

// A price series formula of the series' symbol alone is no formula: the series is a
// function of the time ("SPOT(_)"). The run stops with the payment's and the formula's
// name in its error, not only with the run's general failure.
// The CHP unit's net production cost per MWh of heat at full load (10 MW gas, 5 MW heat,
// 4 MW electricity) prices the power sale at the electricity price it is asked at, both
// without a time (the strategy report, the series' operation-impact test) and at an
// hour of the run (the priority path gives the hour's spot price): the sale is
// -4/5 x price, the gas at its fixed price 10/5 x 35 whatever the electricity price.
TEST_F(EndToEndSpotRun, TheNetProductionCostPricesTheSaleAtTheGivenSpotPrice)
{
    TStorageAlt A = MakeSpotProject();
    std::vector<std::string> Errors;
    ASSERT_TRUE(CalculateEndToEnd(*A.Main, Errors)) << (Errors.empty() ? "" : Errors.front());
    auto* Units = static_cast<TEnergyPlantCalc*>(A.Main->RootDataRegister().GetFromId(ridEnergyPlantCalc));
    TEnergyPlant& Chp = *Units->GetProdUnit(0);
    TNPCFormulaSet F;
    F.Build(ectNPO, false);
    ASSERT_EQ(F.Prices.size(), 3u);
    const size_t SaleNdx = size_t(Sale->PaymentNdx), GasNdx = size_t(Gas->PaymentNdx);
    for (const TDateTime T : {0.0, EncodeDate(2024, 1, 15) + 13.0 / 24}) {
        std::vector<double> Aar;
        const auto Npc = [&](double Price) {
            return Chp.CalcNPCPriority(F.Prices, F.Amounts, 0, T, Price, nullptr, Aar, true, -2147483647.0, false);
        };
        const double At100 = Npc(100);
        ASSERT_EQ(Aar.size(), 3u);
        EXPECT_NEAR(Aar[SaleNdx], -0.8 * 100, 1e-9) << "time " << T;
        EXPECT_NEAR(Aar[GasNdx], 2 * 35, 1e-9) << "time " << T;
        const double At2000 = Npc(2000);
        EXPECT_NEAR(Aar[SaleNdx], -0.8 * 2000, 1e-9) << "time " << T;
        EXPECT_NEAR(Aar[GasNdx], 2 * 35, 1e-9) << "time " << T;
        EXPECT_NEAR(At2000 - At100, -0.8 * 1900, 1e-6) << "time " << T;
        // The price formulas still belong to their payments after the call.
        EXPECT_EQ(F.Prices[SaleNdx]->DataObj(), Sale);
    }
}

// The priorities of a build's net-production-cost passes are those of the general path
// (CalcNPCPriority at every step), to the bit, with the CHP unit's electricity a formula
// of the hour's spot price: the sale's amount, which reads the load point alone, is
// taken again from an earlier step only while the point stays as it is; an amount that
// also reads the time ("Gas indexed" here) is evaluated at every step.
TEST_F(EndToEndSpotRun, PrioritiesOfAPointThatChangesHourByHourAreThoseOfTheGeneralPath)
{
    TStorageAlt A = MakeSpotProject();
    AddGasUnit(A, 2.5, 2);
    auto* Units = static_cast<TEnergyPlantCalc*>(A.Main->RootDataRegister().GetFromId(ridEnergyPlantCalc));
    TPowerCurve& Curve = Units->GetProdUnit(0)->State0()->PowerCurve().Items(0);
    TPowerCurveElement* Elec = Curve.energyTypes().getOutputelementByType(QStringLiteral("Electricity"));
    ASSERT_TRUE(Elec);
    Elec->SetValueEx(QStringLiteral("IF(SPOT(_)>60;4;3)"));
    Elec->SetUseEX(true);
    GasIndexed->SetPaymentSelectFormular(QStringLiteral("Input(CHP;Gas)*IF(GASP(_)>32;1;0\t5)"));
    A.Refresh();

    // Each period's priorities after its build: unit by unit, state 0, every step.
    struct TRecorder : TForwardingBridge {
        using TForwardingBridge::TForwardingBridge;
        std::vector<double>* Into = nullptr;
        std::mutex* Mutex = nullptr;
        void BuildModel(const TEngCalcData& Period, TeEngDataCalcContext& Context) override
        {
            TForwardingBridge::BuildModel(Period, Context);
            std::lock_guard Lock(*Mutex);
            for (int32_t n = 0; n < Context.FCalc->Nodes().Count(); ++n) {
                TeEngNode* node = Context.FCalc->Nodes().Items(n);
                for (int32_t k = 0; k < node->EnergyConversionUnits().Count(); ++k) {
                    TeEngEnergyConversionUnit* u = node->EnergyConversionUnits().Items(k);
                    for (int32_t i = 0; i <= Context.FCalc->NumberOfPeriods(); ++i)
                        Into->push_back(u->GetPriority(0, i));
                }
            }
        }
    };
    const auto Priorities = [&] {
        std::vector<double> Seen;
        std::mutex Mutex;
        std::vector<std::string> Errors;
        EXPECT_TRUE(CalculateEndToEnd(*A.Main, Errors, false, 12,
                                      [&](std::unique_ptr<TCalcPeriodBridge> Real, const TEngCalcData&) {
                                          auto r = std::make_unique<TRecorder>(std::move(Real));
                                          r->Into = &Seen;
                                          r->Mutex = &Mutex;
                                          return r;
                                      }))
            << (Errors.empty() ? "" : Errors.front());
        return Seen;
    };
    ASSERT_TRUE(UnitsServices().BindNPCPayments);
    const std::vector<double> Bound = Priorities();
    // Without bound payments every step takes the general path.
    const auto Bind = std::exchange(UnitsServices().BindNPCPayments, {});
    const std::vector<double> General = Priorities();
    UnitsServices().BindNPCPayments = Bind;
    ASSERT_FALSE(Bound.empty());
    ASSERT_EQ(Bound.size(), General.size());
    EXPECT_EQ(std::memcmp(Bound.data(), General.data(), Bound.size() * sizeof(double)), 0);
    // The CHP unit's priorities take more values than the spot price alone would give it
    // with a fixed point (the point changes with the price).
    std::set<double> Distinct(Bound.begin(), Bound.end());
    EXPECT_GT(Distinct.size(), 20u);
}

TEST_F(EndToEndSpotRun, APriceSeriesOfTheSymbolAloneStopsTheRunNamingPaymentAndFormula)
{
    TStorageAlt A = MakeSpotProject();
    Sale->SetPriceAsTSString(QStringLiteral("SPOT"));
    A.Refresh();
    const auto ExpectNamed = [](const QString& Text) {
        EXPECT_TRUE(Text.contains(QLatin1String("Power sale")) && Text.contains(QLatin1String("\"SPOT\"")) &&
                    Text.contains(QLatin1String("\"SPOT(_)\"")))
            << Text.toStdString();
    };
    // The check before a run refuses it with the item's error in the alternative's list.
    EXPECT_FALSE(A.Main->ReadyForCalculation(false));
    ExpectNamed(A.Main->ErrorList().join(QLatin1Char('\n')));
    // A run started without the check stops with the same error.
    std::vector<std::string> Errors;
    QString RunError;
    try {
        EXPECT_FALSE(CalculateEndToEnd(*A.Main, Errors));
        for (const std::string& E : Errors) RunError += QString::fromStdString(E) + QLatin1Char('\n');
    } catch (const Exception& E) {
        RunError = E.Message();
    }
    ExpectNamed(RunError);
}

// The user-defined strategy on the spot market ranks the CHP unit by a function of the
// spot price, "IF(SPOT(_)>55.5;1;3)", and the boiler (2 MW) by the number 2: in the hours
// above 55.5 EUR/MWh the CHP unit comes first, below the boiler. Either unit covers the
// demand alone (2 MW in January, 1 MW in February), so the unit first in an hour makes
// all of its heat. The maximum-allowed function of the boiler, which consumes only gas,
// changes nothing; a function that cannot be calculated stops the run naming the unit.
class EndToEndPriorityFunctionRun : public EndToEndSpotRun {
protected:
    TStorageAlt MakeProject(const QString& ChpFunction)
    {
        TStorageAlt A = MakeSpotProject();
        TEnergyPlant& Boiler = AddGasUnit(A, 2.5, 2);
        auto* S = dynamic_cast<TStrategyData*>(EndToEndNode(*A.Main, "TStrategyData", ridStrategyDataCalc).BaseData());
        if (S) S->SetStrategyMode(smUserDefined);
        A.Refresh();
        EXPECT_EQ(GetStrategyDataCalc() ? GetStrategyDataCalc()->GetData() : nullptr, S);
        auto* Units = static_cast<TEnergyPlantCalc*>(A.Main->RootDataRegister().GetFromId(ridEnergyPlantCalc));
        TEnergyPlant& Chp = *Units->GetProdUnit(0);
        // As the strategy editor stores them: a number also in the table, a formula 0 there.
        Chp.State0()->SetPriorityFunc(ChpFunction);
        Chp.State0()->PrioritiesNew().SetItem(0, 0);
        Boiler.State0()->SetPriorityFunc(QStringLiteral("2"));
        Boiler.State0()->PrioritiesNew().SetItem(0, 2);
        Boiler.State0()->SetMaxAllowedFunc(QStringLiteral("IF(SPOT(_)>55\t5;0;ReqPriority)"));
        A.Refresh();
        return A;
    }
};

TEST_F(EndToEndPriorityFunctionRun, ASpotPriceFunctionOrdersTheUnitsHourByHour)
{
    TStorageAlt A = MakeProject(QStringLiteral("IF(SPOT(_)>55\t5;1;3)"));
    std::vector<std::string> Errors;
    ASSERT_TRUE(CalculateEndToEnd(*A.Main, Errors)) << (Errors.empty() ? "" : Errors.front());
    EXPECT_TRUE(Errors.empty()) << Errors.front();
    auto* Units = static_cast<TEnergyPlantCalc*>(A.Main->RootDataRegister().GetFromId(ridEnergyPlantCalc));
    auto* Fuels = static_cast<TFuelDataCalc*>(A.Main->RootDataRegister().GetFromId(ridFuelDataCalc));
    ASSERT_EQ(Units->ProductionUnitCount(), 2);
    ASSERT_EQ(Units->GetProdUnit(0)->GetDataName(), QStringLiteral("CHP"));
    const int32_t HeatNdx = Fuels->UIDToNdx(100);
    const TDateTime Start = EncodeDate(2024, 1, 1);
    const double Demand[2] = {2, 1};
    for (int32_t M = 0; M < 2; ++M) {
        // By hand: the hours of the month above the threshold (none lies near it).
        int above = 0, hours = 0;
        for (int h = int(std::lround((IncMonth(Start, M) - Start) * 24)); Start + h / 24.0 < IncMonth(Start, M + 1) - 1e-9;
             ++h, ++hours) {
            ASSERT_GT(std::abs(SpotPrice(h) - 55.5), 1e-3) << "hour " << h;
            if (SpotPrice(h) > 55.5) ++above;
        }
        ASSERT_GT(above, 0);
        ASSERT_LT(above, hours);
        const double Chp = Units->GetMFuelProduction2(M, 0, HeatNdx, fctAll);
        const double Boiler = Units->GetMFuelProduction2(M, 1, HeatNdx, fctAll);
        EXPECT_NEAR(Chp, Demand[M] * above, 1e-6 * Demand[M] * hours) << "month " << M;
        EXPECT_NEAR(Boiler, Demand[M] * (hours - above), 1e-6 * Demand[M] * hours) << "month " << M;
        // Hour by hour: the CHP unit runs exactly in the dear hours.
        const TTimeValue* Q = Units->AGetPowerOutputTimeSeries2(0, QStringLiteral("Heat"), 0);
        ASSERT_NE(Q, nullptr);
        int wrong = 0;
        for (int h = int(std::lround((IncMonth(Start, M) - Start) * 24)); Start + h / 24.0 < IncMonth(Start, M + 1) - 1e-9;
             ++h)
            if (std::abs(Q->Value(Start + h / 24.0) - (SpotPrice(h) > 55.5 ? Demand[M] : 0.0)) > 1e-6) ++wrong;
        EXPECT_EQ(wrong, 0) << "hours of month " << M << " where the CHP unit's heat is not the hand dispatch";
    }
}

TEST_F(EndToEndPriorityFunctionRun, AFunctionThatCannotBeCalculatedStopsTheRunNamingTheUnit)
{
    TStorageAlt A = MakeProject(QStringLiteral("IF(NOSUCHSERIES(_)>1;1;3)"));
    std::vector<std::string> Errors;
    QString RunError;
    try {
        EXPECT_FALSE(CalculateEndToEnd(*A.Main, Errors));
        for (const std::string& E : Errors) RunError += QString::fromStdString(E) + QLatin1Char('\n');
    } catch (const Exception& E) {
        RunError = E.Message();
    }
    EXPECT_TRUE(RunError.contains(QLatin1String("CHP: the priority function \"IF(NOSUCHSERIES(_)>1;1;3)\"")))
        << RunError.toStdString();
}

namespace {

// The monthly heat demand of the year project (MWh): 3, 2.5, 2, 1.5, 1, 0.5, 0.5, 0.5, 1,
// 1.5, 2 and 3 MW.
const std::vector<float> EndToEndYearHeat{2232, 1740, 1488, 1080, 744, 360, 372, 372, 720, 1116, 1440, 2232};

// What a year's calculation leaves per month and in the year: the units' heat, electricity
// and gas, the demand, the market's sale and purchase, the store's loss and end content,
// and the gas fuel's consumption.
struct TEndToEndYear {
    std::vector<double> Heat, Elec, Gas, Demand, Sale, Purchase, StoreLoss, StoreEnd, FuelGas;
    std::vector<double> ContentAtMonthEnd;  // the store's year series at each month's end
    double AHeat = 0, AElec = 0, AGas = 0, ASale = 0, AFuelGas = 0;
    bool operator==(const TEndToEndYear&) const = default;
};

}  // namespace

class EndToEndYearRun : public EndToEndRun {
protected:
    static constexpr double StorePrimo = 10;  // MWh, also its desired end content

    // The heat balance of every month and of the year from the collated results, with
    // the store's content at each month's start.
    static void ExpectHeatBalances(const TEndToEndYear& R, const std::vector<double>& MonthStart)
    {
        double heat = 0, demand = 0, loss = 0, change = 0;
        for (size_t M = 0; M < 12; ++M) {
            const double Change = R.StoreEnd[M] - MonthStart[M];
            EXPECT_NEAR(R.Demand[M], EndToEndYearHeat[M], 1e-6) << "month " << M;
            EXPECT_NEAR(R.Heat[M], R.Demand[M] + R.StoreLoss[M] + Change, 1e-6) << "month " << M;
            EXPECT_GT(R.StoreLoss[M], 0.0) << "month " << M;
            heat += R.Heat[M];
            demand += R.Demand[M];
            loss += R.StoreLoss[M];
            change += Change;
        }
        EXPECT_NEAR(R.AHeat, heat, 1e-6 * heat);
        EXPECT_NEAR(R.AHeat, demand + loss + change, 1e-6 * heat);
    }

    // One site over 2024 with the heat demand above, a CHP unit that sells to the market, a
    // boiler of 2 MW and a heat store of 20 MWh with losses; contents are not handed on
    // between months, so the months may run in parallel.
    TStorageAlt MakeYearProject(TDateTime CalcEnd = EncodeDate(2025, 1, 1))
    {
        TStorageAlt A = MakeHeatProject(EndToEndYearHeat, CalcEnd);
        AddElecMarket(A, 700);
        TEnergyPlant& Chp = AddGasUnit(A, 10, 5, 4);
        Chp.SetElectricityMarketID(700);
        AddGasUnit(A, 2.5, 2);
        TStStorageFuelData& S = AddStorage(A, QStringLiteral("Store"));
        S.SetSiteID(A.Main->SubDataById(ridSitesDataCalc)->SubData().Items(0).BaseData()->UniqueID());
        S.SetFuelId(100);
        S.SetMaxCapacity(20);
        S.SetPrimoStorage(StorePrimo);
        S.SetUltimoStorage(StorePrimo);
        S.SetIncludeLoss(true);
        S.SetFormularFullStorage(QStringLiteral("0.02"));
        S.SetFormularEmptyStorage(QStringLiteral("0.01"));
        A.Pid->SetTransferInMonthCalc(false);
        A.Refresh();
        return A;
    }

    static TEndToEndYear CollectYear(TStorageAlt& A)
    {
        auto* Units = static_cast<TEnergyPlantCalc*>(A.Main->RootDataRegister().GetFromId(ridEnergyPlantCalc));
        auto* Fuels = static_cast<TFuelDataCalc*>(A.Main->RootDataRegister().GetFromId(ridFuelDataCalc));
        auto* Markets =
            static_cast<TPriorityPeriodsCalc*>(A.Main->RootDataRegister().GetFromId(ridPriorityPeriodsCalc));
        auto* Demands = static_cast<TDemandCalc*>(A.Main->RootDataRegister().GetFromId(ridDemandCalc));
        TStStorageBaseData* Store = A.Calc().GetData(0);
        const int32_t HeatNdx = Fuels->UIDToNdx(100);
        const int32_t ElecNdx = Fuels->UIDToNdx(103);
        const int32_t GasNdx = Fuels->UIDToNdx(EndToEndGasId);
        const TTimeValue* Content = Store->GetAStorageContentTimeSeries(0);
        TEndToEndYear R;
        for (int32_t M = 0; M < 12; ++M) {
            double heat = 0, elec = 0, gas = 0;
            for (int32_t u = 0; u < Units->ProductionUnitCount(); ++u) {
                heat += Units->GetMFuelProduction2(M, u, HeatNdx, fctAll);
                elec += Units->GetMFuelProduction2(M, u, ElecNdx, fctAll);
                gas += Units->GetMFuelConsumption2(M, u, GasNdx, fctAll);
            }
            R.Heat.push_back(heat);
            R.Elec.push_back(elec);
            R.Gas.push_back(gas);
            R.Demand.push_back(Demands->GetData(100, 0)->MDemand().GetItem(M, 0));
            R.Sale.push_back(Markets->GetMElecSale(M, -1, 0));
            R.Purchase.push_back(Markets->GetMElecPurchase(M, -1, 0));
            R.StoreLoss.push_back(Store->GetMStorageLoss().GetItem(M));
            // The last period hands no month-end state on: its end content is the year
            // series' last point.
            R.StoreEnd.push_back(M < 11 ? Store->LastContent().GetItem(M)
                                        : (Content ? Content->Value(EncodeDate(2025, 1, 1)) : -1.0));
            R.FuelGas.push_back(Fuels->GetMFuelConsumption(M, GasNdx));
            R.ContentAtMonthEnd.push_back(Content ? Content->Value(IncMonth(EncodeDate(2024, 1, 1), M + 1)) : -1.0);
        }
        for (int32_t u = 0; u < Units->ProductionUnitCount(); ++u) {
            R.AHeat += Units->GetAFuelProduction2(0, u, HeatNdx, fctAll);
            R.AElec += Units->GetAFuelProduction2(0, u, ElecNdx, fctAll);
            R.AGas += Units->GetAFuelConsumption2(0, u, GasNdx, fctAll);
        }
        R.ASale = Markets->GetAElecSale(0, -1, 0);
        R.AFuelGas = Fuels->GetAFuelConsumption(0, GasNdx);
        return R;
    }
};

// Twelve monthly periods through the real bridge and engine, one after the other and in
// parallel, give the same results; the store's month-end content is what its month's
// heat balance leaves, and each month's and the year's balance of heat, electricity and
// gas closes: production = demand + loss + storage change, production = sale,
// consumption of the units = consumption of the fuel.
TEST_F(EndToEndYearRun, TwelveMonthsCloseTheirBalancesAndRunInParallelAsInTurn)
{
    TStorageAlt A = MakeYearProject();
    std::vector<std::string> Errors;
    ASSERT_TRUE(CalculateEndToEnd(*A.Main, Errors, false)) << (Errors.empty() ? "" : Errors.front());
    EXPECT_TRUE(Errors.empty()) << Errors.front();
    const TEndToEndYear InTurn = CollectYear(A);
    ASSERT_TRUE(CalculateEndToEnd(*A.Main, Errors, true)) << (Errors.empty() ? "" : Errors.front());
    EXPECT_TRUE(Errors.empty()) << Errors.front();
    const TEndToEndYear Parallel = CollectYear(A);
    EXPECT_TRUE(InTurn == Parallel);

    const TEndToEndYear& R = Parallel;
    // Without transfer every month starts from the store's start content.
    ExpectHeatBalances(R, std::vector<double>(12, StorePrimo));
    double elec = 0, gas = 0, sale = 0;
    for (size_t M = 0; M < 12; ++M) {
        EXPECT_NEAR(R.Sale[M], R.Elec[M], 1e-6) << "month " << M;
        EXPECT_NEAR(R.Purchase[M], 0.0, 1e-6) << "month " << M;
        EXPECT_NEAR(R.FuelGas[M], R.Gas[M], 1e-6) << "month " << M;
        elec += R.Elec[M];
        gas += R.Gas[M];
        sale += R.Sale[M];
    }
    EXPECT_NEAR(R.AElec, elec, 1e-6 * elec);
    EXPECT_NEAR(R.ASale, sale, 1e-6 * elec);
    EXPECT_NEAR(R.ASale, R.AElec, 1e-6 * elec);
    EXPECT_NEAR(R.AGas, gas, 1e-6 * gas);
    EXPECT_NEAR(R.AFuelGas, R.AGas, 1e-6 * gas);
    // The CHP unit comes first and sells; the boiler alone could not cover the winter.
    EXPECT_GT(R.AElec, 0.5 * R.AHeat);
}

// Two years of months: the second year's window builds beside the first one's months
// (only the run's first build runs alone), and every figure is the one of the run in turn.
TEST_F(EndToEndYearRun, TwoYearsOfMonthsBuiltSideBySideGiveTheFiguresInTurn)
{
    TStorageAlt A = MakeYearProject(EncodeDate(2026, 1, 1));
    auto* Units = static_cast<TEnergyPlantCalc*>(A.Main->RootDataRegister().GetFromId(ridEnergyPlantCalc));
    auto* Fuels = static_cast<TFuelDataCalc*>(A.Main->RootDataRegister().GetFromId(ridFuelDataCalc));
    const auto SecondYear = [&] {
        std::vector<double> R;
        for (int32_t u = 0; u < Units->ProductionUnitCount(); ++u)
            for (const int32_t F : {100, 103, int32_t(EndToEndGasId)})
                R.push_back(Units->GetAFuelProduction2(1, u, Fuels->UIDToNdx(uint32_t(F)), fctAll) +
                            Units->GetAFuelConsumption2(1, u, Fuels->UIDToNdx(uint32_t(F)), fctAll));
        return R;
    };
    std::vector<std::string> Errors;
    ASSERT_TRUE(CalculateEndToEnd(*A.Main, Errors, false, 24)) << (Errors.empty() ? "" : Errors.front());
    const TEndToEndYear InTurn = CollectYear(A);
    const std::vector<double> InTurn2 = SecondYear();
    // The second month and the second year's first month build side by side.
    TMeetingBridge::TMeeting Meeting;
    const auto Meet = [&](std::unique_ptr<TCalcPeriodBridge> Real, const TEngCalcData& Period) {
        return std::make_unique<TMeetingBridge>(std::move(Real), Period.AMonth == 1 || Period.AMonth == 12 ? &Meeting
                                                                                                         : nullptr);
    };
    ASSERT_TRUE(CalculateEndToEnd(*A.Main, Errors, true, 24, Meet)) << (Errors.empty() ? "" : Errors.front());
    EXPECT_EQ(Meeting.Arrived, 2);
    EXPECT_TRUE(Errors.empty()) << Errors.front();
    EXPECT_TRUE(InTurn == CollectYear(A));
    EXPECT_EQ(InTurn2, SecondYear());
    double heat = 0;
    for (const double v : InTurn2) heat += v;
    EXPECT_GT(heat, 0) << "the second year was calculated";
}

// With contents handed on (the program's default, months in turn) each month starts with
// the end content of the month before, which is also the year series' content at that
// month's end.
TEST_F(EndToEndYearRun, HandedOnContentsChainTheMonthsOfTheStore)
{
    TStorageAlt A = MakeYearProject();
    A.Pid->SetTransferInMonthCalc(true);
    A.Refresh();
    std::vector<std::string> Errors;
    ASSERT_TRUE(CalculateEndToEnd(*A.Main, Errors)) << (Errors.empty() ? "" : Errors.front());
    const TEndToEndYear R = CollectYear(A);
    std::vector<double> Start{StorePrimo};
    for (size_t M = 0; M + 1 < 12; ++M) Start.push_back(R.StoreEnd[M]);
    ExpectHeatBalances(R, Start);
    for (size_t M = 0; M < 12; ++M) EXPECT_NEAR(R.ContentAtMonthEnd[M], R.StoreEnd[M], 1e-9) << "month " << M;
}

}  // namespace kx::test
