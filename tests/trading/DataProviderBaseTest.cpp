// The provider base: what a new provider is and answers, its deadlines, the item
// collections and variables, heat bid curves by day, copying, and secrets kept sealed in
// the stream.
#include "foundation/QELDataProtection.h"
#include "platform/registry/RegistryStore.h"
#include "platform/rtl/DateUtils.h"
#include "platform/stream/Filer.h"
#include "platform/stream/Streams.h"
#include "tests/support/TestSupport.h"
#include "tests/trading/TestProvider.h"
#include "trading/providers/DataProviderBase.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

using test::TTestProvider;

// A provider with nothing of its own beyond the two answers every provider must give.
class TBareProvider : public TDataProviderBaseData {
    KX_PERSISTENT_CLASS()
public:
    // Both overrides refuse and leave the text untouched. Everything else, fetching included, is
    // left to the base, which is what the tests below ask about.
    bool UpdateReserveMarketData(uint32_t, TDateTime, TDateTime, const TPriceAmountDataList&, QString&) override
    {
        return false;
    }
    bool DeliverReserveMarketData(uint32_t, TDateTime, TDateTime, const TPriceAmountDataList&, QString&) override
    {
        return false;
    }
};
KX_DEFINE_PERSISTENT_CLASS(TBareProvider, TDataProviderBaseData)

TEST(ProviderBase, ANewProviderAnswersAsTheBase)
{
    TTestProvider p;
    EXPECT_TRUE(p.Enabled());
    EXPECT_TRUE(p.Updatable());
    EXPECT_FALSE(p.HeatTrader());
    EXPECT_TRUE(p.LockUnitProdToPlanProd());
    EXPECT_EQ(p.RegulatingDeadlineMinutes(), 45);
    // A count cannot be negative, so a sum of zero shows that all three collections start empty.
    EXPECT_EQ(p.ProviderItems().Count() + p.DayAheadItems().Count() + p.PriceAmountItems().Count(), 0);
    // Each question is put with both values of the flag, so a default that answered differently
    // for one of them would show up here.
    for (bool cons : {false, true}) {
        EXPECT_FALSE(p.SupportsPriceDepHourlyBids(cons));
        EXPECT_TRUE(p.SupportsBlockBid(cons));
        EXPECT_TRUE(p.SupportsPrimary(cons));
        EXPECT_TRUE(p.SupportsRegulating(cons));
        EXPECT_FALSE(p.SupportsRegulatingReserve(cons));
        EXPECT_FALSE(p.SupportsDayAheadProg(cons));
    }
    // Fetches and deliveries fail and leave the text alone; the final calls and the
    // heat bid curve succeed and clear it.
    QString e = QStringLiteral("Handler to deliver data found");
    TDayAheadData bids;
    THeatBidCurveItems curve;
    TTimeValue tv;
    // TTestProvider answers a fetch itself, as its Asked list in the calculation tests shows, so
    // the base's own answer to UpdateProviderData has to come from the bare provider.
    TBareProvider bare;
    // None of the four calls may write to the text. It is filled beforehand and compared once
    // after the last of them, so a change made by any one would be seen.
    EXPECT_FALSE(bare.UpdateProviderData(1, 2, e));
    EXPECT_FALSE(p.WriteDeliverData(1, 1, 2, tv, e));
    EXPECT_FALSE(p.UpdateDayAheadData(1, 1, 2, bids, false, e));
    EXPECT_FALSE(p.DeliverDayAheadData(1, 1, 2, bids, false, false, e));
    EXPECT_EQ(e, QStringLiteral("Handler to deliver data found"));
    EXPECT_TRUE(p.DeliverDayAheadDataFinal(e));
    EXPECT_TRUE(e.isEmpty());
    // The text is filled again before each call that should clear it. Left empty by the call
    // before, it would pass the check even if this call never touched it.
    e = QStringLiteral("x");
    EXPECT_TRUE(p.DeliverReserveFinal(e));
    EXPECT_TRUE(e.isEmpty());
    e = QStringLiteral("x");
    EXPECT_TRUE(p.UpdateHeatBidCurve(1, 1, 2, curve, e));
    EXPECT_TRUE(e.isEmpty());
}

