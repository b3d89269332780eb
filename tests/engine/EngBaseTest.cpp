// Base objects, codes and the undo: the journal against the snapshot reference.
#include "engine/EngBase.h"
#include "engine/EngUndo.h"
#include "platform/rtl/FormatSettings.h"
#include "tests/engine/EngTestSupport.h"
#include "tests/engine/SnapshotUndo.h"

#include <gtest/gtest.h>

#include <string>

namespace kx {
namespace {

using test::TRand;

TEST(EngBase, UnlimitedValueIsTheWidenedFloatOf1e37)
{
    // The constant is exactly the float nearest to 1e37 widened to double, so a comparison with
    // the plain double 1e37 would fail.
    EXPECT_EQ(EngInfinite, 9.999999933815813e36);
    EXPECT_EQ(EngInfinite, double(float(1e37)));
}

TEST(EngBase, OperatingPointCodes)
{
    // Startup codes fill the range from 10000 up to but not including 20000, fractions included,
    // and shutdown codes begin at 20000. An ordinary load such as 1.0 is neither.
    EXPECT_TRUE(IsStartupDelta(10000));
    EXPECT_TRUE(IsStartupDelta(19999.5));
    EXPECT_FALSE(IsStartupDelta(20000));
    EXPECT_TRUE(IsShutdownDelta(20000));
    EXPECT_FALSE(IsShutdownDelta(19999));
    // The combined check has a lower bound of its own: it already accepts 9999, below the startup
    // range.
    EXPECT_TRUE(IsStartupOrShutdownDelta(9999));
    EXPECT_FALSE(IsStartupOrShutdownDelta(9998.9));
    EXPECT_FALSE(IsStartupDelta(1.0));
}

TEST(EngBase, TolerantComparison)
{
    EXPECT_TRUE(EngSameValue(1.0, 1.0 + 5e-13));
    EXPECT_FALSE(EngSameValue(1.0, 1.0 + 5e-12));
    // The allowed difference grows with the operands: 5e-7 at 1e6 is 5e-13 of the value and
    // passes, while 5e-12 at 1.0 does not.
    EXPECT_TRUE(EngSameValue(1e6, 1e6 + 5e-7));  // relative for large values
    EXPECT_FALSE(EngSameValue(0.0, 1e-13 * 11, EngCompareEpsilon));
    EXPECT_EQ(EngCompareValue(2.0, 1.0), 1);
    EXPECT_EQ(EngCompareValue(1.0, 2.0), -1);
    EXPECT_EQ(EngCompareValue(1.0, 1.0), 0);
}

TEST(EngBase, FloatToStrUsesTheUserSeparator)
{
    TFormatSettings fs = FormatSettings();
    // The settings are shared state, so a copy is kept and put back before the next check, which
    // expects a point again. EXPECT rather than ASSERT in between lets the restore run even after
    // a failure.
    const TFormatSettings saved = fs;
    fs.DecimalSeparator = QLatin1Char(',');
    SetFormatSettings(fs);
    EXPECT_EQ(EngFloatToStr(2.5), QStringLiteral("2,5"));
    SetFormatSettings(saved);
    // One third is written with 15 significant digits.
    EXPECT_EQ(EngFloatToStr(1.0 / 3.0), QStringLiteral("0.333333333333333"));
}

TEST(EngBaseData, ConstantUnlimitedAndIndexRange)
{
    // With both flags set, unlimited wins and the constant 5.0 is ignored.
    TeEngBaseData both(1, QStringLiteral("x"), true, true, 5.0, 10);
    for (double v : both.ValueArr()) EXPECT_EQ(v, EngInfinite);
    TeEngBaseData c(1, QStringLiteral("x"), true, false, 5.0, 10);
    // Ten periods give eleven values, since index 0 is kept besides steps 1 to 10; 11 and -1
    // raise.
    EXPECT_EQ(c.ValueArr().size(), 11u);
    EXPECT_EQ(c.Value(10), 5.0);
    EXPECT_TRUE(test::Raises<ERangeError>([&] { (void)c.Value(11); }));
    EXPECT_TRUE(test::Raises<ERangeError>([&] { c.SetValue(-1, 0.0); }));
    // With neither flag set the passed 5.0 is not used and the values start at zero.
    TeEngBaseData z(1, QStringLiteral("x"), false, false, 5.0, 3);
    EXPECT_EQ(z.Value(3), 0.0);
}

TEST(EngEnergyTypes, ListAndDumpPermissions)
{
    TeEngEnergyTypeList list;
    TeEngEnergyType* heat = list.Add(list.Count(), QStringLiteral("Heat"));
    TeEngEnergyType* el = list.Add(list.Count(), QStringLiteral("El"));
    EXPECT_EQ(heat->UID(), 0);
    EXPECT_EQ(el->UID(), 1);
    EXPECT_FALSE(heat->IsInputOnAnyECUS());
    heat->IncTransmissionsCount();
    EXPECT_EQ(heat->TransmissionsCount(), 1);
    // Setting the node count sizes the map; its slots stay null until a node's entry is put there.
    heat->SetNodeCount(3);
    EXPECT_EQ(heat->NodeEnergyTypeMap().size(), 3u);
    EXPECT_EQ(heat->NodeEnergyType(2), nullptr);
    EXPECT_TRUE(test::Raises<EListError>([&] { list.Items(2); }));

    TDumpAllowedEngType dump;
    EXPECT_FALSE(dump.AllowDumpAny());
    EXPECT_FALSE(dump.GetAllowDump(heat));
    // An explicit false must not count as a permission: the answer for any type depends on the
    // values set, not on a type having been mentioned.
    dump.SetAllowDump(heat, false);
    EXPECT_FALSE(dump.AllowDumpAny());
    dump.SetAllowDump(el, true);
    EXPECT_TRUE(dump.AllowDumpAny());
    EXPECT_TRUE(dump.GetAllowDump(el));
}

// Prev/Orig as the snapshot stacks give them: 5, backup, 6, backup, 7.
void PrevOrigTable(std::unique_ptr<TeUndoLog> log)
{
    TeStepArray a(3, 0.0);
    a.SetUndoLog(std::move(log));
    a.Set(1, 5);
    a.Backup();
    a.Set(1, 6);
    a.Backup();
    a.Set(1, 7);
    // Prev reads the value at the start of the innermost open level, Orig the one at the start of
    // the outermost.
    EXPECT_EQ(a.Prev(1), 6);
    EXPECT_EQ(a.Orig(1), 5);
    a.Rollback();
    EXPECT_EQ(a.Get(1), 6);
    EXPECT_EQ(a.Prev(1), 5);
    EXPECT_EQ(a.Orig(1), 5);
    // The commit keeps 6 and closes the last level. With none open, Prev and Orig simply read the
    // current value.
    a.Commit();
    EXPECT_EQ(a.Get(1), 6);
    EXPECT_EQ(a.Prev(1), 6);
    EXPECT_EQ(a.Orig(1), 6);
    EXPECT_EQ(a.Depth(), 0);
    // Rollback without a backup changes nothing; commit without one is an error.
    a.Rollback();
    EXPECT_EQ(a.Get(1), 6);
    EXPECT_TRUE(test::Raises<ERangeError>([&] { a.Commit(); }));
}

TEST(EngUndo, PrevOrigTableJournal)
{
    PrevOrigTable(NewJournalUndoLog());
}

TEST(EngUndo, PrevOrigTableSnapshot)
{
    PrevOrigTable(test::NewSnapshotUndoLog());
}

TEST(EngUndo, SnapshotIsNotChangedByLaterWrites)
{
    std::vector<double> source{1, 2, 3};
    test::TeArrayStorageItem item(source);
    source[1] = 9;
    EXPECT_EQ(item.Array()[1], 2);
    EXPECT_TRUE(item.OwnsData());
    // GetArray hands the stored values over and leaves the item without data, so Array is read
    // before it.
    const std::vector<double> out = item.GetArray();
    EXPECT_FALSE(item.OwnsData());
    EXPECT_EQ(out[1], 2);
}

// A journaled and a snapshot array driven alike.
struct TUndoPair {
    TeStepArray J;
    TeStepArray S;
    TUndoPair(size_t n, double v) : J(n, v), S(n, v)
    {
        J.SetUndoLog(NewJournalUndoLog());
        S.SetUndoLog(test::NewSnapshotUndoLog());
    }
    void Backup()
    {
        J.Backup();
        S.Backup();
    }
    void Commit()
    {
        J.Commit();
        S.Commit();
    }
    void Rollback()
    {
        J.Rollback();
        S.Rollback();
    }
    void Set(int32_t i, double v)
    {
        J.Set(i, v);
        S.Set(i, v);
    }
    // Empty while both agree in depth, values and every Prev and Orig.
    std::string Difference() const
    {
        if (J.Depth() != S.Depth()) return "depth";
        // Equal values also mean equal sizes, so the loop below may index both arrays by the size
        // of J.
        if (J.Values() != S.Values()) return "values";
        for (int32_t i = 0; i < int32_t(J.Size()); ++i) {
            if (J.Prev(i) != S.Prev(i)) return "Prev " + std::to_string(i);
            if (J.Orig(i) != S.Orig(i)) return "Orig " + std::to_string(i);
        }
        return {};
    }
};

// Random backups, writes, commits and rollbacks on a journaled and a snapshot array:
// the arrays and every Prev and Orig stay equal.
TEST(EngUndo, JournalEqualsSnapshotsOnRandomSequences)
{
    for (uint64_t seed = 1; seed <= 60; ++seed) {
        TRand r(seed);
        const size_t n = size_t(r.Int(1, 40));
        TUndoPair p(n, 0.0);
        for (size_t i = 0; i < n; ++i) p.Set(int32_t(i), r.Real(-5, 5));
        for (int op = 0; op < 3000; ++op) {
            const int kind = r.Int(0, 9);
            // A backup drawn at depth 8, or a commit drawn at depth 0, falls through to a write.
            // Rollback needs no guard, as it does nothing without a level.
            if (kind <= 1 && p.J.Depth() < 8) {
                p.Backup();
            } else if (kind == 2 && p.J.Depth() > 0) {
                p.Commit();
            } else if (kind == 3) {
                p.Rollback();
            } else {
                const int32_t i = r.Int(0, int32_t(n) - 1);
                // One write in ten stores the value already there, which must leave Prev and Orig
                // alike in both logs.
                p.Set(i, r.Chance(0.1) ? p.J.Get(i) : double(r.Int(-100, 100)));
            }
            ASSERT_EQ(p.Difference(), "") << "seed " << seed << " op " << op;
        }
    }
}

// The same with many levels that are never written (a trial backs up every quantity and
// writes few) and with runs of the run writer, whose records take their level's place
// when the run begins.
TEST(EngUndo, JournalEqualsSnapshotsWithUnwrittenLevelsAndRuns)
{
    for (uint64_t seed = 1; seed <= 60; ++seed) {
        TRand r(seed);
        const size_t n = size_t(r.Int(1, 30));
        TUndoPair p(n, 1.0);
        for (int op = 0; op < 3000; ++op) {
            const int kind = r.Int(0, 19);
            // At depth 10 a drawn backup becomes a commit, and a commit drawn at depth 0 becomes a
            // rollback without effect.
            if (kind <= 5 && p.J.Depth() < 10) {
                p.Backup();
            } else if (kind <= 8 && p.J.Depth() > 0) {
                p.Commit();
            } else if (kind <= 11) {
                p.Rollback();
            } else if (kind <= 15) {
                const int32_t i = r.Int(0, int32_t(n) - 1);
                p.Set(i, double(r.Int(-20, 20)));
            } else {
                const int32_t lo = r.Int(0, int32_t(n) - 1);
                const int32_t hi = r.Int(lo, int32_t(n) - 1);
                // Both ends belong to the run, so lo 4 and hi 6 give a length of 3.
                TeStepArray::TRunWriter w(p.J, size_t(hi - lo) + 1);
                for (int32_t i = lo; i <= hi; ++i) {
                    const double v = r.Chance(0.2) ? w.At(size_t(i)) : double(r.Int(-20, 20));
                    // The snapshot side is written only after this comparison: with no level open
                    // its Prev is the current value, and writing first would already show the new
                    // one.
                    ASSERT_EQ(w.SetGivingPrev(size_t(i), v), p.S.Prev(i)) << "seed " << seed << " op " << op;
                    p.S.Set(i, v);
                }
            }
            ASSERT_EQ(p.Difference(), "") << "seed " << seed << " op " << op;
        }
    }
}

TEST(EngUndo, JournalCostsWhatATrialWrites)
{
    TeStepArray a(100000, 1.0);
    a.Backup();
    a.Set(5, 2.0);
    a.Set(5, 3.0);
    a.Set(7, 2.0);
    const auto* log = dynamic_cast<const TeJournalUndoLog*>(a.UndoLog());
    ASSERT_NE(log, nullptr);
    // Three writes leave two records, because the second write to 5 finds its old value already
    // recorded in this level. The array's 100000 elements do not matter.
    EXPECT_EQ(log->EntryCount(), 2u);
    a.Backup();
    a.Set(5, 4.0);
    a.Set(9, 4.0);
    // A new level records 5 afresh although the level below holds it too, giving 2 + 2.
    EXPECT_EQ(log->EntryCount(), 4u);
    a.Commit();  // 5 was recorded below: its older record wins
    EXPECT_EQ(log->EntryCount(), 3u);
    EXPECT_EQ(a.Prev(5), 1.0);
    EXPECT_EQ(a.Prev(9), 1.0);
    // The merged level goes back to the first backup, so 5 returns from 4.0 straight to 1.0, and
    // 9, first written in the inner level, is restored as well.
    a.Rollback();
    EXPECT_EQ(a.Get(5), 1.0);
    EXPECT_EQ(a.Get(9), 1.0);
    EXPECT_EQ(log->EntryCount(), 0u);
}

}  // namespace
}  // namespace kx
