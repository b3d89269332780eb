// The operational period of units, demands and storages: effective dates, change
// marks, the edit buffer's commit, copies between the two class families and the
// stored form.
#include "tests/sites/SitesFixture.h"

namespace kx::test {

// A unit-like item and a demand-like item of the two families.
class TRestrictedUnitItem : public TPeriodRestrictedBaseData {
    KX_PERSISTENT_CLASS()
};
KX_DEFINE_PERSISTENT_CLASS(TRestrictedUnitItem, TPeriodRestrictedBaseData)
class TRestrictedDemandItem : public TPeriodRestrictedEUnitData {
    KX_PERSISTENT_CLASS()
};
KX_DEFINE_PERSISTENT_CLASS(TRestrictedDemandItem, TPeriodRestrictedEUnitData)

namespace {

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class RestrictionPeriods : public SitesProject {};

TEST_F(RestrictionPeriods, EffectiveDatesFollowThePlanningPeriod)
{
    // The planning period starts before and ends after the item's own dates below, so each
    // expected date shows which of the two it came from.
    AddAlternative(EncodeDate(2025, 1, 1), EncodeDate(2027, 1, 1));
    TRestrictedDemandItem d;
    EXPECT_FALSE(d.GetRestrictionEnabled());
    EXPECT_EQ(d.GetOperationalFrom(), 0);
    EXPECT_EQ(d.GetOperationalTo(), 0);

    // The setters store the dates even while the restriction is off; only the getters then answer
    // 0.
    d.SetOperationalFrom(EncodeDate(2025, 6, 1));
    d.SetOperationalTo(EncodeDate(2026, 6, 1));
    EXPECT_EQ(d.GetOperationalFrom(), 0);  // the restriction is off
    d.SetRestrictionEnabled(true);
    EXPECT_EQ(d.GetOperationalFrom(), EncodeDate(2025, 6, 1));
    // With these flags the getters answer with the planning period's ends, while the record keeps
    // its own date of 1 June 2025.
    d.SetOperationalFromPlanPeriod(true);
    d.SetOperationalToPlanPeriod(true);
    EXPECT_EQ(d.GetOperationalFrom(), EncodeDate(2025, 1, 1));
    EXPECT_EQ(d.GetOperationalTo(), EncodeDate(2027, 1, 1));
    EXPECT_EQ(d.RestrictionRecord().FromDate(), EncodeDate(2025, 6, 1));
    // Switching the restriction off also overrides the planning period flags, which are still set.
    d.SetRestrictionEnabled(false);
    EXPECT_EQ(d.GetOperationalFrom(), 0);
}

TEST_F(RestrictionPeriods, SettersAndCommitMarkOnlyChanges)
{
    AddAlternative();
    TRestrictedUnitItem u;
    u.SetOperationalFrom(EncodeDate(2024, 3, 1));
    // The first date has marked the item, so the mark is cleared before the same date is set
    // again; only a differing date may set it anew.
    u.SetCalcChanged(false);
    u.SetOperationalFrom(EncodeDate(2024, 3, 1));
    EXPECT_FALSE(u.GetCalcChanged());
    u.SetOperationalFrom(EncodeDate(2024, 4, 1));
    EXPECT_TRUE(u.GetCalcChanged());

    // The data forms' buffer: filled from the item, committed back.
    TOperationRestrictionData buffer;
    u.RestrictionRecord().AssignTo(buffer);
    u.SetCalcChanged(false);
    // The buffer still equals the record, so this commit must leave the item unmarked.
    buffer.CommitTo(u.RestrictionRecord());
    EXPECT_FALSE(u.GetCalcChanged());
    buffer.SetOperationalToPlanPeriod(true);  // no parent: marks nothing
    EXPECT_FALSE(u.GetCalcChanged());
    // Now one flag differs. The commit carries it over and marks the item that owns the record.
    buffer.CommitTo(u.RestrictionRecord());
    EXPECT_TRUE(u.GetCalcChanged());
    EXPECT_TRUE(u.GetOperationalToPlanPeriod());
}

TEST_F(RestrictionPeriods, CopiesWithinAFamilyOnly)
{
    AddAlternative(EncodeDate(2025, 1, 1), EncodeDate(2026, 1, 1));
    TRestrictedDemandItem d;
    d.SetRestrictionEnabled(true);
    // With this flag on, the effective start is 1 January 2025 while the record holds 1 May, so
    // the check below can tell which of them was copied.
    d.SetOperationalFromPlanPeriod(true);
    d.SetOperationalFrom(EncodeDate(2025, 5, 1));
    d.SetOperationalTo(EncodeDate(2025, 9, 1));

    TRestrictedDemandItem same;
    same.SetCalcChanged(false);
    // The setters above marked the source. Clearing both marks ensures that one found on the copy
    // could only come from Assign.
    d.SetCalcChanged(false);
    same.Assign(d);
    // The record itself, not the effective start, and no change mark.
    EXPECT_EQ(same.RestrictionRecord().FromDate(), EncodeDate(2025, 5, 1));
    EXPECT_TRUE(same.GetOperationalFromPlanPeriod());
    EXPECT_EQ(same.GetOperationalTo(), EncodeDate(2025, 9, 1));
    EXPECT_FALSE(same.GetCalcChanged());
    // The copied record must belong to the copy and not to the source, because changes to a record
    // mark its parent.
    EXPECT_EQ(same.RestrictionRecord().ParentData(), &same);

    TRestrictedUnitItem other;
    // Assigning across the families leaves the target's period untouched: restriction off and no
    // start date.
    other.Assign(d);
    EXPECT_FALSE(other.GetRestrictionEnabled());
    EXPECT_EQ(other.RestrictionRecord().FromDate(), 0);
}

TEST_F(RestrictionPeriods, StoredFormHoldsTheEffectiveDates)
{
    AddAlternative(EncodeDate(2025, 1, 1), EncodeDate(2026, 1, 1));
    TRestrictedDemandItem off;
    // The restriction is never enabled, so the effective date 0 is what gets stored and 1 May is
    // lost in the round trip.
    off.SetOperationalFrom(EncodeDate(2025, 5, 1));
    TRestrictedDemandItem offBack;
    ReadStreamedInto(StreamedBytes(off), offBack);
    EXPECT_EQ(offBack.RestrictionRecord().FromDate(), 0);
    EXPECT_EQ(offBack.RestrictionRecord().ToDate(), 0);

    TRestrictedDemandItem on;
    on.SetRestrictionEnabled(true);
    on.SetOperationalFrom(EncodeDate(2025, 5, 1));
    // No end date is set. The effective end, 1 January 2026 from the planning period, is stored
    // and comes back as the record's own date, together with the flag.
    on.SetOperationalToPlanPeriod(true);
    TRestrictedDemandItem onBack;
    ReadStreamedInto(StreamedBytes(on), onBack);
    EXPECT_TRUE(onBack.GetRestrictionEnabled());
    EXPECT_EQ(onBack.RestrictionRecord().FromDate(), EncodeDate(2025, 5, 1));
    EXPECT_EQ(onBack.RestrictionRecord().ToDate(), EncodeDate(2026, 1, 1));
    EXPECT_TRUE(onBack.GetOperationalToPlanPeriod());
}

}  // namespace
}  // namespace kx::test