// Only the date part of the given time counts. For 23:59 on 5 March the day-ahead deadline is
// 11:00 on 5 March, almost 13 hours earlier; it does not roll on to 6 March. Midnight belongs to
// the day it begins, and the seconds and milliseconds of 11:30:15.500 leave no trace in the
// result.
TEST(ProviderBase, DeadlinesAreOnTheDayOfTheGivenTime)
{
    TTestProvider p;
    const TDateTime day = EncodeDate(2025, 3, 5);
    const struct {
        TDateTime Given;
        TDateTime DayAhead, Primary;
    } cases[] = {
        {day + EncodeTime(23, 59, 0, 0), day + EncodeTime(11, 0, 0, 0), day + EncodeTime(14, 0, 0, 0)},
        {day, day + EncodeTime(11, 0, 0, 0), day + EncodeTime(14, 0, 0, 0)},
        {day + EncodeTime(11, 30, 15, 500), day + EncodeTime(11, 0, 0, 0), day + EncodeTime(14, 0, 0, 0)},
    };
    // The comparison is exact, without a tolerance, so a deadline must be the very same number as
    // the day plus the encoded time.
    for (const auto& c : cases) {
        EXPECT_EQ(p.DayAheadDeadLine(c.Given), c.DayAhead) << DateTimeToStr(c.Given).toStdString();
        EXPECT_EQ(p.PrimaryDeadLine(c.Given), c.Primary) << DateTimeToStr(c.Given).toStdString();
    }
}

// The result follows from one pass over the whole string for each variable, in list order. With A
// before B, "%A%" becomes "x%B%" in the first pass and "xy" in the second. With B first, its pass
// finds nothing, and the "%B%" that A puts in afterwards stays. Reordering the list can therefore
// change the result.
TEST(ProviderBase, VariablesAreReplacedInListOrderAndCaseSensitively)
{
    const struct {
        const char* What;
        std::vector<std::pair<const char*, const char*>> Vars;
        const char* In;
        const char* Out;
    } cases[] = {
        {"a later variable expands what an earlier one put in", {{"A", "x%B%"}, {"B", "y"}}, "%A%", "xy"},
        {"an earlier one does not", {{"B", "y"}, {"A", "x%B%"}}, "%A%", "x%B%"},
        {"every occurrence, case-sensitive", {{"Dir", "/data"}}, "%Dir%/a;%Dir%/b;%DIR%", "/data/a;/data/b;%DIR%"},
        {"a value holding its own marker is not rescanned", {{"A", "%A%%A%"}}, "%A%", "%A%%A%"},
        {"no markers", {{"A", "1"}}, "plain A", "plain A"},
        {"a lone percent sign stays", {{"A", "1"}}, "50% of %A%", "50% of 1"},
    };
    for (const auto& c : cases) {
        // Each case gets its own collection, because a variable left from an earlier case would
        // take part in the replacement too.
        TDatProvVariableItems vars;
        for (const auto& [n, v] : c.Vars) vars.Add(QString::fromUtf8(n), QString::fromUtf8(v));
        EXPECT_EQ(vars.ModStrWithVars(QString::fromUtf8(c.In)), QString::fromUtf8(c.Out)) << c.What;
    }
    TDatProvVariableItems vars;
    // Names need not be unique: Add keeps both entries, and the change to 3 reaches position 0
    // only, leaving 2 at position 1.
    vars.Add("Day", "1");
    vars.Add("Day", "2");
    vars.ChangeVar("Day", "3");  // the first of that name
    vars.ChangeVar("day", "4");  // no such variable: nothing changes, nothing is added
    ASSERT_EQ(vars.Count(), 2);
    EXPECT_EQ(vars.GetItems(0).Value(), QStringLiteral("3"));
    EXPECT_EQ(vars.GetItems(1).Value(), QStringLiteral("2"));
}

