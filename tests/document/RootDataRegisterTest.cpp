// The register of calculation-side objects: unit order, id order after the first
// update, lookups, duplicates, the accessor pattern and the calculation base.
#include "document/Calculation.h"
#include "document/KVMain.h"
#include "document/ProjectIDDataCalc.h"
#include "document/RootDataCast.h"
#include "document/RootDataRegister.h"

#include <gtest/gtest.h>

namespace kx::test {
namespace {

// Runs the register with stub objects that write their id to a shared log when they are updated or
// cleared, so that the order of the calls can be read back. Factories are registered globally, a
// register is filled from them, and the first update changes its order from registration to id.
// Later tests look objects up through the current alternative, where a missing id gives null and
// an object of another class raises. The last one runs a calculation on a real item and its
// calculation object.
class TStubCalc : public TRootBaseData {
public:
    TStubCalc(int32_t id, std::vector<int32_t>* log, bool full = false) : TRootBaseData(id), FLog(log), FFull(full) {}
    bool GetNeedsFullPeriodCalculation() const override { return FFull; }
    void UpdateInternalData(TDateTime, TDateTime) override
    {
        if (FLog) FLog->push_back(RegisterSortOrderByBaseID());
    }
    void Clear() override
    {
        // Logged as a negative id, so that one list tells clearing from updating: 200 is an
        // update, -200 a clear.
        if (FLog) FLog->push_back(-RegisterSortOrderByBaseID());
    }

private:
    // Not owned; null turns logging off, otherwise the list must outlive the stub.
    std::vector<int32_t>* FLog;
    bool FFull;
};

std::vector<int32_t> Ids(const TRootDataRegister& r)
{
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < r.Count(); ++i) ids.push_back(r.RootDataRegisterAr(i).RegisterSortOrderByBaseID());
    return ids;
}

struct RootData : ::testing::Test {
    // The factories are global, so any left from elsewhere would shift the indexes and add objects
    // to the register.
    void SetUp() override { ClearRootDataCBs(); }
    void TearDown() override
    {
        // Factories registered by a test may hold its fixture pointer, so they must go before the
        // fixture does.
        ClearRootDataCBs();
        KVMainList().Clear();
    }
    std::vector<int32_t> Log;
};

TEST_F(RootData, UnitOrderFirstThenIdOrderAfterTheFirstUpdate)
{
    // The units register in the program's unit order; the project identification last.
    int32_t index = 0;
    // The ids are out of numeric order on purpose, otherwise the later sorting would not show.
    // Each registration returns its position, counted from 0.
    for (int32_t id : {400, 375, 500, 700, 720, 220, 690, 650, 800, 350, 600, 200})
        EXPECT_EQ(RegisterRootDataCB([this, id] { return std::make_unique<TStubCalc>(id, &Log); }), index++);
    RegisterProjectIDCalcUnit();
    TRootDataRegister reg;
    FillRootDataRegister(reg);
    const std::vector<int32_t> unitOrder{400, 375, 500, 700, 720, 220, 690, 650, 800, 350, 600, 200, 100};
    EXPECT_EQ(Ids(reg), unitOrder);
    // Lookup has to work while the list is still unsorted, so it cannot rely on the id order; the
    // same check is repeated after sorting.
    for (int32_t id : unitOrder) EXPECT_EQ(reg.GetFromId(id)->RegisterSortOrderByBaseID(), id);

    reg.UpdateInternalData(0, 1);
    const std::vector<int32_t> idOrder{100, 200, 220, 350, 375, 400, 500, 600, 650, 690, 700, 720, 800};
    EXPECT_EQ(Ids(reg), idOrder);
    // Skips 100, because the real project identification object does not write to the log. That
    // the rest is logged in ascending order shows that sorting comes before the objects are
    // updated.
    std::vector<int32_t> updated(idOrder.begin() + 1, idOrder.end());  // the stubs logged theirs
    EXPECT_EQ(Log, updated);
    for (int32_t id : unitOrder) EXPECT_EQ(reg.GetFromId(id)->RegisterSortOrderByBaseID(), id);
    Log.clear();
    reg.Clear();  // id order from now on
    // The object with id 100 is cleared without a log entry, which makes -200 the first one.
    EXPECT_EQ(Log.front(), -200);
    EXPECT_EQ(reg.GetFromId(999), nullptr);
    EXPECT_FALSE(reg.NeedsFullPeriodCalculation());
}

TEST_F(RootData, DuplicateIdRaisesAfterAppending)
{
    TRootDataRegister reg;
    reg.RegisterRootData(std::make_unique<TStubCalc>(500, nullptr));
    EXPECT_THROW(reg.RegisterRootData(std::make_unique<TStubCalc>(500, nullptr)), EListError);
    // The second object stays in the register despite the exception, so a caller that catches it
    // must not expect the old count.
    EXPECT_EQ(reg.Count(), 2);
}

TEST_F(RootData, NeedsFullPeriodWhenOneObjectSaysSo)
{
    TRootDataRegister empty;
    EXPECT_FALSE(empty.NeedsFullPeriodCalculation());
    TRootDataRegister reg;
    reg.RegisterRootData(std::make_unique<TStubCalc>(200, nullptr, false));
    EXPECT_FALSE(reg.NeedsFullPeriodCalculation());
    // One object that needs the full period is enough, whatever the others answer.
    reg.RegisterRootData(std::make_unique<TStubCalc>(600, nullptr, true));
    EXPECT_TRUE(reg.NeedsFullPeriodCalculation());
}

TEST_F(RootData, AccessorsAnswerNothingUntilRegisteredAndRefuseAnotherClass)
{
    EXPECT_EQ(GetProjectIDCalc(), nullptr);  // no current alternative
    TKVMain& m = KVMainList().Add();  // no factories: an empty register
    SetCurrentKVMain(&m);
    TRootDataRegister& reg = m.RootDataRegister();
    EXPECT_EQ(GetProjectIDCalc(), nullptr);
    EXPECT_EQ(GetRootDataAs<TStubCalc>(ridEconomyDataCalc), nullptr);  // unit not in the build
    // The stub takes id 100, where the accessor expects the project identification: a wrong class
    // raises, while an empty place gave null above.
    reg.RegisterRootData(std::make_unique<TStubCalc>(100, nullptr));
    EXPECT_THROW(GetProjectIDCalc(), EInvalidCast);
}

// Classes where the asked part lies away from the object's start: the cast kept by
// class must find it as dynamic_cast does, also when the classes alternate.
struct TOtherBase {
    virtual ~TOtherBase() = default;
    double Filler = 1;
};
// Has no relation to TRootBaseData, so it can be reached from there only by a cast that looks at
// the object's real class.
struct TAnswering {
    virtual ~TAnswering() = default;
    virtual int32_t Answer() const = 0;
};
// The order of the bases matters: TOtherBase comes first, which moves the TRootBaseData part away
// from the start of the object.
class TBehindOther : public TOtherBase, public TRootBaseData, public TAnswering {
public:
    TBehindOther() : TRootBaseData(600) {}
    int32_t Answer() const override { return 6; }
};
class TPlainAnswering : public TRootBaseData, public TAnswering {
public:
    TPlainAnswering() : TRootBaseData(800) {}
    int32_t Answer() const override { return 8; }
};

TEST_F(RootData, CastsKeptByClassAnswerAsDynamicCast)
{
    TBehindOther behind;
    TPlainAnswering plain;
    TStubCalc stub(200, nullptr);
    // Repeated neighbours ask for an answer already kept, and the changes between classes would
    // expose an offset reused for the wrong class. The stub covers a cast that fails, and the last
    // entry a null pointer.
    TRootBaseData* const objects[] = {&behind, &behind, &plain, &stub, &plain, &behind, &stub, &stub, nullptr};
    for (TRootBaseData* d : objects) {
        EXPECT_EQ(CachedRootDataCast<TAnswering>(d), d ? dynamic_cast<TAnswering*>(d) : nullptr);
        EXPECT_EQ(CachedRootDataCast<TBehindOther>(d), d ? dynamic_cast<TBehindOther*>(d) : nullptr);
        EXPECT_EQ(CachedRootDataCast<TStubCalc>(d), d ? dynamic_cast<TStubCalc*>(d) : nullptr);
        if (TAnswering* a = CachedRootDataCast<TAnswering>(d)) {
            EXPECT_EQ(a->Answer(), d == &plain ? 8 : 6);
        }
    }
    // Through the current alternative: the object of the id, or EInvalidCast for another class.
    TKVMain& m = KVMainList().Add();
    SetCurrentKVMain(&m);
    m.RootDataRegister().RegisterRootData(std::make_unique<TBehindOther>());
    auto* kept = CachedRootDataAs<TBehindOther>(600);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->Answer(), 6);
    EXPECT_EQ(CachedRootDataAs<TBehindOther>(600), kept);
    // Nothing is registered under 800, so the answer is null; the next line finds an object under
    // 600, but of another class, and raises.
    EXPECT_EQ(CachedRootDataAs<TBehindOther>(800), nullptr);
    EXPECT_THROW(CachedRootDataAs<TPlainAnswering>(600), EInvalidCast);
}

