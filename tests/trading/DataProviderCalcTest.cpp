// The provider calculation object: the providers of the data tree, the trimming of a
// period by the periods already fetched, which providers an update asks, how a failing
// provider is reported, the variables, and the provider register.
#include "document/FormDataRegister.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "foundation/KXAppContext.h"
#include "foundation/KXEventMessagelog.h"
#include "platform/rtl/DateUtils.h"
#include "tests/support/TestSupport.h"
#include "tests/trading/TestProvider.h"
#include "timeseries/ExtCondData.h"
#include "timeseries/ExtCondServices.h"
#include "trading/TradingRegister.h"
#include "trading/providers/DataProviderCalc.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

using test::TTestProvider;

// Days count from 1 and may run below it: Jan(-1) is two days before 1 January, that is 30
// December 2024. Jan(2, 12) is noon on 2 January.
TDateTime Jan(int Day, int Hour = 0) { return EncodeDate(2025, 1, 1) + (Day - 1) + Hour / 24.0; }

// Builds a small document for each test: a root, under it the weather node, under that a group
// node, and the providers as children of the group. The calculation object finds its providers by
// reading this tree, so a test first adds its nodes and then calls Calc().
class ProviderCalc : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The classes are registered before any node is made, because a node is given its class by
        // name and AddNode expects the object to exist straight afterwards.
        RegisterSubDataClasses();
        RegisterExtCondClasses();
        RegisterClass(TTestProvider::StaticClassInfo());
        SetCurrentKVMain(nullptr);
        KVMainList().Clear();
        // Hooks and root callbacks are emptied before the trading units register, so that nothing
        // left by an earlier test is in force.
        KVMainHooks() = {};
        ClearRootDataCBs();
        RegisterTradingUnits();
        FMain = &KVMainList().Add();
        SetCurrentKVMain(FMain);
        FExt = &static_cast<TKVSubData&>(FMain->Root().AddItem());
        FExt->SetDataClassName(QStringLiteral("TExtCond"));
        FExt->SetBaseID(ridExtCondCalc);
        KXAppContext().Reset();
        KXAppContext().SetLogFileName(test::NewTempFolder(QStringLiteral("provider-calc")) + "/log.csv");
        KXAppContext().SetXMLLoggingType(ltOnlyLogging);
        KXEventMessagelog().Clear();
    }
    void TearDown() override
    {
        KXEventMessagelog().Clear();
        KXAppContext().Reset();
        FinalizeTradingUnits();
        // The current document is unset before the list is emptied, so it never points to a
        // deleted one. The test class is unregistered last, when the nodes that used it are gone.
        SetCurrentKVMain(nullptr);
        KVMainList().Clear();
        ClearRootDataCBs();
        KVMainHooks() = {};
        UnRegisterClass(TTestProvider::StaticClassInfo());
    }
    static TKVSubData& AddNode(TKVSubData& Parent, const char* DataClassName, const QString& Name)
    {
        auto& sd = static_cast<TKVSubData&>(Parent.SubData().AddItem());
        sd.SetDataClassName(QString::fromLatin1(DataClassName));
        if (sd.BaseData()) sd.BaseData()->SetDataName(Name);
        return sd;
    }
    // The group is made on first use only, which lets a test see how the calculation object
    // behaves without one.
    TKVSubData& Group()
    {
        if (!FGroup) FGroup = &AddNode(*FExt, "TDataProviderBaseBaseData", QStringLiteral("Data providers"));
        return *FGroup;
    }
    TTestProvider& AddProvider(const QString& Name)
    {
        return *static_cast<TTestProvider*>(AddNode(Group(), "TTestProvider", Name).BaseData());
    }
    // UpdateInternalData is what collects the providers from the tree. Nodes added later are not
    // known until it runs again, so call this after the last AddProvider.
    TDataProviderCalc& Calc()
    {
        TDataProviderCalc* c = GetDataProviderCalc();
        EXPECT_NE(c, nullptr);
        c->UpdateInternalData(0, 0);
        return *c;
    }
    static QStringList LoggedErrors()
    {
        QStringList out;
        // Keeps the text from the third field onwards. A line whose second field is Error and
        // whose third is "Vendor :file not found" gives just that text, and semicolons within the
        // message survive.
        for (const QString& l : KXEventMessagelog().Lines())
            if (l.contains(QStringLiteral(";Error;"))) out << l.section(QLatin1Char(';'), 2);
        return out;
    }

    TKVMain* FMain = nullptr;
    TKVSubData* FExt = nullptr;
    TKVSubData* FGroup = nullptr;
};

