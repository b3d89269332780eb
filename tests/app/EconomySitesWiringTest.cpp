// The program's start-up hands the payment formulas the sites and transmissions: a new
// project with two sites and a heat line whose results are set here.
#include "app/ui/KXMainFrm.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "economy/EcoDataCalc.h"
#include "economy/EconomyServices.h"
#include "formula/KXArtExpression.h"
#include "platform/registry/RegistryStore.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelDataCalc.h"
#include "sites/SiteData.h"
#include "sites/TransmissionData.h"
#include "sites/TransmissionDataCalc.h"
#include "tests/app/StartedProgram.h"
#include "tests/support/UiTestSupport.h"
#include "timeseries/ExtCondCalc.h"
#include "units/EnergyPlantCalc.h"

#include <gtest/gtest.h>

#include <memory>

namespace kx {
namespace {

// Starts the program, checks that start-up has filled the four hooks in EconomyServices(), and
// then evaluates payment formulas against results put in by hand. ChildOf adds the data nodes and
// Level makes the one-point series that stand in for calculated results. The order matters: nodes
// are added and UpdateInternalData is run first, then the result arrays are sized, then filled,
// and last the formulas are computed. After StopProgram two of the hooks must be empty again.
TKVSubData& ChildOf(TKVMain& M, int32_t BaseId, const char* RootClass, const char* DataClass)
{
    TKVSubData* root = M.SubDataById(BaseId);
    if (!root) {
        root = &static_cast<TKVSubData&>(M.Root().AddItem());
        root->SetDataClassName(QString::fromLatin1(RootClass));
        root->SetBaseID(BaseId);
    }
    auto& node = static_cast<TKVSubData&>(root->SubData().AddItem());
    node.SetDataClassName(QString::fromLatin1(DataClass));
    return node;
}

// The series holds a single point at From. The test sets and reads it at the same time t, so the
// value read is the value given. Ownership passes to the caller, who hands it on to the
// calculator.
std::unique_ptr<TTimeValue> Level(TDateTime From, double Value)
{
    auto tv = std::make_unique<TTimeValue>();
    tv->InsertTimeValue(From, Value);
    return tv;
}

TEST(EconomySitesWiring, PaymentFormulasReadTheLinesAndTheRejectionPerSite)
{
    TRegistryStore::SetDefaultFileName(test::NewTempFolder("ecosites") + "/settings.kxreg");
    std::unique_ptr<TStartup> startup;
    std::unique_ptr<TKXMainForm> form;
    ASSERT_EQ(test::StartProgram(startup), 0);
    EXPECT_TRUE(bool(EconomyServices().SiteSource));
    EXPECT_TRUE(bool(EconomyServices().TransmissionSource));
    EXPECT_TRUE(bool(EconomyServices().SiteFunctionsToEconomy));
    EXPECT_TRUE(bool(EconomyServices().TransmissionFunctionsToEconomy));
    form = std::make_unique<TKXMainForm>();
    form->show();  // the new project with its first site
    {
        TKVMain& m = *KVMainList().Items(0);
        TKVSubData* sites = m.SubDataById(ridSitesDataCalc);
        // The shown form has made the first site already, so the test takes that one over and adds
        // just the second.
        ASSERT_TRUE(sites && sites->SubData().Count() == 1);
        auto* s1 = static_cast<TSitedata*>(sites->SubData().Items(0).BaseData());
        s1->SetDataName(QStringLiteral("Site 1"));
        auto* s2 = static_cast<TSitedata*>(ChildOf(m, ridSitesDataCalc, "TSitedata", "TSitedata").BaseData());
        s2->SetDataName(QStringLiteral("Site 2"));
        m.RootDataRegister().UpdateInternalData(0, 0);
        auto* line = dynamic_cast<TTransmissionData*>(
            ChildOf(m, ridTransmissionCalc, "TKVBaseData", "TTransmissionData").BaseData());
        ASSERT_NE(line, nullptr);
        line->SetDataName(QStringLiteral("Main Line"));
        line->Initialize(int32_t(kHeatFuelID));
        // A is Site 1 and B is Site 2, so the AB series (4) answers "Site 1;Site 2" and the BA
        // series (1.5) answers "Site 2;Site 1".
        line->SetSiteA(s1->UniqueID());
        line->SetSiteB(s2->UniqueID());
        m.RootDataRegister().UpdateInternalData(0, 0);

        const QString heat = GetFuelDataCalc()->UidToDataName(kHeatFuelID);
        const TDateTime t = GetExtCondCalc()->CalcStartTime();
        TTransmissionCalc& lines = *GetTransmissionCalc();
        ASSERT_EQ(lines.GetDataCount(), 1);
        // Twelve result slots must exist before the setters below write into slot 0.
        lines.InitializeResultArrays(12);
        lines.SetATransmittedABTimeSeries(0, 0, Level(t, 4));
        lines.SetATransmittedBATimeSeries(0, 0, Level(t, 1.5));
        TEnergyPlantCalc& units = *GetEnergyPlantCalc();
        units.SetABlowOffTimeseries(int32_t(kHeatFuelID), 0, 0, Level(t, 2));
        // The last index is the site: 2 for Site 1 and 3 for Site 2. Both "0" and "All Sites" must
        // therefore give 2 + 3 = 5, while "Site 2" gives 3.
        units.SetABlowOffTimeseries(int32_t(kHeatFuelID), 0, 1, Level(t, 3));

        TKXArtExpression x;
        GetEconomyDataCalc()->CreateVariableListPayment(x);
        x.SetecoCalcType(ectEconomy);
        x.SetYndx(0);
        // The last case uses a line's bare name as a formula, which yields its unique id as a
        // number.
        const std::pair<QString, double> cases[] = {
            {"Transmission(" + heat + ";Site 1;Site 2)", 4},
            {"Transmission(" + heat + ";Site 2;Site 1)", 1.5},
            {"Rejection(" + heat + ";0)", 5},
            {"Rejection(" + heat + ";All Sites)", 5},
            {"Rejection(" + heat + ";Site 2)", 3},
            {"Main Line", double(line->UniqueID())},
        };
        for (const auto& [formula, expected] : cases)
            EXPECT_EQ(x.ComputeStrN(t, formula), expected) << formula.toStdString();
    }
    test::StopProgram(form, startup);
    EXPECT_FALSE(bool(EconomyServices().SiteSource));
    EXPECT_FALSE(bool(EconomyServices().TransmissionFunctionsToEconomy));
}

}  // namespace
}  // namespace kx
