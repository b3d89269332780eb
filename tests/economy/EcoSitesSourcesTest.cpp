// The fuels object as the economy's formulas see it once both folders are registered:
// the carriers and their data through the fuel source, their names as constants.
#include "document/DocumentUnits.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/Setting.h"
#include "economy/EcoDataCalc.h"
#include "economy/EcoSitesSources.h"
#include "economy/EconomyUnits.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "sites/SitesUnits.h"
#include "tests/support/TestSupport.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondData.h"
#include "timeseries/ExtCondServices.h"

namespace kx::test {

namespace {

TKVSubData& AddEcoSitesRoot(TKVMain& M, const char* DataClass, int32_t BaseId)
{
    auto& node = static_cast<TKVSubData&>(M.Root().AddItem());
    node.SetDataClassName(QString::fromLatin1(DataClass));
    node.SetBaseID(BaseId);
    return node;
}

class EcoSitesSources : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto settings = std::make_unique<TSettings>();
        settings->euFuelStr = QStringLiteral("MWh");
        settings->euHeatStr = QStringLiteral("MWh");
        SetSettings(std::move(settings));
        RegisterSubDataClasses();
        RegisterExtCondClasses();
        RegisterProjectIDDataUnit();
        SetCurrentKVMain(nullptr);
        KVMainList().Clear();
        ClearRootDataCBs();
        RegisterProjectIDCalcUnit();
        RegisterExtCondCalcUnit();
        RegisterSitesUnits();
        EconomyServices() = TEconomyServices{};
        RegisterEconomyUnits();
        Main = &KVMainList().Add();
        SetCurrentKVMain(Main);
        AddEcoSitesRoot(*Main, "TProjectID", ridProjectIDCalc);
        Fuels = &AddEcoSitesRoot(*Main, "TKVBaseData", ridFuelDataCalc);
    }
    void TearDown() override
    {
        SetCurrentKVMain(nullptr);
        KVMainList().Clear();
        FinalizeEconomyUnits();
        FinalizeSitesUnits();
        ClearRootDataCBs();
        ExtCondServices() = TExtCondServices{};  // the external conditions' unit wired it
        EconomyServices() = TEconomyServices{};
        SetSettings(nullptr);
    }
    TFuels& AddEcoSitesFuel(const QString& Name)
    {
        auto& node = static_cast<TKVSubData&>(Fuels->SubData().AddItem());
        node.SetDataClassName(QStringLiteral("TFuels"));
        auto* fuel = static_cast<TFuels*>(node.BaseData());
        fuel->SetDataName(Name);
        return *fuel;
    }

    TKVMain* Main = nullptr;
    TKVSubData* Fuels = nullptr;
};

}  // namespace

TEST_F(EcoSitesSources, PaymentFormulasKnowTheCarriersOfTheFuelsObject)
{
    TFuels& gas = AddEcoSitesFuel("Natural gas");
    Main->RootDataRegister().UpdateInternalData(0, 0);
    const IEcoFuelSource* src = EcoFuelSourceOf(*Main);
    ASSERT_NE(src, nullptr);
    EXPECT_EQ(src, EcoFuelSourceOf(*Main));  // one view per fuels object
    EXPECT_NE(src->Item(gas.UniqueID()), nullptr);
    EXPECT_EQ(src->Item(gas.UniqueID() + 1000), nullptr);
    EXPECT_EQ(src->FacPowerToEnergy(gas.UniqueID()), gas.getFacPowerToEnergy());
    EXPECT_EQ(src->UnitName(gas.UniqueID()), gas.GetUnitName());

    TEconomyDataCalc* eco = GetEconomyDataCalc();
    ASSERT_NE(eco, nullptr);
    TKXArtExpression x;
    eco->CreateVariableListPayment(x);
    EXPECT_EQ(x.ComputeStrN(QStringLiteral("Natural gas")), double(gas.UniqueID()));
    x.SetecoCalcType(ectEconomy);
    EXPECT_EQ(x.ComputeStrN(QStringLiteral("CalorificValue(Natural gas)")), gas.ThermalValueInSettingUnit());
}

}  // namespace kx::test
