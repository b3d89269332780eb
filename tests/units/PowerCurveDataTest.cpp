// The operation state and the power curve: the per-fuel permission and id lists, the
// formula and time-series questions, the dependency walk, and the energy-type cells
// with their lookups, values, change flags and renames.
#include "tests/units/EnergyPlantFixture.h"
#include "units/UnitsServices.h"

namespace kx::test {
namespace {

using PowerCurveData = UnitProject;

// Copies the list into a vector so that one comparison covers length, order and content at once.
std::vector<uint32_t> CurveIds(const TLongWordAr& L)
{
    std::vector<uint32_t> v;
    for (int32_t i = 0; i < L.Count(); ++i) v.push_back(L[i]);
    return v;
}

// Replaces the whole list. The count is set first so that each index has a slot before SetItem
// writes to it.
void SetCurveIds(TLongWordAr& L, std::vector<uint32_t> V)
{
    L.SetCount(int32_t(V.size()));
    for (size_t i = 0; i < V.size(); ++i) L.SetItem(int32_t(i), V[i]);
}

TEST_F(PowerCurveData, PermissionAndIdListsKeepOneZeroWhenEmpty)
{
    TOperState st;
    // Withdrawing a permission that was never granted must leave the list at its single 0.
    st.SetAllowedStorage(5, false);
    EXPECT_EQ(CurveIds(st.AllowedToStoreFuelIDs()), (std::vector<uint32_t>{0}));
    st.SetAllowedStorage(5, true);
    // The 0 stays in front of a granted id, so code that reads this list has to expect a zero
    // entry beside real ids.
    EXPECT_EQ(CurveIds(st.AllowedToStoreFuelIDs()), (std::vector<uint32_t>{0, 5}));
    EXPECT_TRUE(st.GetAllowedStorage(5));
    st.SetAllowedStorage(5, true);  // once, at the end
    EXPECT_EQ(CurveIds(st.AllowedToStoreFuelIDs()), (std::vector<uint32_t>{0, 5}));
    st.SetAllowedStorage(5, false);
    EXPECT_EQ(CurveIds(st.AllowedToStoreFuelIDs()), (std::vector<uint32_t>{0}));
    // Storage and transmit permissions are kept apart: granting transmit for 7 does not grant
    // storage for it.
    st.SetAllowedTransmit(7, true);
    EXPECT_FALSE(st.GetAllowedStorage(7));
    EXPECT_TRUE(st.GetAllowedTransmit(7));

    struct TRemoveCase {
        std::vector<uint32_t> Before, After;
    };
    // The three cases are an id in the middle, where the gap closes; the only id, where a 0 takes
    // its place; and an absent id, where the list stays as it was.
    for (const TRemoveCase& c : {TRemoveCase{{3, 7, 9}, {3, 9}}, TRemoveCase{{7}, {0}}, TRemoveCase{{3}, {3}}}) {
        SetCurveIds(st.FuelInputIDs(), c.Before);
        st.RemoveFuelInputID(7);
        EXPECT_EQ(CurveIds(st.FuelInputIDs()), c.After);
        SetCurveIds(st.FuelOutputIDs(), c.Before);
        st.RemoveFuelOutputID(7);
        EXPECT_EQ(CurveIds(st.FuelOutputIDs()), c.After);
    }

    // The name starts non-empty so that the check below proves a failed call clears it.
    QString name = "x";
    SetCurveIds(st.FuelOutputIDs(), {0, 4});
    EXPECT_FALSE(st.TryGetSingleFuelOutput(name));
    EXPECT_TRUE(name.isEmpty());
    SetCurveIds(st.FuelOutputIDs(), {GasId});
    EXPECT_TRUE(st.TryGetSingleFuelOutput(name));
    EXPECT_EQ(name, "Gas");
}

TEST_F(PowerCurveData, FormulaAndTimeSeriesQuestionsOfTheCurve)
{
    AddWeather("Outdoor", "TOUT", 5);
    TOperState st;
    // With no rows both questions answer false, so one is not simply the negation of the other.
    EXPECT_FALSE(st.AnyPowercurvesWithFormula(pvHeatProd));
    EXPECT_FALSE(st.AnyPowercurvesWithOutFormula(pvHeatProd));
    TPowerCurve& p1 = st.PowerCurve().Add();
    TPowerCurve& p2 = st.PowerCurve().Add();
    p2.SetColumnEx(pvHeatProd, "tout(_)*2");  // use flag off: still searched
    EXPECT_FALSE(st.AnyPowercurvesWithTimeSeries());  // formulas not enabled
    st.SetEnableFormulars(true);
    EXPECT_TRUE(st.AnyPowercurvesWithTimeSeries());
    p2.SetUseFunction(pvHeatProd, true);
    // Both questions are true together here, because p2 uses a formula for this column and p1 does
    // not.
    EXPECT_TRUE(st.AnyPowercurvesWithFormula(pvHeatProd));
    EXPECT_TRUE(st.AnyPowercurvesWithOutFormula(pvHeatProd));  // p1
    p1.SetUseFunction(pvHeatProd, true);
    EXPECT_FALSE(st.AnyPowercurvesWithOutFormula(pvHeatProd));

    EXPECT_FALSE(st.AnyPowercurvesWithPaP());  // no function of the productions already planned
    EXPECT_FALSE(st.AnyPowercurvesNaming({"PaPHeat"}));
    // The use flag of this column is never set and the case differs from the name asked for, yet
    // the formula is found.
    p1.SetColumnEx(pvElCon, "PAPHEAT(1)");
    EXPECT_TRUE(st.AnyPowercurvesNaming({"PaPHeat"}));
    EXPECT_FALSE(st.AnyPowercurvesWithPaP());
}

TEST_F(PowerCurveData, DependencyWalkFindsCyclesAndDanglingIds)
{
    TEnergyPlant& a = AddUnit("A");
    TEnergyPlant& b = AddUnit("B");
    TEnergyPlant& c = AddUnit("C");
    // The links are A to B, B to A and C to A. A lies on the loop, while C only leads into it, so
    // C must get false without the walk circling forever.
    a.State0()->OperOnlyProdIDs().SetItem(0, int32_t(b.UniqueID()));
    b.State0()->OperOnlyProdIDs().SetItem(0, int32_t(a.UniqueID()));
    c.State0()->OperOnlyProdIDs().SetItem(0, int32_t(a.UniqueID()));
    EXPECT_TRUE(a.State0()->MutualDependencyErrorCheck(a.UniqueID()));
    EXPECT_FALSE(c.State0()->MutualDependencyErrorCheck(c.UniqueID()));  // the walk ends
    // An id of 0 means no dependency, so the chain now ends at B.
    b.State0()->OperOnlyProdIDs().SetItem(0, 0);
    EXPECT_FALSE(a.State0()->MutualDependencyErrorCheck(a.UniqueID()));
    // Slot 0 of B is still 0, so the walk has to look past an empty slot. The unknown id sits on B
    // but is reported when asking from A.
    b.State0()->OperOnlyProdIDs().SetItem(1, 123456);  // a deleted unit
    EXPECT_TRUE(a.State0()->MutualDependencyErrorCheck(a.UniqueID()));
}

TEST_F(PowerCurveData, EnergyTypeLookupsUseAndChangeFlags)
{
    TPowerCurve pc;
    TenergyType& first = AddEntry(pc, "Heat", 0, 0);
    // Two entries share one type name on purpose: the item lookup returns the first, the input and
    // output element lookups return the last. These lookups are case-sensitive, unlike the CanUse
    // questions below.
    TenergyType& last = AddEntry(pc, "Heat", 0, 0);
    EXPECT_EQ(pc.energyTypes().getItemByTypeName("Heat"), &first);
    EXPECT_EQ(pc.energyTypes().getInputelementByType("Heat"), &last.Input());
    EXPECT_EQ(pc.energyTypes().getOutputelementByType("Heat"), &last.Output());
    EXPECT_EQ(pc.energyTypes().getItemByTypeName("heat"), nullptr);

    // Usable cells: a formula other than "0" (even while unused) or a number above 0.
    EXPECT_FALSE(pc.energyTypes().CanUseThisInputType("heat"));
    // One usable cell among the entries of a type is enough; the first entry's input is still 0.
    last.Input().SetValue(0.5);
    EXPECT_TRUE(pc.energyTypes().CanUseThisInputType("heat"));
    first.Output().SetValueEx("TOUT(_)");
    EXPECT_FALSE(first.Output().UseEX());
    EXPECT_TRUE(pc.energyTypes().CanUseThisOutputType("HEAT"));
    EXPECT_TRUE(pc.HasPowerValueOtherThanZero("Heat", ioIsOutput));
    EXPECT_FALSE(pc.HasPowerValueOtherThanZero("Gas", ioIsInput));

    TPowerCurveElement cell;
    cell.SetValue(2.5);
    EXPECT_EQ(cell.GetValueEx(), "2.5");
    // The flag is cleared first so that the check shows whether storing an equal number sets it
    // again.
    cell.SetLChanged(false);
    cell.SetValue(2.5);
    EXPECT_FALSE(cell.LChanged());
    cell.SetValueEx("3");
    EXPECT_TRUE(cell.LChanged());
    EXPECT_EQ(cell.GetValueEx(), "2.5");  // the number while the formula is not in use
    cell.SetUseEX(true);
    EXPECT_EQ(cell.GetValueEx(), "3");

    // GetPowerValue: the number without a formula; time 1.0 stands for MaxHeatProdDt.
    EXPECT_EQ(pc.GetPowerValue(last.Input(), 1.0, nullptr), 0.5);
    TKXArtExpression expr;
    // This formula returns the time it is evaluated at, so the result reveals which time was used:
    // 1.0 gives 45000, while 2.0 passes through as 2.
    expr.Compile("_");  // the evaluation time
    pc.SetMaxHeatProdDt(45000);
    last.Input().SetUseEX(true);
    last.Input().SetValueEx("_");
    EXPECT_NEAR(pc.GetPowerValue(last.Input(), 1.0, &expr), 45000, 1e-3);
    EXPECT_NEAR(pc.GetPowerValue(last.Input(), 2.0, &expr), 2, 1e-3);

    EXPECT_EQ(TPowerCurve::PowerCurveAsText(pvCoolProd, true), "cooling production");
    EXPECT_EQ(TPowerCurve::PowerCurveAsText(pvProcHeatCon, false), "Process Heat consumption");
}

TEST_F(PowerCurveData, RenamesReachFormulasInUseOnly)
{
    TPowerCurve pc;
    TenergyType& e = AddEntry(pc, "Gas", 0, 0);
    e.Input().SetUseEX(true);
    e.Input().SetValueEx("OLD(_)*2");
    // Cleared so that the check below can show that a rename does not count as a change to the
    // cell.
    e.Input().SetLChanged(false);
    e.Output().SetValueEx("OLD(_)");  // not in use
    pc.SetColumnEx(pvHeatProd, "OLD(_)+1");
    pc.SetUseFunction(pvHeatProd, true);
    pc.SetColumnEx(pvElProd, "OLD(_)");
    pc.HandleDataIdChange(1, 2, "OLD", "NEW");
    // The stored text is compared because GetValueEx would give the number for the output cell,
    // whose formula is not in use.
    EXPECT_EQ(e.Input().StoredValueEx(), "NEW(_)*2");
    EXPECT_FALSE(e.Input().LChanged());
    EXPECT_EQ(e.Output().StoredValueEx(), "OLD(_)");
    EXPECT_EQ(pc.ColumnEx(pvHeatProd), "NEW(_)+1");
    EXPECT_EQ(pc.ColumnEx(pvElProd), "OLD(_)");
}

}  // namespace
}  // namespace kx::test