// GetItem looks up by UID and GetItems by position, which is easy to mix up. Lookups and deletions
// by UID or name act on the first match in list order.
TEST(ProviderBase, ItemsAreFoundByUidAndExactName)
{
    TDataProviderItems items;
    TDataProviderItem& drawn = items.Add("Spot", 0);
    // The bound is one below the largest signed 32-bit number, 2147483647, although the UID itself
    // is compared as unsigned.
    EXPECT_LE(drawn.UID(), 2147483646u);
    items.Add("Wind", 17);
    items.Add("Spot", 17);  // no uniqueness check
    EXPECT_EQ(items.GetItem(17)->Name(), QStringLiteral("Wind"));
    EXPECT_EQ(items.GetItemFromName("Spot"), &items.GetItems(0));
    EXPECT_EQ(items.GetItemFromName("spot"), nullptr);
    // Wind and the second Spot share UID 17. Only Wind, the earlier one, goes, so the two Spot
    // items are left. Deleting by the name Spot then takes the one at position 0, and the survivor
    // is the one with UID 17.
    items.DeleteFromUID(17);
    ASSERT_EQ(items.Count(), 2);
    EXPECT_EQ(items.GetItems(1).Name(), QStringLiteral("Spot"));
    items.DeleteFromName("Spot");
    ASSERT_EQ(items.Count(), 1);
    EXPECT_EQ(items.GetItems(0).UID(), 17u);
    // Deleting what is not there is silently ignored, whereas asking for a position outside the
    // list, below, raises EListError.
    items.DeleteFromName("Nothing");
    items.DeleteFromUID(99);
    EXPECT_EQ(items.Count(), 1);
    EXPECT_THROW(items.GetItems(1), EListError);
    EXPECT_THROW(TDatProvVariableItems().GetItems(0), EListError);
}

// A read that reshapes the items as a reply's header would (one removed, one renamed and
// emptied, one added) and then fails.
class TReshapingProvider : public TBareProvider {
public:
    // The tests reach this through UpdateProviderData of the base, which calls the read and has to
    // undo its effects when it returns false. The period is ignored.
    bool ReadProviderData(TDateTime, TDateTime, QString& Emsg) override
    {
        TDataProviderItems& items = ProviderItems();
        items.GetItems(0).SetName("Renamed");
        items.GetItems(0).TS().Clear();
        items.GetItems(0).SetPrognosisTime(0);
        // From Spot, Other, Last the list becomes Renamed, Last, New. That is three items again,
        // so the count alone would not reveal a missing restore; the names, UIDs and series have
        // to be compared as well.
        items.DeleteFromName("Other");
        items.Add("New", 0).TS().InsertTimeValue(5, 5);
        Emsg = QStringLiteral("fifty is no number");
        return false;
    }
};

TEST(ProviderBase, AFailedReadGivesBackEveryItemItRemovedOrChanged)
{
    TReshapingProvider p;
    for (const char* name : {"Spot", "Other", "Last"}) {
        TDataProviderItem& item = p.ProviderItems().Add(name, 0);
        item.SetPrognosisTime(EncodeDate(2024, 3, 4));
        // The first letter of the name serves as the value, 83 for S, 79 for O and 76 for L, so a
        // series given back to the wrong item would be noticed.
        item.TS().InsertTimeValue(EncodeDate(2024, 3, 5), name[0]);
    }
    TDataProviderItems before;
    // The copy has its own series, so it still holds the old state after the read has changed the
    // live items in place.
    before.Assign(p.ProviderItems());
    // The address is noted before the read, since equal contents could not tell a kept object from
    // a rebuilt one.
    const TDataProviderItem* last = &p.ProviderItems().GetItems(2);
    QString emsg;
    EXPECT_FALSE(p.UpdateProviderData(EncodeDate(2024, 3, 5), EncodeDate(2024, 3, 6), emsg));
    EXPECT_EQ(emsg, "fifty is no number");
    ASSERT_EQ(p.ProviderItems().Count(), 3);
    for (int32_t i = 0; i < 3; ++i) {
        const TDataProviderItem& now = p.ProviderItems().GetItems(i);
        const TDataProviderItem& was = before.GetItems(i);
        SCOPED_TRACE(was.Name().toStdString());
        EXPECT_EQ(now.Name(), was.Name());
        EXPECT_EQ(now.UID(), was.UID());
        EXPECT_EQ(now.PrognosisTime(), was.PrognosisTime());
        EXPECT_EQ(now.TS().Times(), was.TS().Times());
        EXPECT_EQ(now.TS().ValuesArray(), was.TS().ValuesArray());
    }
    EXPECT_EQ(&p.ProviderItems().GetItems(2), last);  // an item the read left alone is the same object
}

