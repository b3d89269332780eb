// The priority list: its order, inserts, closers, uploaders, the midnight rule.
#include "engine/EngCalculation.h"
#include "engine/EngSortedList.h"
#include "platform/rtl/DateUtils.h"
#include "tests/engine/EngTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>

#include <algorithm>
#include <functional>
#include <iterator>
#include <tuple>
#include <unordered_map>

namespace kx {
namespace {

using test::TRand;

// The list tests build on this small engine: one node, two units with order indices 1 and 2, and a
// separate list that the tests fill themselves instead of using the engine's own. The units come
// from the engine and nothing here deletes them. The list is declared last, so it is destroyed
// before the engine that supplied the units its items point to.
struct TListFixture {
    explicit TListFixture(int32_t n = 48, double periodLength = 1.0)
    {
        eng.SetNumberOfPeriods(n);
        eng.SetPeriodLength(periodLength);
        eng.AddNode(QStringLiteral("A"));
        a = eng.AddEnergyConversionUnit(0, QStringLiteral("A"), 1);
        b = eng.AddEnergyConversionUnit(0, QStringLiteral("B"), 2);
        // The list needs the start time and the step length to tell on which day a step falls; the
        // midnight tests rely on this. With one-hour steps, step 25 starts 24 hours after step 1.
        list.SetTimes(eng.CalcStartTime(), periodLength);
    }
    std::vector<TSortInfo*> Items() const { return list.ToVector(); }
    TeEngCalculation eng;
    TeEngEnergyConversionUnit* a;
    TeEngEnergyConversionUnit* b;
    TSortedList list;
};

// The items live on the stack and are compared directly, so no list is involved. A negative result
// means the item comes earlier. Several items are built to lose on the lower-ranking criteria, so
// that a pass shows which criterion outranks which.
TEST(EngSortedList, TieBreaks)
{
    TListFixture f;
    TSortInfo x(5.0, 0, true, false, 2, 7, f.b);
    TSortInfo y(5.0, 0, true, false, 2, 3, f.a);
    EXPECT_LT(y.Compare(x), 0);  // lower order index first
    TSortInfo z(5.0, 0, true, false, 2, 2, f.a);
    EXPECT_LT(z.Compare(y), 0);  // same unit: earlier step first
    // The flag is read from the unit at comparison time, so the same two items now compare the
    // other way round. Switching it while a sorted list holds items of the unit would therefore
    // leave that list out of order.
    f.a->SetUseReverseChronological(true);
    EXPECT_GT(z.Compare(y), 0);  // unless reverse-chronological
    // This item has the higher order index and the later step, both of which would put it behind
    // y, so only the closer flag can bring it forward.
    TSortInfo closer(5.0, 0, false, false, 1, 9, f.b, true);
    EXPECT_LT(closer.Compare(y), 0);  // block closers before other items of equal priority
    // A shorter block, a higher order index and a later step all speak against this item, which
    // shows that the start-up flag is compared before those three.
    TSortInfo ext(5.0, 0, false, true, 1, 9, f.b);
    EXPECT_LT(ext.Compare(y), 0);      // not start-ups before start-ups
    TSortInfo longer(5.0, 0, false, true, 3, 9, f.b);
    EXPECT_LT(longer.Compare(ext), 0);  // longer blocks first
    // A start-up at step 40 still precedes a block closer, because the priority value is compared
    // before any flag.
    TSortInfo cheaper(4.0, 0, true, false, 1, 40, f.b);
    EXPECT_LT(cheaper.Compare(closer), 0);
    // Priorities within the tolerance tie.
    TSortInfo near(5.0 * (1 + 1e-14), 0, true, false, 2, 7, f.b);
    EXPECT_EQ(near.Compare(x), 0);
    EXPECT_TRUE(near.Equals(x));
}

// The order is a strict weak order: sorting random items gives a list where every item
// compares not greater than its successor, and the relation is transitive.
TEST(EngSortedList, CompareIsAStrictWeakOrder)
{
    // Units A and C share order index 1 but run through the steps in opposite directions. Mixing
    // them is the hard case: if the direction were applied across units, items of the two could
    // form a cycle.
    TListFixture f;
    TeEngEnergyConversionUnit* c = f.eng.AddEnergyConversionUnit(0, QStringLiteral("C"), 1);  // same order as A
    c->SetUseReverseChronological(true);
    TeEngEnergyConversionUnit* units[] = {f.a, f.b, c};
    TRand r(7);
    std::vector<std::unique_ptr<TSortInfo>> items;
    for (int i = 0; i < 400; ++i) {
        const double base = double(r.Int(0, 5));
        // Tiny relative deviations around a shared base are where a plain tolerance test fails: x
        // can tie with y and y with z while x still sorts before z. A base of 0 gets no deviation,
        // since the offset is multiplied by the base.
        const double prio = base + (r.Chance(0.5) ? r.Real(-1e-12, 1e-12) * base : 0.0);
        // The ranges are kept narrow so that many items tie on several fields and the later
        // criteria get to decide.
        items.push_back(std::make_unique<TSortInfo>(prio, r.Int(0, 1), r.Chance(0.5), r.Chance(0.5), r.Int(1, 3),
                                                    r.Int(1, 10), units[r.Int(0, 2)], r.Chance(0.2), r.Chance(0.1)));
    }
    for (const auto& x : items) EXPECT_FALSE(TSortInfo::Less(*x, *x));
    int checked = 0;
    // The strides 3, 5 and 7 cut 400 cubed, or 64 million triples, down to 134 * 80 * 58 =
    // 621,760, while still mixing items from the whole range.
    for (size_t i = 0; i < items.size(); i += 3)
        for (size_t j = 0; j < items.size(); j += 5)
            for (size_t k = 0; k < items.size(); k += 7) {
                const TSortInfo& x = *items[i];
                const TSortInfo& y = *items[j];
                const TSortInfo& z = *items[k];
                if (TSortInfo::Less(x, y) && TSortInfo::Less(y, z)) {
                    ASSERT_TRUE(TSortInfo::Less(x, z));
                    ++checked;
                }
                // Incomparability is transitive too.
                const bool xy = !TSortInfo::Less(x, y) && !TSortInfo::Less(y, x);
                const bool yz = !TSortInfo::Less(y, z) && !TSortInfo::Less(z, y);
                if (xy && yz) {
                    // Binary searches and sorts treat incomparable items as one group of equals.
                    // If this relation were not transitive, the place of an insert would depend on
                    // which neighbour the search happened to meet.
                    ASSERT_TRUE(!TSortInfo::Less(x, z) && !TSortInfo::Less(z, x));
                }
            }
    // Guards against a vacuous pass: the transitivity assertion above runs only for triples that
    // form a chain.
    EXPECT_GT(checked, 1000);
}

// Add only appends, so Sort has to run before the first InsertAfterSort, which searches for its
// place in an ordered list. The inserts with a true last argument may be refused beside an equal
// item, hence the final size is taken from the list and not assumed to be 2100.
TEST(EngSortedList, SortAndInsertsKeepTheOrderAndAreReproducible)
{
    TListFixture f;
    TRand r(3);
    for (int i = 0; i < 1500; ++i)
        f.list.Add(double(r.Int(0, 20)), 0, true, false, r.Int(1, 3), r.Int(1, 40), r.Chance(0.5) ? f.a : f.b);
    f.list.Sort();
    for (int i = 0; i < 600; ++i)
        f.list.InsertAfterSort(f.list.NewItem(double(r.Int(0, 20)), 0, r.Chance(0.5), r.Chance(0.5), r.Int(1, 3),
                                             r.Int(1, 40), r.Chance(0.5) ? f.a : f.b, r.Chance(0.3)),
                               r.Chance(0.5));
    const auto v = f.Items();
    ASSERT_EQ(int32_t(v.size()), f.list.Count());
    // Only an inversion is an error here; neighbours that tie are allowed in either order.
    for (size_t i = 1; i < v.size(); ++i) ASSERT_FALSE(TSortInfo::Less(*v[i], *v[i - 1])) << i;
    // Positions, Next and the step buckets agree.
    EXPECT_EQ(f.list.Items(0), f.list.First());
    // Position 777 exists whatever the inserts did, because 1500 items were added before them.
    EXPECT_EQ(f.list.Items(777), v[777]);
    EXPECT_EQ(f.list.Next(v[776]), v[777]);
    size_t inBuckets = 0;
    // Steps are drawn from 1 to 40, so buckets 0 to 41 cover them with one spare on each side. An
    // item that was lost or filed twice would change the sum.
    for (int32_t k = 0; k <= 41; ++k) inBuckets += f.list.ItemsAt(k).size();
    EXPECT_EQ(inBuckets, v.size());
    // Removing keeps everything consistent.
    for (size_t i = 0; i < v.size(); i += 3) f.list.Remove(v[i]);
    f.list.FreeRemoved();
    const auto w = f.Items();
    EXPECT_EQ(w.size(), v.size() - (v.size() + 2) / 3);
    for (size_t i = 1; i < w.size(); ++i) ASSERT_FALSE(TSortInfo::Less(*w[i], *w[i - 1]));
}

// Tags (SOrigNdx) in list order.
std::vector<int32_t> ListTags(const TSortedList& list)
{
    // Items that tie cannot be told apart by Compare, so the tests number them in order of
    // creation and compare these numbers to see whether ties kept their order.
    std::vector<int32_t> tags;
    for (const TSortInfo* it : list.ToVector()) tags.push_back(it->SOrigNdx());
    return tags;
}

// Every step's bucket holds that step's items in list order, as a sort used to leave
// them (the partner searches and the re-pricing walk the buckets in their order).
bool BucketsInListOrder(const TSortedList& list, int32_t lastStep)
{
    size_t seen = 0;
    for (int32_t k = 0; k <= lastStep; ++k) {
        std::vector<const TSortInfo*> expected;
        // A negative step is filed in bucket 0, so the expected content is built with the same
        // clamp.
        for (const TSortInfo* it : list.ToVector())
            if (std::max(it->SNdx(), 0) == k) expected.push_back(it);
        const auto& bucket = list.ItemsAt(k);
        if (!std::equal(bucket.begin(), bucket.end(), expected.begin(), expected.end())) return false;
        seen += bucket.size();
    }
    // The loop looks only at steps up to lastStep. Comparing the total with Count also catches
    // items filed beyond that step, or a limit passed too low.
    return seen == size_t(list.Count());
}

// Filling in one go gives the order of inserting each item after its equals, filtering
// in one walk that of removing one by one; both leave the buckets in list order, and
// the list then takes inserts as before.
TEST(EngSortedList, FillAndRetainMatchInsertsAndRemovals)
{
    // Three lists receive the same 900 items: f.list by single inserts as the reference, bulk by a
    // sorted Fill, and unsorted by a Fill that leaves the order alone. Each list makes its own
    // items through NewItem, so the lists are compared by tag and not by pointer.
    TListFixture f;
    TSortedList bulk;
    TSortedList unsorted;
    bulk.SetTimes(f.eng.CalcStartTime(), 1.0);
    TRand r(11);
    std::vector<TSortInfo*> items;
    std::vector<TSortInfo*> asGiven;
    for (int32_t i = 0; i < 900; ++i) {  // several blocks, many equal items
        const double prio = double(r.Int(0, 6));
        const int32_t len = r.Int(1, 3);
        const int32_t ndx = r.Int(0, 40);
        TeEngEnergyConversionUnit* u = r.Chance(0.5) ? f.a : f.b;
        TSortInfo* ref = f.list.NewItem(prio, 0, true, false, len, ndx, u);
        ref->SetSOrigNdx(i);
        f.list.InsertAfterSort(ref, false);
        items.push_back(bulk.NewItem(*ref));
        items.back()->SetSOrigNdx(i);
        asGiven.push_back(unsorted.NewItem(*ref));
        asGiven.back()->SetSOrigNdx(i);
    }
    // With false as second argument Fill keeps the sequence it was given, so the tags must read 0,
    // 1, 2 up to 899.
    unsorted.Fill(asGiven, false);
    const auto given = ListTags(unsorted);
    for (int32_t i = 0; i < 900; ++i) ASSERT_EQ(given[size_t(i)], i);
    EXPECT_TRUE(BucketsInListOrder(unsorted, 41));
    bulk.Fill(items, true);
    ASSERT_EQ(ListTags(bulk), ListTags(f.list));
    EXPECT_TRUE(BucketsInListOrder(bulk, 41));
    EXPECT_EQ(bulk.MaxMinPeriods(), 3);

    // The second phase gives both lists identical inserts, with tags from 1000 on so that they
    // cannot be mistaken for the first 900. The return values must match as well, because a
    // refusal in only one list would make them drift apart.
    for (int32_t j = 0; j < 300; ++j) {
        const double prio = double(r.Int(0, 6));
        const bool startup = r.Chance(0.5);
        const int32_t len = r.Int(1, 3);
        const int32_t ndx = r.Int(0, 40);
        TeEngEnergyConversionUnit* u = r.Chance(0.5) ? f.a : f.b;
        const bool check = r.Chance(0.5);
        TSortInfo* x = f.list.NewItem(prio, 0, startup, true, len, ndx, u);
        TSortInfo* y = bulk.NewItem(prio, 0, startup, true, len, ndx, u);
        x->SetSOrigNdx(1000 + j);
        y->SetSOrigNdx(1000 + j);
        ASSERT_EQ(f.list.InsertAfterSort(x, check), bulk.InsertAfterSort(y, check));
    }
    ASSERT_EQ(ListTags(bulk), ListTags(f.list));

    // One rule drives both removals. Retain keeps the items for which its predicate is true, so it
    // gets the negation, while the reference list removes the matching items one at a time from
    // the end.
    auto goes = [](const TSortInfo& it) { return it.SNdx() % 3 == 0 || (it.SStartup() && it.SMinPeriods() == 2); };
    const auto v = f.list.ToVector();
    for (auto it = v.rbegin(); it != v.rend(); ++it)
        if (goes(**it)) f.list.Remove(*it);
    f.list.FreeRemoved();
    bulk.Retain([&](const TSortInfo& it) { return !goes(it); });
    bulk.FreeRemoved();
    EXPECT_EQ(ListTags(bulk), ListTags(f.list));
    EXPECT_TRUE(BucketsInListOrder(bulk, 41));
    // The list held at least 900 items before the filter, so a lower count proves that items were
    // really removed.
    EXPECT_LT(bulk.Count(), 900);
}

// Filling sorts as std::stable_sort does whatever runs the items come in: rows of a unit
// step by step at one priority (rising, or falling for a reverse-chronological unit),
// rows of equal items, short rising and falling stretches, and a long row beside a
// scattered one, as a start-up list gives them.
TEST(EngSortedList, FillSortsRunsAsAStableSort)
{
    TListFixture f;
    TeEngEnergyConversionUnit* rev = f.eng.AddEnergyConversionUnit(0, QStringLiteral("R"), 3);
    rev->SetUseReverseChronological(true);
    struct TCase {
        const char* Name;
        // Gives priority, step and unit for item number i; all other fields stay fixed, so these
        // three alone decide the order. The generator is passed in for the cases that need random
        // values.
        std::function<std::tuple<double, int32_t, TeEngEnergyConversionUnit*>(int32_t, TRand&)> Item;
        int32_t Count;
    };
    const TCase cases[] = {
        {"one priority, step by step", [&](int32_t i, TRand&) { return std::tuple(4.0, i, f.a); }, 700},
        {"reverse-chronological row", [&](int32_t i, TRand&) { return std::tuple(4.0, i, rev); }, 300},
        {"equal items", [&](int32_t, TRand&) { return std::tuple(2.0, 5, f.b); }, 200},
        {"units in turn, two rows and a scattered one",
         [&](int32_t i, TRand& r) {
             // Items 0 to 399 form one ordered row. The next 400 run through the same steps with
             // random priorities, and the last 400 fall from step 400 to step 1, which is already
             // the right order for the reverse-chronological unit.
             if (i < 400) return std::tuple(3.0, i, f.a);
             if (i < 800) return std::tuple(double(r.Int(0, 6)), i - 400, f.b);
             return std::tuple(3.0, 1200 - i, rev);
         },
         1200},
        {"short rising and falling stretches",
         [&](int32_t i, TRand& r) {
             // Stretches of seven alternate: the even ones rise through 0 to 6, the odd ones fall
             // from 7 to 1. An occasional extra 0.5 breaks a stretch, so that the runs do not all
             // have the same length.
             const int32_t m = i % 7;
             return std::tuple(double((i / 7) % 2 == 0 ? m : 7 - m) + (r.Chance(0.1) ? 0.5 : 0.0), i % 50,
                               r.Chance(0.5) ? f.a : f.b);
         },
         999},
        {"scattered with many ties",
         [&](int32_t, TRand& r) { return std::tuple(double(r.Int(0, 3)), r.Int(0, 20), r.Chance(0.5) ? f.a : f.b); },
         1000},
        {"two items", [&](int32_t i, TRand&) { return std::tuple(double(1 - i), 3, f.a); }, 2},
    };
    // One generator serves all cases in turn, so adding or reordering cases changes the random
    // data of those that follow.
    TRand r(17);
    for (const TCase& c : cases) {
        TSortedList list;
        list.SetTimes(f.eng.CalcStartTime(), 1.0);
        std::vector<TSortInfo*> items;
        for (int32_t i = 0; i < c.Count; ++i) {
            const auto [prio, step, unit] = c.Item(i, r);
            items.push_back(list.NewItem(prio, 0, true, false, 1, step, unit));
            items.back()->SetSOrigNdx(i);
        }
        // The copy is taken before Fill. The result is compared by pointer, so two equal items
        // that swapped places count as an error, which a comparison by value would miss.
        std::vector<TSortInfo*> expected = items;
        std::stable_sort(expected.begin(), expected.end(),
                         [](const TSortInfo* x, const TSortInfo* y) { return TSortInfo::Less(*x, *y); });
        list.Fill(items, true);
        EXPECT_EQ(list.ToVector(), expected) << c.Name;
    }
}

// Inserts (after their equals, or refused beside an equal one) and removals from the top,
// the end or anywhere, many in one block: the list keeps a plain sorted vector's order,
// and every item's place (Next, OrderOf, Items) stays right as the blocks renumber the
// shorter side of a change.
TEST(EngSortedList, PlacesStayRightThroughInsertsAndRemovalsAnywhere)
{
    enum class TTake { Top, End, Anywhere };
    // Each removal pattern starts from a new fixture and its own seed, so a failure can be
    // reproduced for that pattern alone.
    for (const TTake take : {TTake::Top, TTake::End, TTake::Anywhere}) {
        SCOPED_TRACE(int(take));
        TListFixture f;
        TRand r(41 + uint64_t(take));
        std::vector<TSortInfo*> ref;  // the order as a sorted vector keeps it
        const auto less = [](const TSortInfo* x, const TSortInfo* y) { return TSortInfo::Less(*x, *y); };
        auto insert = [&](bool check) {
            TSortInfo* it = f.list.NewItem(double(r.Int(0, 5)), r.Int(0, 1), r.Chance(0.5), r.Chance(0.5),
                                           r.Int(1, 3), r.Int(1, 40), r.Chance(0.5) ? f.a : f.b);
            // lower_bound finds the first item that is not less than the new one, which is where
            // an equal item would stand. upper_bound then gives the place behind all equals, where
            // an accepted item goes.
            const auto lo = std::lower_bound(ref.begin(), ref.end(), it, less);
            const bool equal = check && lo != ref.end() && (*lo)->Equals(*it);
            const auto at = std::upper_bound(ref.begin(), ref.end(), it, less);
            if (!equal) ref.insert(at, it);
            // A failed assertion here leaves only the lambda, not the test; the comparison of the
            // whole list at the end of the round then also shows the difference.
            ASSERT_EQ(f.list.InsertAfterSort(it, check), !equal);
        };
        // A round inserts up to 400 items and removes up to 300. Leftovers carry over, so later
        // rounds work on a list already shaped by earlier changes.
        for (int round = 0; round < 6; ++round) {
            for (int i = 0; i < 400; ++i) insert(r.Chance(0.5));
            for (int i = 0; i < 300 && !ref.empty(); ++i) {
                const int32_t last = int32_t(ref.size()) - 1;
                const int32_t near = r.Int(0, std::min(2, last));
                // Top and End choose among the outermost three items, not strictly the outermost
                // one, so that changes also fall just inside the edge. In a short list the choice
                // is limited to what exists.
                const size_t at = size_t(take == TTake::Top ? near : take == TTake::End ? last - near : r.Int(0, last));
                f.list.Remove(ref[at]);
                ref.erase(ref.begin() + std::ptrdiff_t(at));
            }
            f.list.FreeRemoved();
            ASSERT_EQ(f.list.ToVector(), ref);
            ASSERT_EQ(f.list.Count(), int32_t(ref.size()));
            for (size_t i = 0; i < ref.size(); ++i) {
                ASSERT_EQ(f.list.Next(ref[i]), i + 1 < ref.size() ? ref[i + 1] : nullptr) << i;
                if (i > 0) {
                    // OrderOf only has to rise strictly from item to item; the test does not
                    // require consecutive numbers.
                    ASSERT_LT(f.list.OrderOf(ref[i - 1]), f.list.OrderOf(ref[i])) << i;
                }
            }
            for (size_t i = 0; i < ref.size(); i += 37) ASSERT_EQ(f.list.Items(int32_t(i)), ref[i]);
        }
    }
}

// The long overload refuses a duplicate on its own, so two identical calls leave one item. In the
// short overload the last argument decides: true refuses beside an equal item, false inserts
// anyway.
TEST(EngSortedList, EqualItemIsNotInsertedTwice)
{
    TListFixture f;
    f.list.InsertAfterSort(0, 3.0, 0, false, true, 1, 5, f.a, false, false);
    f.list.InsertAfterSort(0, 3.0, 0, false, true, 1, 5, f.a, false, false);
    EXPECT_EQ(f.list.Count(), 1);
    EXPECT_FALSE(f.list.InsertAfterSort(f.list.NewItem(3.0, 0, false, true, 1, 5, f.a), true));
    EXPECT_TRUE(f.list.InsertAfterSort(f.list.NewItem(3.0, 0, false, true, 1, 5, f.a), false));
    EXPECT_EQ(f.list.Count(), 2);
}

// Despite the word "in", an overlap is enough. The item covers steps 10 to 12: a block of 3 from
// step 8 reaches step 10 and counts, one of 2 ends at step 9 and does not. A block of length 0
// still counts when its start lies within the item.
TEST(EngSortedList, BlocksAndOverlaps)
{
    TListFixture f;
    TSortInfo item(1.0, 0, true, false, 3, 10, f.a);
    EXPECT_TRUE(item.IsBlockInBlock(10, 0));
    EXPECT_TRUE(item.IsBlockInBlock(12, 5));
    EXPECT_FALSE(item.IsBlockInBlock(13, 5));
    EXPECT_TRUE(item.IsBlockInBlock(8, 3));
    EXPECT_FALSE(item.IsBlockInBlock(8, 2));
    EXPECT_TRUE(item.IsIndexInBlock(12));
    EXPECT_FALSE(item.IsIndexInBlock(13));
}

TEST(EngSortedList, BlockClosers)
{
    TListFixture f;
    for (int32_t k = 0; k <= 48; ++k) f.a->SetPriority(0, k, 10.0);
    f.a->SetPriority(0, 6, EngPriorityBlocked);
    f.a->SetNumberOfPriorityStates(2);
    for (int32_t k = 0; k <= 48; ++k) f.a->SetPriority(1, k, 12.0);
    // The range 4 to 8 contains step 6, which is blocked in state 0 only. State 1 has normal
    // priorities throughout, yet it gets no closer either.
    f.list.InsertBlockCloser(f.a, 4, 8);  // crosses the blocked step: nothing, for no state
    EXPECT_EQ(f.list.Count(), 0);
    f.a->SetPriorityReduction(4.0);
    f.list.InsertBlockCloser(f.a, 8, 12);
    // One closer for each of the two states. The end step is exclusive, so 8 to 12 gives 4
    // periods. The reduction is taken once from the sum and not per step: (4 * 10 - 4) / 4 = 9 for
    // state 0, which sorts before the dearer state 1.
    ASSERT_EQ(f.list.Count(), 2);
    EXPECT_DOUBLE_EQ(f.list.Items(0)->SPrio(), (40.0 - 4.0) / 4.0);
    EXPECT_TRUE(f.list.Items(0)->SBlockCloser());
    EXPECT_EQ(f.list.Items(0)->SMinPeriods(), 4);
    // A unit without spacing between starts asks for no closers.
    f.list.CheckForBlockCloser(f.a, 20, 2, true, true, true);
    EXPECT_EQ(f.list.Count(), 2);
}

TEST(EngSortedList, CheckForBlockCloserFillsAGapToTheNextRun)
{
    TListFixture f;
    for (int32_t k = 0; k <= 48; ++k) f.a->SetPriority(0, k, 10.0);
    f.a->SetMinTimeBetweenStarts(2);
    f.a->SetDelta(25, 1.0);  // a run two steps after the block 20..22
    // The block takes steps 20 to 22 and the next run begins at 25, so steps 23 and 24 stay free.
    // This gap of 2 is within the spacing of 2, and one closer covers it completely.
    f.list.CheckForBlockCloser(f.a, 20, 3, false, false, true);
    ASSERT_EQ(f.list.Count(), 1);
    EXPECT_EQ(f.list.Items(0)->SNdx(), 23);
    EXPECT_EQ(f.list.Items(0)->SMinPeriods(), 2);
}

TEST(EngSortedList, AfterMidnightBlockIsCutToTheLastStep)
{
    TListFixture f;
    for (int32_t k = 0; k <= 48; ++k) f.a->SetPriority(0, k, 6.0);
    // With 48 periods the end is cut from 60 to 47. As the end is exclusive, the block covers
    // steps 45 and 46. In the second call start and end meet at 47, which leaves an empty block,
    // and nothing is inserted.
    f.list.InsertBlockAftermidnight(f.a, 45, 60, true);
    ASSERT_EQ(f.list.Count(), 1);
    EXPECT_EQ(f.list.Items(0)->SNdx(), 45);
    EXPECT_EQ(f.list.Items(0)->SMinPeriods(), 47 - 45);
    f.list.InsertBlockAftermidnight(f.a, 47, 60, true);  // from = to after the cut
    EXPECT_EQ(f.list.Count(), 1);
}

TEST(EngSortedList, MidnightRuleTurnsAnExtensionIntoABlockAfterMidnight)
{
    TListFixture f;
    for (int32_t k = 0; k <= 48; ++k) f.a->SetPriority(0, k, 6.0);
    f.a->SetAllowBlocksAcrossMidnight(false);
    f.a->AddStartGroupLengths({3});
    // Step 25 starts at 00:00 of the second day; continuing a run at step 24 to the right
    // would cross midnight.
    f.list.InsertAfterSort(24, 6.0, 0, false, true, 1, 25, f.a, false, false);
    // The request was for a single step, but the item that arrives has length 3, the unit's start
    // group length: after midnight the unit needs a whole block and not a continuation of the old
    // run.
    ASSERT_EQ(f.list.Count(), 1);
    const TSortInfo* item = f.list.Items(0);
    EXPECT_EQ(item->SNdx(), 25);
    EXPECT_EQ(item->SMinPeriods(), 3);
    EXPECT_FALSE(item->SBlockCloser());
    // Within a day the extension goes in as it is.
    f.list.InsertAfterSort(10, 6.0, 0, false, true, 1, 11, f.a, false, false);
    EXPECT_EQ(f.list.Count(), 2);
}

TEST(EngSortedList, UploadersForTheStateAbove)
{
    TListFixture f;
    f.a->SetNumberOfPriorityStates(2);
    for (int32_t k = 0; k <= 48; ++k) {
        f.a->SetPriority(0, k, 3.0 + k);
        f.a->SetPriority(1, k, 9.0);
    }
    // This item uses state 1 at steps 5 and 6. State 0 costs 3 + 5 = 8 and 3 + 6 = 9 there, so the
    // cheaper of the two uploaders leads the list with 8.
    TSortInfo item(9.0, 1, false, true, 2, 5, f.a);
    f.list.InsertUploaders(&item);
    ASSERT_EQ(f.list.Count(), 2);
    EXPECT_TRUE(f.list.Items(0)->SUploader());
    EXPECT_EQ(f.list.Items(0)->SPrioState(), 0);
    EXPECT_DOUBLE_EQ(f.list.Items(0)->SPrio(), 8.0);
    // An item already in state 0 has no state below it, so the list does not grow.
    TSortInfo lowest(3.0, 0, false, true, 2, 5, f.a);
    f.list.InsertUploaders(&lowest);
    EXPECT_EQ(f.list.Count(), 2);
}

TEST(EngSortedList, ChangePriosRepricesOverlappingItems)
{
    TListFixture f;
    for (int32_t k = 0; k <= 48; ++k) {
        f.a->SetPriority(0, k, 5.0);
        f.b->SetPriority(0, k, 6.0);
    }
    f.list.Add(5.0, 0, true, false, 2, 10, f.a);
    f.list.Add(6.0, 0, false, true, 1, 11, f.b);
    // Priority 5.5 deliberately differs from the 6.0 in the unit's table. Step 30 lies outside the
    // changed range, so the item must keep 5.5; re-pricing it by mistake would show as 6.0.
    f.list.Add(5.5, 0, false, true, 1, 30, f.b);
    f.list.Sort();
    f.a->SetPriority(0, 10, 9.0);
    f.b->SetPriority(0, 11, 1.0);
    // The range covers steps 10 and 11. The two overlapping items get new priorities and also have
    // to move: the one at step 11 goes from last to first, the start-up from first to last.
    f.list.ChangePrios(10, 2);
    const auto v = f.Items();
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[0]->SNdx(), 11);
    EXPECT_DOUBLE_EQ(v[0]->SPrio(), 1.0);
    EXPECT_DOUBLE_EQ(v[1]->SPrio(), 5.5);
    EXPECT_DOUBLE_EQ(v[2]->SPrio(), 7.0);  // (9 + 5) / 2
}

TEST(EngSortedList, DumpAllowedInBlockByHalf)
{
    TListFixture f;
    TeEngEnergyType heat(0, QStringLiteral("Heat"));
    TeEngOutput* out = f.a->AddOutput(&heat, 2, {10, 0});
    // Dumping is allowed at step 4 alone. In the block of 2 that is one step of two, exactly half,
    // which is enough; in the block of 3 it is one of three, which is not.
    out->SetDumpAllowed(4, true);
    TSortInfo item(1.0, 0, false, true, 2, 4, f.a);
    EXPECT_TRUE(item.DumpAllowedInBlock().GetAllowDump(&heat));
    TSortInfo later(1.0, 0, false, true, 3, 4, f.a);
    EXPECT_FALSE(later.DumpAllowedInBlock().GetAllowDump(&heat));
}

// Parked items against a plain model: an item wakes when a change meets one of its
// windows (clipped as the list clips them) or a run it watches, or when an item is
// inserted or removed right after it (it read the two items after it); the walk starts
// at the first item that is not parked however the top of the list changed.
TEST(EngSortedList, ParkingWakesExactlyTheWatchersAndTheWalkFindsTheActive)
{
    TListFixture f(400);
    // Twice: the second time on a list that gave its memory back (a solved model's list
    // in a parallel run), which must work as a fresh one.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        TRand r(11);
        // From the list's own pool, which frees what the list removes and what it holds.
        auto randomItem = [&] {
            const double prio = double(r.Int(0, 30));
            const bool startup = r.Chance(0.5), right = r.Chance(0.5);
            const int32_t periods = r.Int(1, 3), step = r.Int(1, 150);
            return f.list.NewItem(prio, 0, startup, right, periods, step, r.Chance(0.5) ? f.a : f.b);
        };
        for (int i = 0; i < 700; ++i) f.list.InsertAfterSort(randomItem(), false);
        // The model's record of what a parked item waits for: step windows that answer to
        // UnparkSteps, and runs of a particular unit that answer to UnparkRuns. Either kind can
        // wake the item.
        struct TWatch {
            std::vector<std::pair<int32_t, int32_t>> Steps;
            std::vector<std::tuple<const TeEngEnergyConversionUnit*, int32_t, int32_t>> Runs;
        };
        std::unordered_map<const TSortInfo*, TWatch> parked;
        // Has to be called with the order in which the changed item is still, or already, present.
        // The check against pos stops at the top of the list, where fewer than two items come
        // before it.
        auto wakeBefore = [&](const std::vector<TSortInfo*>& v, size_t pos) {
            for (size_t n = 1; n <= 2 && n <= pos; ++n) parked.erase(v[pos - n]);
        };
        // Both intervals include their ends, so sharing a single step is enough to wake.
        auto meets = [](int32_t lo, int32_t hi, int32_t a, int32_t b) { return lo <= b && hi >= a; };
        for (int step = 0; step < 4000; ++step) {
            std::vector<TSortInfo*> v = f.Items();
            // Mostly the item the walk stands at, as the dispatch parks and removes it.
            TSortInfo* it = f.list.FirstActive();
            if (!it || r.Chance(0.3)) it = v[size_t(r.Int(0, int32_t(v.size()) - 1))];
            // Operations 0 to 4 park the item, unless it is parked already; then they fall through
            // to the step change, as 5 and 6 do. 7 reports a run change, 8 removes while more than
            // 300 items remain, and the rest insert. The lower limit also keeps v from becoming
            // empty.
            const int op = r.Int(0, 9);
            if (op <= 4 && !it->Parked()) {
                TSortedList::TParkWindow w[4];
                const int n = r.Int(1, 4);
                TWatch watch;
                for (int k = 0; k < n; ++k) {
                    const int32_t lo = r.Chance(0.3) ? it->SNdx() + r.Int(-8, 8) : r.Int(-10, 170);
                    const int32_t hi = lo + r.Int(-2, 12);
                    w[k] = {lo, hi};
                    // A window may start below 0 or end before it starts. It is clipped so that at
                    // least one step remains: {-5, -6} becomes 0 to 0 and {20, 18} becomes 20 to
                    // 20.
                    const int32_t clo = std::max(lo, 0);
                    watch.Steps.emplace_back(clo, std::max(hi, clo));
                }
                // Passing all windows at once and parking with the first before adding the others
                // must have the same effect, so the model does not record which way was used.
                if (r.Chance(0.5)) {
                    f.list.Park(it, w, n);
                } else {
                    f.list.Park(it, w[0].Lo, w[0].Hi);
                    for (int k = 1; k < n; ++k) f.list.WatchAlso(it, w[k].Lo, w[k].Hi);
                }
                if (r.Chance(0.4)) {
                    const TeEngEnergyConversionUnit* u = r.Chance(0.5) ? f.a : f.b;
                    const int32_t lo = r.Int(0, 160);
                    const int32_t hi = lo + r.Int(-1, 40);
                    f.list.WatchRun(it, u, lo, hi);
                    // Unlike a step window, a run range that ends before it starts is not widened
                    // to one step; it watches nothing.
                    if (hi >= lo) watch.Runs.emplace_back(u, lo, hi);
                }
                parked[it] = watch;
            } else if (op <= 6) {
                const int32_t lo = r.Int(-5, 180);
                const int32_t hi = lo + r.Int(-1, 4);
                f.list.UnparkSteps(lo, hi);
                const int32_t clo = std::max(lo, 0);
                // For a change only the lower end is clipped. A range that is reversed or lies
                // wholly below step 0 therefore wakes nobody, although a window given with the
                // same numbers would watch one step.
                if (hi >= clo)
                    std::erase_if(parked, [&](const auto& e) {
                        return std::any_of(e.second.Steps.begin(), e.second.Steps.end(),
                                           [&](const auto& w) { return meets(clo, hi, w.first, w.second); });
                    });
            } else if (op == 7) {
                const TeEngEnergyConversionUnit* u = r.Chance(0.5) ? f.a : f.b;
                const int32_t lo = r.Int(0, 160);
                const int32_t hi = lo + r.Int(0, 4);
                f.list.UnparkRuns(u, lo, hi);
                std::erase_if(parked, [&](const auto& e) {
                    return std::any_of(e.second.Runs.begin(), e.second.Runs.end(), [&](const auto& w) {
                        return std::get<0>(w) == u && meets(lo, hi, std::get<1>(w), std::get<2>(w));
                    });
                });
            } else if (op == 8 && v.size() > 300) {
                const size_t pos = size_t(std::find(v.begin(), v.end(), it) - v.begin());
                // The neighbours are looked up in the snapshot taken before the removal, while the
                // item still has a position. After FreeRemoved its pointer must not be used again,
                // so the model forgets it first.
                wakeBefore(v, pos);
                parked.erase(it);
                f.list.Remove(it);
                f.list.FreeRemoved();
            } else {
                TSortInfo* added = randomItem();
                f.list.InsertAfterSort(added, false);
                // For an insert the snapshot is renewed first, because the position of the new
                // item is known only afterwards.
                v = f.Items();
                wakeBefore(v, size_t(std::find(v.begin(), v.end(), added) - v.begin()));
            }
            v = f.Items();
            ASSERT_EQ(f.list.ParkedCount(), int32_t(parked.size())) << step;
            TSortInfo* firstActive = nullptr;
            for (TSortInfo* x : v) {
                ASSERT_EQ(x->Parked(), parked.count(x) == 1) << step;
                if (!firstActive && !x->Parked()) firstActive = x;
            }
            ASSERT_EQ(f.list.FirstActive(), firstActive) << step;
            if (step % 50 == 0) {
                std::vector<TSortInfo*> walked;
                // Next returns the following item whether parked or not, and NextActive moves on
                // from there to the first active one, possibly that item itself. The full walk is
                // checked only at every 50th step to limit the run time.
                for (TSortInfo* x = f.list.FirstActive(); x; x = f.list.NextActive(f.list.Next(x))) walked.push_back(x);
                std::vector<TSortInfo*> active;
                std::copy_if(v.begin(), v.end(), std::back_inserter(active), [](TSortInfo* x) { return !x->Parked(); });
                ASSERT_EQ(walked, active) << step;
            }
        }
        f.list.UnparkAll();
        EXPECT_EQ(f.list.ParkedCount(), 0);
        EXPECT_EQ(f.list.FirstActive(), f.list.First());
        // Empties the list and gives back its items, so pointers from this round are dead. The
        // next round continues on the same list without calling SetTimes again.
        f.list.ReleaseMemory();
        EXPECT_EQ(f.list.Count(), 0);
        EXPECT_EQ(f.list.First(), nullptr);
    }
}

TEST(EngSortedList, DumpText)
{
    TListFixture f;
    f.list.Add(2.5, 0, true, false, 3, 7, f.a);
    const QString text = f.list.DumpText();
    // Columns are separated by tabs, each row ends with a line feed, and the unit appears by name.
    // The exact text is compared, so a change to the format has to be made here too.
    EXPECT_EQ(text, QStringLiteral("Prio\tStartup\tMinPeriods\tNdx\tECU\n2.5\tTrue\t3\t7\tA\n"));
    const QString dir = test::NewTempFolder();
    f.list.Dump(dir + QStringLiteral("/list.txt"));
    QFile file(dir + QStringLiteral("/list.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), text);
    QString clip;
    TSortedList::ClipboardHook = [&](const QString& t) { clip = t; };
    f.list.Dump(QString());
    // The hook is shared by all lists and captures the local clip by reference. Left in place, it
    // would write to a dead variable on a later Dump from another test.
    TSortedList::ClipboardHook = nullptr;
    EXPECT_EQ(clip, text);
}

}  // namespace
}  // namespace kx