TEST_F(ProviderCalc, APeriodIsTrimmedByThePeriodsAlreadyFetched)
{
    AddProvider("P");
    TDataProviderCalc& c = Calc();
    // Records 1 to 3 January as fetched; the cases below are all measured against this one period.
    c.UpdateProviderData(Jan(1), Jan(3), true);
    // An end that falls inside the fetched period is moved to its border: 2 to 5 January becomes 3
    // to 5. For a period wholly inside, both ends move and cross, leaving 3 to 1 and the answer
    // false. An enclosing period is not split but stays whole, so its middle is fetched again. The
    // fetched period's own end does not count as inside.
    const struct {
        const char* What;
        TDateTime From, To;
        bool Left;
        TDateTime NewFrom, NewTo;
    } cases[] = {
        {"the start inside", Jan(2), Jan(5), true, Jan(3), Jan(5)},
        {"the end inside", Jan(-1), Jan(2), true, Jan(-1), Jan(1)},
        {"inside entirely", Jan(1), Jan(2, 12), false, Jan(3), Jan(1)},
        {"enclosing", Jan(-1), Jan(5), true, Jan(-1), Jan(5)},
        {"from the end of the fetched period", Jan(3), Jan(4), true, Jan(3), Jan(4)},
        {"empty", Jan(7), Jan(7), false, Jan(7), Jan(7)},
    };
    for (const auto& k : cases) {
        // Both times are changed in place, even when the answer is false, so copies are passed and
        // the case keeps its input.
        TDateTime from = k.From, to = k.To;
        EXPECT_EQ(c.LimitPeriod(from, to), k.Left) << k.What;
        EXPECT_EQ(from, k.NewFrom) << k.What;
        EXPECT_EQ(to, k.NewTo) << k.What;
    }
}

TEST_F(ProviderCalc, PeriodicUpdatesFetchOnlyWhatIsNewAndSkipTheProvidersTheyMust)
{
    TTestProvider& on = AddProvider("On");
    TTestProvider& off = AddProvider("Off");
    off.SetEnabled(false);
    TTestProvider& fixed = AddProvider("Fixed");
    fixed.SetUpdatable(false);
    TDataProviderCalc& c = Calc();
    ASSERT_EQ(c.DataCount(), 3);

    using TAsked = std::vector<std::pair<TDateTime, TDateTime>>;
    // Afresh: every enabled provider, updatable or not.
    c.UpdateProviderData(Jan(1), Jan(3), true);
    EXPECT_EQ(on.Asked, (TAsked{{Jan(1), Jan(3)}}));
    EXPECT_EQ(fixed.Asked, (TAsked{{Jan(1), Jan(3)}}));
    EXPECT_TRUE(off.Asked.empty());
    // Periodic: the updatable ones, for the part not fetched yet.
    c.UpdateProviderData(Jan(2), Jan(5), false);
    // The start, 2 January, lies in the period fetched before and moves to 3 January, so only 3 to
    // 5 is asked for.
    EXPECT_EQ(on.Asked, (TAsked{{Jan(1), Jan(3)}, {Jan(3), Jan(5)}}));
    EXPECT_EQ(fixed.Asked.size(), 1u);
    // Nothing left of the period: nobody is asked and nothing is recorded.
    c.UpdateProviderData(Jan(1, 6), Jan(4), false);
    // The first recorded period covers the time up to 3 January and the second, 3 to 5, covers the
    // rest up to 4 January. It takes both together to leave nothing.
    EXPECT_EQ(on.Asked.size(), 2u);
    ASSERT_EQ(c.FetchedPeriods().size(), 2u);
    c.UpdateProviderData(Jan(8), Jan(8), true);
    EXPECT_EQ(on.Asked.size(), 2u);
    // An update afresh forgets the recorded periods before it looks at its own. As that one is
    // empty, nothing is asked and the list ends up empty.
    EXPECT_TRUE(c.FetchedPeriods().empty());
    EXPECT_TRUE(off.Asked.empty());
}