// Times given to Add, GetFromDate and DeleteDay are cut to their day, so 14:30, 23:00 and 06:00 on
// 5 March all mean the same curve day.
TEST(ProviderBase, HeatBidCurvesAreKeptByWholeDay)
{
    const TDateTime day = EncodeDate(2025, 3, 5);
    THeatBidCurveItems curves;
    THeatBidCurveItem& first = curves.Add(day + EncodeTime(14, 30, 0, 0));
    EXPECT_EQ(first.Date(), day);
    curves.Add(day + 1);
    THeatBidCurveItem& second = curves.Add(day + 0.25);
    EXPECT_EQ(curves.GetFromDate(day + EncodeTime(23, 0, 0, 0)), &second);  // the last of the day
    EXPECT_EQ(curves.GetFromDate(day - 1), nullptr);
    // Two of the three curves are of this day and both go, not just the one GetFromDate returns.
    // The references first and second must not be used from here on.
    curves.DeleteDay(day + EncodeTime(6, 0, 0, 0));
    ASSERT_EQ(curves.Count(), 1);
    EXPECT_EQ(curves.GetItems(0).Date(), day + 1);

    THeatBidCurveItem& c = curves.GetItems(0);
    // Amount, average price and marginal price are three parallel series. With false a call
    // appends one value to each, so the same position in all three belongs together and their
    // lengths stay equal.
    c.AddValues(10, 20, 30, false);
    c.AddValues(11, 21, 31, false);
    c.AddValues(12, 22, 32, false);
    c.AddValues(1, 2, 3, true);  // overwrites position 0, keeps the rest
    EXPECT_EQ(c.Amount(), (std::vector<double>{1, 11, 12}));
    EXPECT_EQ(c.PriceAvg(), (std::vector<double>{2, 21, 22}));
    EXPECT_EQ(c.PriceMarginal(), (std::vector<double>{3, 31, 32}));
    THeatBidCurveItem empty;
    // The curve has no position 0 to overwrite yet, so the same flag adds the first entry instead
    // of failing.
    empty.AddValues(5, 6, 7, true);
    EXPECT_EQ(empty.Amount(), std::vector<double>{5});
}

