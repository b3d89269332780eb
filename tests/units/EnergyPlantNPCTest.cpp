// The net-production-cost priority of a unit over the economy's payment formulas, its
// fixed high and low values, the own-demand pass, and the cost line over the price.
#include "sites/SitesServices.h"
#include "tests/units/EnergyPlantFixture.h"
#include "units/UnitsServices.h"

namespace kx::test {
namespace {

class EnergyPlantNPC : public UnitProject {
protected:
    void SetUp() override
    {
        UnitProject::SetUp();
        for (int32_t i = 0; i < 2; ++i) {
            Prices.push_back(std::make_unique<TKXArtExpression>());
            Amounts.push_back(std::make_unique<TKXArtExpression>());
        }
        UnitsServices().CalcNPCPayments = [this](std::vector<TKXArtExpression*>&, std::vector<TKXArtExpression*>& A,
                                                 int32_t Month, int32_t, TEcoCalcType Type, std::vector<double>& R,
                                                 TDateTime) {
            ++Calls;
            Types.push_back(Type);
            PrivateWire.push_back(A[0]->ecoPrivateWire());
            EXPECT_EQ(Month, 3);
            R[0] += Payment + (A[0]->ecoPrivateWire() ? 1 : 0);
            R[1] += A[0]->NPOSpotPrice();
        };
    }
    double Priority(TEnergyPlant& U, double ResDemand = -2147483647.0, bool Cover = false, bool ReturnAar = true)
    {
        std::vector<TKXArtExpression*> p, a;
        for (auto& e : Prices) p.push_back(e.get());
        for (auto& e : Amounts) a.push_back(e.get());
        return U.CalcNPCPriority(p, a, 3, EncodeDate(2024, 4, 1), 50, nullptr, Aar, ReturnAar, ResDemand, Cover);
    }

    std::vector<std::unique_ptr<TKXArtExpression>> Prices, Amounts;
    std::vector<double> Aar{9};
    double Payment = 100;
    int32_t Calls = 0;
    std::vector<TEcoCalcType> Types;
    std::vector<bool> PrivateWire;
};

TEST_F(EnergyPlantNPC, PaymentsAtTheElectricityPriceAndTheFixedPriorities)
{
    TEnergyPlant& boiler = AddUnit("Boiler");
    boiler.State0()->SetProductionUnitType(puBoiler);
    EXPECT_EQ(Priority(boiler), 150);  // 100 + the price 50
    EXPECT_EQ(Aar, (std::vector<double>{100, 50}));
    EXPECT_EQ(Amounts[0]->DataObj(), &boiler.State0()->PowerCurve().Items(0));  // the first point
    EXPECT_EQ(Amounts[1]->ProdUnitID(), boiler.UniqueID());
    EXPECT_EQ(Amounts[1]->NPCProdUnitNdx(), 0);
    EXPECT_EQ(Prices[1]->NPOSpotPrice(), 50);
    EXPECT_EQ(Types, (std::vector<TEcoCalcType>{ectNPO}));

    TEnergyPlant& chiller = AddUnit("Chiller");
    chiller.State0()->SetProductionUnitType(puAbsorpCool);
    EXPECT_EQ(Priority(chiller), 150 + 1000000000.0);  // the chillers' band
    EXPECT_EQ(Types.back(), ectNPOCool);
    EXPECT_EQ(Amounts[0]->NPCProdUnitNdx(), 1);

    // Fixed priorities evaluate nothing and give zeros.
    chiller.SetAutoPrioType(aptHigh);
    boiler.SetAutoPrioType(aptLow);
    Calls = 0;
    EXPECT_EQ(Priority(chiller), 1 + 999000000);
    EXPECT_EQ(Aar, (std::vector<double>{0, 0}));
    EXPECT_EQ(Priority(boiler), 998000000);
    EXPECT_EQ(Calls, 0);
    EXPECT_EQ(HighLowPrioValue(aptHigh, puBoiler, -4), -2000000000);
    EXPECT_EQ(HighLowPrioValue(aptCalc, puElectricalCool, 2), 2000000000 - 2);

    // Near zero is zero; an empty amount list gives 0 and leaves Aar alone.
    boiler.SetAutoPrioType(aptCalc);
    Payment = -50.000004;
    EXPECT_EQ(Priority(boiler), 0);
    Amounts.clear();
    Aar = {7};
    EXPECT_EQ(Priority(boiler), 0);
    EXPECT_EQ(Aar, (std::vector<double>{7}));
}

TEST_F(EnergyPlantNPC, OwnDemandPassesAndTheCountWarning)
{
    TEnergyPlant& chp = AddUnit("CHP");
    AddEntry(chp.State0()->PowerCurve().Items(0), "Electricity", 0, 4);
    chp.UpdateEnergyTypeFuelDic(false);
    TEnergyPlant& boiler = AddUnit("Boiler");

    // Own demand with no residual demand given: one pass with the private wire.
    EXPECT_EQ(Priority(chp, -2147483647.0, true), 151);
    EXPECT_EQ(PrivateWire, (std::vector<bool>{true}));
    // A residual demand of 5: an electricity producer passes again with the wire.
    PrivateWire.clear();
    EXPECT_EQ(Priority(chp, 5, true), 151);
    EXPECT_EQ(PrivateWire, (std::vector<bool>{false, true}));
    PrivateWire.clear();
    EXPECT_EQ(Priority(boiler, 5, true), 150);
    EXPECT_EQ(PrivateWire, (std::vector<bool>{false}));

    // The economy knows another number of payments: a calculation-log line, no window.
    QStringList log;
    SitesServices().CalcLogWarning = [&](const QString& W, bool) { log << W; };
    UnitsServices().NPCCount = [] { return 3; };
    EXPECT_EQ(Priority(boiler), 150);
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].startsWith("Boiler: ")) << log[0].toStdString();
}

TEST_F(EnergyPlantNPC, CostLineThroughThePricesZeroAndHundred)
{
    TEnergyPlant& boiler = AddUnit("Boiler");
    boiler.SetLineCoefficients(200, 150, false);
    EXPECT_EQ(boiler.EcoCoeffB, 200);
    EXPECT_EQ(boiler.EcoCoeffAx, -0.5);
    boiler.SetLineCoefficients(80, 90, true);  // not a chiller: the cooling line stays
    EXPECT_EQ(boiler.EcoCoolCoeffB, 0);
    TEnergyPlant& chiller = AddUnit("Chiller");
    chiller.State0()->SetProductionUnitType(puElectricalCool);
    chiller.SetLineCoefficients(80, 90, true);
    EXPECT_EQ(chiller.EcoCoolCoeffB, 80);
    EXPECT_EQ(chiller.EcoCoolCoeffAx, 0.1);
}

}  // namespace
}  // namespace kx::test