TEST_F(ProviderCalc, AFailingProviderIsReportedByNameAndTheOthersStillRun)
{
    TTestProvider& text = AddProvider("Vendor");
    // The two ways to fail are a false answer with a text, here, and an exception, in the next
    // provider. Both must end in the same kind of report, made of name and message, in the order
    // of the tree.
    text.FailWith = QStringLiteral("file not found");
    TTestProvider& raising = AddProvider("Database");
    raising.Throw = true;
    TTestProvider& good = AddProvider("Good");
    TDataProviderCalc& c = Calc();
    c.UpdateProviderData(Jan(1), Jan(2), true);
    EXPECT_EQ(good.Asked.size(), 1u);
    EXPECT_EQ(LoggedErrors(), (QStringList{"Vendor :file not found", "Database :the source is not there"}));
    // The period counts as fetched all the same.
    EXPECT_EQ(c.FetchedPeriods().size(), 1u);

    // In trading main mode the failure becomes a notification instead.
    KXEventMessagelog().Clear();
    QStringList notified;
    KVMainHooks().TradingIsMainApplication = [] { return true; };
    // The handler writes to a local list by reference, so it must not outlive this test; it is
    // replaced further down by one that captures nothing.
    DataProviderServices().InaccessibleDataProvider = [&](const QString& Name, const QString& Emsg) {
        notified << Name + "|" + Emsg;
    };
    // The update has to be afresh. The failed run was recorded as fetched, so a periodic one would
    // find nothing left and ask nobody.
    c.UpdateProviderData(Jan(1), Jan(2), true);
    EXPECT_EQ(notified, (QStringList{"Vendor|file not found", "Database|the source is not there"}));
    // The log was emptied before this run, so an empty list shows that the failures went to the
    // notification alone.
    EXPECT_TRUE(LoggedErrors().isEmpty());

    // A report that raises (a run without a person at the screen) does not stop the
    // other providers; the period is recorded and the first report goes on afterwards.
    DataProviderServices().InaccessibleDataProvider = [](const QString& Name, const QString&) {
        throw Exception(Name + QStringLiteral(" could not be shown"));
    };
    good.Asked.clear();
    try {
        c.UpdateProviderData(Jan(1), Jan(2), true);
        ADD_FAILURE() << "the report was swallowed";
    } catch (const Exception& e) {
        // Both failing providers have a report that raises, yet only the first exception,
        // Vendor's, reaches the caller, and only after the remaining providers have run.
        EXPECT_EQ(e.Message(), QStringLiteral("Vendor could not be shown"));
    }
    EXPECT_EQ(good.Asked.size(), 1u);
    EXPECT_EQ(c.FetchedPeriods().size(), 1u);
}

TEST_F(ProviderCalc, LookupsVariablesAndTheRegReserveQuestion)
{
    TDataProviderCalc* bare = GetDataProviderCalc();
    ASSERT_NE(bare, nullptr);
    bare->UpdateInternalData(0, 0);
    // Without a group item the variables are not there.
    EXPECT_EQ(bare->ModStrWithVars("%A%"), QStringLiteral("%A%"));
    // Without a group there is nowhere to keep a variable, and the change is ignored without an
    // error.
    bare->ChangeVar("A", "1");
    EXPECT_THROW(bare->GetData(0), Exception);

    TTestProvider& a = AddProvider("A");
    TTestProvider& b = AddProvider("B");
    auto& group = *static_cast<TDataProviderBaseBaseData*>(Group().BaseData());
    group.VarItems().Add("Dir", "/in");
    TDataProviderCalc& c = Calc();
    // The calculation object refers to the group item in the tree itself, not to a copy, so
    // ChangeVar below changes the document's own variable.
    EXPECT_EQ(c.GroupItem(), &group);
    EXPECT_EQ(c.GetData(1), &b);
    try {
        // With two providers, index 2 is the first one outside. A wrong index raises, while an
        // unknown ID or name gives a null pointer that the caller has to check.
        c.GetData(2);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Illegal index in storage"));
    }
    EXPECT_EQ(c.GetDataFromId(a.UniqueID()), &a);
    EXPECT_EQ(c.GetDataFromId(4711), nullptr);
    EXPECT_EQ(c.GetDataFromName("B"), &b);
    EXPECT_EQ(c.GetDataFromName("b"), nullptr);
    EXPECT_EQ(c.ModStrWithVars("%Dir%/x.csv"), QStringLiteral("/in/x.csv"));
    c.ChangeVar("Dir", "/out");
    EXPECT_EQ(c.ModStrWithVars("%Dir%/x.csv"), QStringLiteral("/out/x.csv"));

    EXPECT_FALSE(c.AnySupportsRegReserve());
    b.RegReserve = true;
    b.SetEnabled(false);  // asked all the same
    EXPECT_TRUE(c.AnySupportsRegReserve());
    c.Clear();
    EXPECT_EQ(c.DataCount(), 0);
}