// Assign copies the name, the enabled state, the three item collections with their series, and the
// fields of the concrete class. The regulating deadline is left out, which sets it apart from
// streaming, where it is carried over.
TEST(ProviderBase, CopiesTakeTheirContentsAndRefuseOtherClasses)
{
    TTestProvider a;
    a.SetDataName("Vendor");
    a.SetEnabled(false);
    // The value must differ from the default of 45, or the check on the copy could not tell a kept
    // deadline from a copied one.
    a.SetRegulatingDeadlineMinutes(30);
    a.ProviderItems().Add("Spot", 5).TS().InsertTimeValue(100, 7);
    a.DayAheadItems().Add("Unit 1", 6);
    a.PriceAmountItems().Add("Reserve", 8).SetPrognosisTime(3);
    a.Folder = QStringLiteral("/in");
    TTestProvider b;
    b.Assign(a);
    EXPECT_EQ(b.GetDataName(), QStringLiteral("Vendor"));
    EXPECT_FALSE(b.Enabled());
    EXPECT_EQ(b.RegulatingDeadlineMinutes(), 45);  // the target's own
    ASSERT_EQ(b.ProviderItems().Count(), 1);
    EXPECT_EQ(b.ProviderItems().GetItems(0).TS().Value(100), 7);
    EXPECT_EQ(b.DayAheadItems().GetItems(0).UID(), 6u);
    EXPECT_EQ(b.PriceAmountItems().GetItems(0).PrognosisTime(), 3);
    EXPECT_EQ(b.Folder, QStringLiteral("/in"));  // what a concrete provider adds copies too
    a.ProviderItems().GetItems(0).TS().Clear();  // the copy owns its series
    EXPECT_EQ(b.ProviderItems().GetItems(0).TS().Count(), 1);

    TDayAheadData d1;
    d1.HourlyBids().Price().InsertTimeValue(1, 50);
    d1.BlockBids().Add(50, 2, 1, 2, 9, false);
    TDayAheadData d2;
    d2.Assign(d1);
    EXPECT_EQ(d2.HourlyBids().Price().Value(1), 50);
    ASSERT_EQ(d2.BlockBids().Count(), 1);
    EXPECT_EQ(d2.BlockBids().GetItems(0).UID(), 9u);
    THeatBidCurveItem h1, h2;
    h1.SetDate(4);
    h1.AddValues(1, 2, 3, true);
    h2.Assign(h1);
    EXPECT_EQ(h2.Date(), 4);
    EXPECT_EQ(h2.PriceMarginal(), std::vector<double>{3});

    TPriceAmountData pa;
    TDataProviderBaseBaseData group;
    // Data classes that do not match raise EConvertError, in either direction, rather than being
    // copied in part.
    EXPECT_THROW(pa.Assign(d1), EConvertError);
    EXPECT_THROW(d2.Assign(pa), EConvertError);
    EXPECT_THROW(h2.Assign(pa), EConvertError);
    group.VarItems().Add("A", "1");
    TDataProviderBaseBaseData group2;
    group2.Assign(group);
    EXPECT_EQ(group2.VarItems().GetItems(0).Value(), QStringLiteral("1"));
}

// Written with the object writer and read back into a fresh object.
template <class T>
void RoundTrip(T& Source, T& Dest)
{
    TMemoryStream s;
    {
        // The inner block ends the writer's life before the stream is rewound and read, so nothing
        // it still holds can be missing from what the reader sees.
        TWriter w(s);
        w.WriteRootComponent(Source);
    }
    s.SetPosition(0);
    TReader r(s);
    r.ReadRootComponent(Dest);
}

// The default settings file is moved to a temporary folder before a secret is sealed or opened,
// which keeps the test away from the user's own settings.
class ProviderSecrets : public ::testing::Test {
protected:
    void SetUp() override
    {
        FDir = test::NewTempFolder(QStringLiteral("provider-secrets"));
        TRegistryStore::SetDefaultFileName(FDir + QStringLiteral("/settings.kxreg"));
    }
    QString FDir;
};

TEST_F(ProviderSecrets, AreStreamedSealedAndAnOlderClearValueIsStillRead)
{
    TTestProvider a;
    // Pass holds the clear text for the program, while PassSealed and SetPassSealed are the form
    // that goes to and comes from the stream.
    a.Pass.SetClear(QStringLiteral("s3cret"));
    TMemoryStream s;
    {
        TWriter w(s);
        w.WriteRootComponent(a);
    }
    EXPECT_FALSE(s.Bytes().contains("s3cret"));
    EXPECT_TRUE(IsProtectedUserSecret(a.PassSealed()));
    // Asking twice gives the same text, so a provider that has not changed is written with the
    // same sealed value each time.
    EXPECT_EQ(a.PassSealed(), a.PassSealed());  // one sealed form per value
    TTestProvider b;
    s.SetPosition(0);
    TReader(s).ReadRootComponent(b);
    EXPECT_EQ(b.Pass.Clear(), QStringLiteral("s3cret"));

    // A file of an older version kept it in clear; it is sealed when written again.
    TTestProvider old;
    old.SetPassSealed(QStringLiteral("plain"));
    EXPECT_EQ(old.Pass.Clear(), QStringLiteral("plain"));
    EXPECT_TRUE(IsProtectedUserSecret(old.PassSealed()));

    // A sealed value that does not open here goes back unchanged and is not lost.
    const QString foreign = ProtectUserSecret(QStringLiteral("x")).left(12) + QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAAA");
    TTestProvider other;
    // The value begins like a real sealed one but has a different body, so it is recognised as
    // sealed and cannot be opened. It must not be taken for clear text as "plain" was above:
    // Unopened tells the two apart, Clear stays empty, and writing gives back the same characters.
    other.SetPassSealed(foreign);
    EXPECT_TRUE(other.Pass.Unopened());
    EXPECT_TRUE(other.Pass.Clear().isEmpty());
    EXPECT_EQ(other.PassSealed(), foreign);
}