TEST_F(RootData, CalculationCoversTheFullPeriodUnlessOneYearIsAsked)
{
    RegisterSubDataClasses();
    RegisterProjectIDDataUnit();
    TKVMain& m = KVMainList().Add();
    SetCurrentKVMain(&m);
    auto& node = static_cast<TKVSubData&>(m.Root().AddItem());
    node.SetDataClassName("TProjectID");
    // The same id as that of the calculation object registered next; GetData has to find this
    // item, which is asserted before the flag is set through it.
    node.SetBaseID(100);
    m.RootDataRegister().RegisterRootData(std::make_unique<TProjectIDCalc>());

    TCalculation calc;
    EXPECT_FALSE(calc.CalcOk);
    EXPECT_TRUE(calc.CalculateFullPeriod());
    ASSERT_NE(GetProjectIDCalc()->GetData(), nullptr);
    GetProjectIDCalc()->GetData()->DoCalcOneYear = true;
    // The answer is worked out by the run, so each change of a condition below is followed by a
    // new one.
    calc.RunCalculation();
    EXPECT_FALSE(calc.CalculateFullPeriod());
    // Switched off again, so that the optimiser alone causes the next False.
    GetProjectIDCalc()->GetData()->DoCalcOneYear = false;
    IsCapacityOptimiserCalculating = [] { return true; };
    calc.RunCalculation();
    EXPECT_FALSE(calc.CalculateFullPeriod());
    // Without the callback the optimiser counts as not running, and the full period returns: the
    // earlier answer does not stick.
    IsCapacityOptimiserCalculating = nullptr;
    calc.RunCalculation();
    EXPECT_TRUE(calc.CalculateFullPeriod());
    // Detaches the alternative before TearDown clears the list that holds it.
    SetCurrentKVMain(nullptr);
}

}  // namespace
}  // namespace kx::test
