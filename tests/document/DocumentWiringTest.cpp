// The alternatives wired to the settings object and to their own calculation-side
// objects: each alternative's register made from the factory list and freed with it,
// the accessors following the current alternative (also when it is put back after an
// error), and the calculation's outcome stored in the project identification.
#include "document/DocumentUnits.h"
#include "tests/document/ConfigFixture.h"

#include <gtest/gtest.h>

namespace kx::test {
namespace {

// A calculation-side object that counts its instances and records in which
// alternative it was refreshed.
struct TProbeLog {
    int32_t Alive = 0;
    std::vector<std::pair<TKVMain*, TKVMain*>> Updates;  // (owner, current)
};
TProbeLog& Probes()
{
    static TProbeLog log;
    return log;
}
class TProbeCalc : public TRootBaseData {
public:
    TProbeCalc() : TRootBaseData(ridEconomyDataCalc) { ++Probes().Alive; }
    ~TProbeCalc() override { --Probes().Alive; }
    TKVMain* Owner = nullptr;
    void UpdateInternalData(TDateTime, TDateTime) override { Probes().Updates.emplace_back(Owner, CurrentKVMain()); }
};

struct TRunScript {
    bool Ok = true;
    bool Throw = false;
};
TRunScript& RunScript()
{
    static TRunScript r;
    return r;
}
class TScriptedRun : public TCalculation {
public:
    void RunCalculation() override
    {
        if (RunScript().Throw) throw Exception(QStringLiteral("run failed"));
        CalcOk = RunScript().Ok;
    }
};

class DocumentWiring : public ConfigFixture {
protected:
    void SetUp() override
    {
        ConfigFixture::SetUp();
        ClearRootDataCBs();
        KVMainHooks() = {};
        Probes() = {};
        RunScript() = {};
        RegisterDocumentUnits();
    }
    void TearDown() override
    {
        KVMainList().Clear();
        KVMainHooks() = {};
        FinalizeDocumentUnits();
        SetDefaultCalculationClass([] { return std::make_unique<TNullCalculation>(); });
        ConfigFixture::TearDown();
    }
    TProjectIDCalc* CalcOf(TKVMain& m)
    {
        return dynamic_cast<TProjectIDCalc*>(m.RootDataRegister().GetFromId(ridProjectIDCalc));
    }
    // A new alternative with a project identification, made current.
    TKVMain& Alternative(const char* name)
    {
        AddAlternative();
        TKVMain& m = *CurrentKVMain();
        m.SetAltName(QString::fromLatin1(name));
        return m;
    }
};

TEST_F(DocumentWiring, AlternativesHoldTheObjectsOfTheFactoriesRegisteredBeforeThem)
{
    ClearRootDataCBs();
    TKVMain& before = KVMainList().Add();
    EXPECT_EQ(before.RootDataRegister().Count(), 0);

    RegisterProjectIDCalcUnit();
    RegisterRootDataCB([] { return std::make_unique<TProbeCalc>(); });
    TKVMain& after = KVMainList().Add();
    ASSERT_EQ(after.RootDataRegister().Count(), 2);
    ASSERT_NE(CalcOf(after), nullptr);
    EXPECT_EQ(CalcOf(after)->RegisterSortOrderByBaseID(), 100);
    EXPECT_EQ(before.RootDataRegister().Count(), 0);  // made earlier: stays empty
    EXPECT_EQ(Probes().Alive, 1);

    // Each alternative has objects of its own, freed with it.
    KVMainList().Add();
    EXPECT_EQ(Probes().Alive, 2);
    KVMainList().Delete(KVMainList().IndexOf(&after));
    EXPECT_EQ(Probes().Alive, 1);
    KVMainList().Clear();
    EXPECT_EQ(Probes().Alive, 0);

    // A second factory with a taken id: no alternative can be made, none is left half made.
    RegisterProjectIDCalcUnit();
    EXPECT_THROW(KVMainList().Add(), EListError);
    EXPECT_EQ(KVMainList().Count(), 0);
    EXPECT_EQ(Probes().Alive, 0);
}

TEST_F(DocumentWiring, TheAccessorsFollowTheCurrentAlternativeAlsoWhenItIsPutBackAfterAnError)
{
    TKVMain& a = Alternative("Reference");
    TKVMain& b = Alternative("Variant");
    SetCurrentKVMain(&a);
    EXPECT_EQ(CurrentRootDataRegister(), &a.RootDataRegister());
    EXPECT_EQ(GetProjectIDCalc(), CalcOf(a));
    GetProjectIDCalc()->GetData()->SetCalcDone(true);
    EXPECT_TRUE(KVMainHooks().GetCalcDone());

    SetCurrentKVMain(&b);
    EXPECT_EQ(GetProjectIDCalc(), CalcOf(b));
    EXPECT_NE(CalcOf(a), CalcOf(b));
    EXPECT_FALSE(KVMainHooks().GetCalcDone());  // b's own project identification
    EXPECT_NE(CalcOf(a)->GetData(), CalcOf(b)->GetData());

    // An operation over every alternative fails in the second: the first is current again.
    SetCurrentKVMain(&a);
    KVMainHooks().StopEditForms = [this, &b](TKVMain& m) {
        EXPECT_EQ(GetProjectIDCalc(), CalcOf(m));
        if (&m == &b) throw Exception(QStringLiteral("form refused"));
    };
    EXPECT_THROW(KVMainList().StopEditFormsAll(), Exception);
    EXPECT_EQ(CurrentKVMain(), &a);
    EXPECT_EQ(GetProjectIDCalc(), CalcOf(a));
    EXPECT_TRUE(KVMainHooks().GetCalcDone());

    // Deleting the current alternative leaves no register behind.
    KVMainList().Delete(0);
    EXPECT_EQ(CurrentRootDataRegister(), nullptr);
    EXPECT_EQ(GetProjectIDCalc(), nullptr);
    EXPECT_FALSE(KVMainHooks().HasProjectID());
    EXPECT_FALSE(KVMainHooks().GetCalcDone());
}

TEST_F(DocumentWiring, EveryAlternativeIsRefreshedWhileItIsCurrent)
{
    RegisterRootDataCB([] { return std::make_unique<TProbeCalc>(); });
    TKVMain& a = Alternative(ReferenceAlternativeName);
    TKVMain& b = Alternative("Variant");
    for (TKVMain* m : {&a, &b}) static_cast<TProbeCalc*>(m->RootDataRegister().GetFromId(ridEconomyDataCalc))->Owner = m;
    SetCurrentKVMain(&a);
    a.UpdateErrorInAlternatives();
    const std::vector<std::pair<TKVMain*, TKVMain*>> expected{{&a, &a}, {&b, &b}};
    EXPECT_EQ(Probes().Updates, expected);
    EXPECT_EQ(CurrentKVMain(), &a);
    // The refresh sorted the register by id.
    EXPECT_EQ(b.RootDataRegister().RootDataRegisterAr(0).RegisterSortOrderByBaseID(), 100);
}

TEST_F(DocumentWiring, CalculatingStoresTheOutcomeInTheProjectIdentification)
{
    SetDefaultCalculationClass([] { return std::make_unique<TScriptedRun>(); });
    TKVMain& m = Alternative("Reference");
    TProjectID& pid = *GetProjectIDCalc()->GetData();
    EXPECT_TRUE(KVMainHooks().HasProjectID());

    EXPECT_TRUE(m.Calculate());
    EXPECT_TRUE(pid.CalcDone());
    EXPECT_FALSE(S().PVersionDifferSversion);

    RunScript().Ok = false;
    EXPECT_FALSE(m.Calculate());
    EXPECT_FALSE(pid.CalcDone());
    EXPECT_TRUE(S().PVersionDifferSversion);
    EXPECT_TRUE(m.CalcDataChanged());  // a version that differs asks for a calculation

    // A run that raises also leaves the project not calculated.
    RunScript() = {};
    EXPECT_TRUE(m.Calculate());
    RunScript().Throw = true;
    EXPECT_THROW(m.Calculate(), Exception);
    EXPECT_FALSE(pid.CalcDone());

    // After the run the automatic recalculation follows the settings object. The switch
    // sets both, as the program's does: the auto-backup before the run writes the
    // alternative's flag into the settings.
    RunScript() = {};
    S().AutoCalc = false;
    m.FUpdateAutomatic = false;
    m.Calculate();
    EXPECT_FALSE(m.FUpdateAutomatic);
    EXPECT_FALSE(S().AutoCalc);
}

TEST_F(DocumentWiring, SettingsHooksReadTheProjectOfTheCurrentAlternative)
{
    TKVMainHooks& h = KVMainHooks();
    EXPECT_EQ(h.GetSelectedModule(), -1);  // no alternative
    EXPECT_FALSE(h.MarketModuleSelected());
    TProjectID& pid = AddAlternative();
    pid.SetInvestModuleSelected(true);
    pid.SetMarketModuleSelected(true);
    EXPECT_EQ(h.GetSelectedModule(), 2);
    EXPECT_EQ(h.GetSelectedSubModules(), TByteSet{4});  // every project has the network module
    EXPECT_TRUE(h.MarketModuleSelected());

    h.SetOptimizationPeriodLength(int32_t(oplYear));
    EXPECT_EQ(pid.OptimizationPeriodLength(), oplYear);
    h.SetOptimizationPeriodLength(7);  // no such period length: kept
    EXPECT_EQ(h.GetOptimizationPeriodLength(), int32_t(oplYear));
    pid.DoCalcOneYear = true;
    EXPECT_TRUE(h.DoCalcOneYear());
    h.SetAutoCalc(true);
    EXPECT_TRUE(S().AutoCalc);
}

TEST_F(DocumentWiring, EmptiedTreesLeaveNoItemBehindInTheObjects)
{
    TKVMain& m = Alternative("Reference");
    ASSERT_NE(GetProjectIDCalc()->GetData(), nullptr);  // cached now
    KVMainList().ClearData(false);
    EXPECT_EQ(m.Root().Count(), 0);
    EXPECT_EQ(GetProjectIDCalc()->GetData(), nullptr);
    EXPECT_FALSE(KVMainHooks().GetCalcDone());
}

}  // namespace
}  // namespace kx::test