TEST(ProviderStreaming, ProviderAndRecordsReadBackWhatWasWritten)
{
    TTestProvider a;
    // Both settings differ from those of a new provider, true and 45, so finding them in the
    // target proves that they came through the stream.
    a.SetEnabled(false);
    a.SetRegulatingDeadlineMinutes(20);
    TDataProviderItem& i = a.ProviderItems().Add("Spot", 5);
    // Times are days with a fraction, so 45000.5 is noon and 45000.25 is 06:00. Halves and
    // quarters are exact in binary, which allows the comparisons below to be made without a
    // tolerance.
    i.SetPrognosisTime(45000.5);
    i.TS().InsertTimeValue(45000, 1.5);
    i.TS().InsertTimeValue(45000.25, -2);
    a.DayAheadItems().Add("Unit", 6);
    TTestProvider b;
    RoundTrip(a, b);
    EXPECT_FALSE(b.Enabled());
    EXPECT_EQ(b.RegulatingDeadlineMinutes(), 20);
    ASSERT_EQ(b.ProviderItems().Count(), 1);
    EXPECT_EQ(b.ProviderItems().GetItems(0).Name(), QStringLiteral("Spot"));
    EXPECT_EQ(b.ProviderItems().GetItems(0).UID(), 5u);
    EXPECT_EQ(b.ProviderItems().GetItems(0).PrognosisTime(), 45000.5);
    EXPECT_EQ(b.ProviderItems().GetItems(0).TS().Times(), (std::vector<double>{45000, 45000.25}));
    EXPECT_EQ(b.ProviderItems().GetItems(0).TS().ValuesArray(), (std::vector<double>{1.5, -2}));
    EXPECT_EQ(b.DayAheadItems().GetItems(0).UID(), 6u);

    THeatBidCurveItem h, h2;
    h.SetDate(45001);
    h.AddValues(1, 2, 3, true);
    h.AddValues(4, 5, 6, false);
    // RoundTrip serves single records as well as whole providers. Here all three parallel series
    // must return with both entries, in their order.
    RoundTrip(h, h2);
    EXPECT_EQ(h2.Date(), 45001);
    EXPECT_EQ(h2.Amount(), (std::vector<double>{1, 4}));
    EXPECT_EQ(h2.PriceAvg(), (std::vector<double>{2, 5}));
    EXPECT_EQ(h2.PriceMarginal(), (std::vector<double>{3, 6}));

    TDayAheadData d, d2;
    d.HourlyBids().Amount().InsertTimeValue(45000, 3);
    // The fourth argument is the end time, the fifth the UID and the sixth the flag for a bid
    // converted to no price, as the checks below read them back.
    d.BlockBids().Add(50, 2, 45000, 45000.25, 11, true);
    RoundTrip(d, d2);
    EXPECT_EQ(d2.HourlyBids().Amount().Value(45000), 3);
    ASSERT_EQ(d2.BlockBids().Count(), 1);
    EXPECT_EQ(d2.BlockBids().GetItems(0).UID(), 11u);
    EXPECT_TRUE(d2.BlockBids().GetItems(0).ConvertedToNoPrice());
    EXPECT_EQ(d2.BlockBids().GetItems(0).EndTime(), 45000.25);
}

}  // namespace
}  // namespace kx