TEST_F(ProviderCalc, TheWeatherSeriesReachTheItemsOfTheirProvider)
{
    TTestProvider& p = AddProvider("P");
    TDataProviderItem& item = p.ProviderItems().Add("Spot", 9);
    item.TS().InsertTimeValue(Jan(1), 42);
    item.SetPrognosisTime(Jan(1, 6));
    // Called for its effect only: the delivery service can find the provider once the calculation
    // object has collected it.
    Calc();
    const auto& deliver = ExtCondServices().ProviderDelivery;
    ASSERT_TRUE(deliver);
    TProviderDelivery d;
    ASSERT_TRUE(deliver(p.UniqueID(), 9, d));
    // The delivery hands out the address of the item's own series. It is good only as long as the
    // item lives, and later changes to the item show through it.
    EXPECT_EQ(d.Series, &item.TS());
    EXPECT_EQ(d.PrognosisTime, Jan(1, 6));
    EXPECT_FALSE(deliver(p.UniqueID(), 10, d));
    EXPECT_FALSE(deliver(4711, 9, d));
    // The time set through the weather service arrives in the calculation object, so the two sides
    // share one value.
    ExtCondServices().SetLastProviderUpdate(Jan(5));
    EXPECT_EQ(GetDataProviderCalc()->LastProviderUpdate, Jan(5));
}

TEST(ProviderRegister, EntersTheFormRegisterAndKeepsTheOrder)
{
    TDataProviderRegList list;
    // The form register is shared by the whole program and may already hold entries, so the checks
    // count from here: the two new ones are at before and before + 1.
    const int32_t before = FormDataRegister().Count();
    list.RegisterFormDataClass("TDataProviderBaseForm", "TDataProviderBaseDataForm",
                               &TDataProviderBaseData::StaticClassInfo(), "DataProvierBase", -1, kdNone, {}, {}, {},
                               false);
    // The last argument becomes AvailableForAdd, the second the form class, and the fourth both
    // the name in this list and the root node text in the form register.
    list.RegisterFormDataClass(QString(), "TTestProviderForm", &TTestProvider::StaticClassInfo(), "Test reader", -1,
                               kdNone, {}, {}, {}, true);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.GetItem(0).Name, QStringLiteral("DataProvierBase"));
    EXPECT_FALSE(list.GetItem(0).AvailableForAdd);
    EXPECT_EQ(list.GetItem(1).DataClass, &TTestProvider::StaticClassInfo());
    EXPECT_EQ(list.GetItem(1).FormClass, QStringLiteral("TTestProviderForm"));
    EXPECT_THROW(list.GetItem(2), EListError);
    ASSERT_EQ(FormDataRegister().Count(), before + 2);
    const TFormDataRegisterData& e = FormDataRegister().Entry(before + 1);
    EXPECT_EQ(e.DataClassName, QStringLiteral("TTestProvider"));
    EXPECT_EQ(e.FormClassName, QStringLiteral("TTestProviderForm"));
    EXPECT_EQ(e.RootNodeText, QStringLiteral("Test reader"));
    FormDataRegister().Clear();
}

}  // namespace
}  // namespace kx
