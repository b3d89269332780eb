// Transmission lines and their calculation object: creation and carrier set-up, the
// number/formula twins, validation order, operation, results per month, year, carrier
// and between sites, MaxTransmitted, the hydraulic capacity and loss against a direct
// computation with scipy, the bounded searches, ground temperatures and pressure series.
#include <cmath>

#include "formula/KXArtExpression.h"
#include "tests/sites/SitesTransFixture.h"
#include "tests/support/SystemPython.h"

namespace kx::test {
namespace {

class Transmissions : public SitesTransProject {
protected:
    // Two sites and a heat line between them.
    struct TLineFixture {
        // The three pointers refer to items in the tree of this alternative, so they are of use
        // only while it lives.
        TSitesAlt A;
        TSitedata* S1 = nullptr;
        TSitedata* S2 = nullptr;
        TTransmissionData* Line = nullptr;
    };
    // The carrier and both sites exist before the line is added, since the line is given the
    // carrier's id and the unique ids of the sites. The two flags allow transmission from S1 to S2
    // and from S2 to S1.
    TLineFixture MakeLine(bool AB = true, bool BA = true)
    {
        TLineFixture f;
        f.A = AddAlternative();
        AddCarrier(f.A, "Heat", 100);
        f.S1 = &AddSite(f.A, "S1");
        f.S2 = &AddSite(f.A, "S2");
        f.Line = &AddLine(f.A, "L", 100, *f.S1, *f.S2, AB, BA);
        return f;
    }
};

TEST_F(Transmissions, CreationNeedsTwoSitesAndTakesTheFirstTwo)
{
    TSitesAlt a = AddAlternative();
    AddSite(a, "Only");
    // One site is not enough for a line, so the constructor itself raises.
    EXPECT_THROW(TTransmissionData(), Exception);
    {
        // While the loading flag is set, a line can be created without two sites and its ends stay
        // 0. The flag has to be back to its old value after the block, because the next line
        // created is expected to pick its sites again.
        TFlagScope merging(LoadingSitesFromFile, true);
        TTransmissionData d;
        EXPECT_EQ(d.SiteA(), 0u);
    }
    TSitedata& b = AddSite(a, "Second");
    TSitedata& c = AddSite(a, "Third");
    AddCarrier(a, "Heat", 100);
    TTransmissionData d;
    // The third site is ignored: the ends are the first two sites in their order.
    EXPECT_EQ(d.SiteB(), b.UniqueID());
    EXPECT_EQ(d.GroundTemp(), 8);
    EXPECT_EQ(d.MaxVelocity(), 2);
    EXPECT_NEAR(d.PipeRoughness(), 0.45, 1e-12);
    EXPECT_EQ(d.MaxPressureGradient(), 100);
    EXPECT_NEAR(d.SpecificHeatloss(), 0.04, 1e-12);
    // Before the result arrays are initialized, the monthly loss holds a single entry.
    EXPECT_EQ(d.MLossAB().Count(), 1);

    // Initialize: the first free pair of sites, the demand type and power units of the
    // carrier.
    AddLine(a, "S0-S1", 100, *SitesOf(a).GetSiteData(0), b);
    TTransmissionData n;
    // With -1 the line chooses the carrier itself and takes the first one, 100. The pair of the
    // first two sites is occupied by the line added above, so the next free pair is the first and
    // the third site.
    n.Initialize(-1);
    EXPECT_EQ(n.FuelId(), 100u);
    EXPECT_EQ(n.SiteA(), SitesOf(a).SiteNdxToUID(0));
    EXPECT_EQ(n.SiteB(), c.UniqueID());
    EXPECT_EQ(n.DemandType(), dtHeat);
    EXPECT_EQ(n.CapPowerUnitStr(), "MW");
    AddCarrier(a, "Power", 103);
    // Calling Initialize again on the same object replaces the demand type by the one that goes
    // with the new carrier.
    n.Initialize(103);
    EXPECT_EQ(n.DemandType(), dtElectricity);
}

TEST_F(Transmissions, NumberAndFormulaTwins)
{
    TLineFixture f = MakeLine();
    TTransmissionData& d = *f.Line;
    d.SetCapacity(2.5f);
    // Setting the capacity as a number also writes its text into the formula twin. The loss below
    // does not do this: its formula text stays empty.
    EXPECT_EQ(d.GetCapacityEx(), "2.5");
    d.SetLoss(2.5f);
    EXPECT_EQ(d.GetLossEx(), "");
    // A formula takes over from the number, which is set to 0, while the power unit stays MW.
    d.SetCapacityEx("3*2");
    EXPECT_TRUE(d.UseCapacityEx());
    EXPECT_EQ(d.GetCapacity(), 0);
    EXPECT_EQ(d.CapacityPowerUnit(), puMW);
    // Emptying the text does not switch back to the number. The formula counts as in force until a
    // number is assigned, even if that number is 0.
    d.SetCapacityEx("");
    EXPECT_TRUE(d.UseCapacityEx());
    d.SetCapacity(0);
    EXPECT_FALSE(d.UseCapacityEx());
    // The ground temperature follows the same rule. While its formula is in force, even an empty
    // one, the ground temperatures are reported as not possible to fill.
    d.SetGroundTempEx("");
    EXPECT_TRUE(d.UseGroundTempEx());
    EXPECT_FALSE(LinesOf(f.A).PopulateAGroundTemperaturesPossible());
    d.SetGroundTemp(9);
    EXPECT_FALSE(d.UseGroundTempEx());

    // A file that holds both ends with the formula in force.
    d.SetCapacity(5);
    TTransmissionData back;
    {
        TTransmissionData src;
        src.SetCapacity(5);
        src.SetCapacityEx("7");
        ReadStreamedInto(StreamedBytes(src), back);
    }
    EXPECT_EQ(back.GetCapacity(), 0);
    EXPECT_TRUE(back.UseCapacityEx());
    EXPECT_EQ(back.CapacityValue2(0, nullptr), 7);
    // A number without formula is written twice (as the number and as the formula's
    // text) and comes back as that number, with no formula in force.
    for (const float capacity : {5.0f, 2.3f, 0.0f}) {
        // The three values cover different risks. 2.3f is not exactly 2.3, so a value parsed from
        // the text as a double would differ from double(capacity), and 0 shows that a stored "0"
        // is not mistaken for a formula.
        TTransmissionData src, numeric;
        src.SetCapacity(capacity);
        ReadStreamedInto(StreamedBytes(src), numeric);
        EXPECT_FALSE(numeric.UseCapacityEx()) << capacity;
        EXPECT_EQ(numeric.GetCapacity(), capacity);
        EXPECT_EQ(numeric.CapacityValue2(0, nullptr), double(capacity));
    }

    // The loss formula knows Cap of its own line.
    d.SetCapacity(40);
    // The capacity was set to 40 just before, so the formula gives 40 * 0.1 = 4.
    d.SetLossEx("Cap(_)*0.1");
    EXPECT_NEAR(d.LossValue2(EncodeDate(2024, 2, 1), nullptr), 4, 1e-9);
    EXPECT_TRUE(d.FormularWithLossOK(QString()));
}

TEST_F(Transmissions, ValidationStopsAtTheFirstFailure)
{
    TLineFixture f = MakeLine();
    TTransmissionData& d = *f.Line;
    EXPECT_EQ(d.GetStatus(), stOk);
    struct TValidationCase {
        std::function<void(TTransmissionData&)> Break;
        const char* Message;
    };
    const uint32_t s1 = f.S1->UniqueID();
    const TValidationCase cases[] = {
        {[](TTransmissionData& t) { t.SetSiteA(42); }, "SiteA not selected"},
        {[](TTransmissionData& t) { t.SetSiteB(42); }, "SiteB not selected"},
        {[&](TTransmissionData& t) {
             // Two faults are planted at once. The message about the equal sites is the one
             // expected, so the sites are checked before the loss formula is.
             t.SetSiteB(s1);
             t.SetLossEx("((");
         },
         "Same site selected in both ends of a transmission line"},
        {[](TTransmissionData& t) { t.SetLossEx("(("); }, "Error in loss formula"},
        {[](TTransmissionData& t) { t.SetCapacityEx("(("); }, "Error in capacity formula"},
        // A negative number, typed as a number or as a formula that is one.
        {[](TTransmissionData& t) { t.SetCapacity(-5); }, "Capacity must be greater than or equal to 0"},
        {[](TTransmissionData& t) { t.SetCapacityEx("-5"); }, "Capacity must be greater than or equal to 0"},
        {[](TTransmissionData& t) { t.SetLoss(-0.2f); }, "Loss must be greater than or equal to 0"},
        {[](TTransmissionData& t) { t.SetLossEx(" -0.2"); }, "Loss must be greater than or equal to 0"},
    };
    for (const TValidationCase& c : cases) {
        // Each case starts from a fresh copy of the valid line, so the faults of earlier cases do
        // not add up.
        TTransmissionData copy;  // the editor's copy has id 1
        copy.Assign(d);
        copy.SetUniqueID(1);
        copy.SetDataName("T");
        c.Break(copy);
        copy.ErrorList().clear();
        EXPECT_EQ(copy.GetStatus(), stError) << c.Message;
        // The whole list is compared, not just its last entry, so a second message after the first
        // failure would break the test.
        EXPECT_EQ(copy.ErrorList(), QStringList{QStringLiteral("T: ") + c.Message});
    }
    // A second line of the carrier between the same sites.
    TTransmissionData& twin = AddLine(f.A, "Twin", 100, *f.S2, *f.S1);
    EXPECT_EQ(twin.GetStatus(), stError);
    EXPECT_EQ(twin.ErrorList().last(), "Twin: Sites are already connected with this resource");
    // Pipe data only under constraints and for hydraulic lines.
    TTransmissionData pipe;
    pipe.Assign(d);
    pipe.SetUniqueID(1);
    pipe.SetDataName("P");
    // A diameter of 0 goes unnoticed until the transmission constraints are included and the line
    // is hydraulic.
    pipe.SetInternalDiameter(0);
    EXPECT_EQ(pipe.GetStatus(), stOk);
    f.A.Pid->SetIncludeTransmissionConstraints(true);
    pipe.SetTransType(ttHydraulic);
    EXPECT_EQ(pipe.GetStatus(), stError);
    EXPECT_EQ(pipe.ErrorList().last(), "P: Internal Diameter must be greater than 0");
}

TEST_F(Transmissions, OperationalPeriodCountsUnderBudgetAndInvestmentOnly)
{
    TLineFixture f = MakeLine();
    TTransmissionData& d = *f.Line;
    d.SetOperationalFrom(EncodeDate(2024, 6, 1));
    // The design module alone does not bring the dates into force, so the line counts as operating
    // in February although it starts in June. Selecting the budget module as well makes them
    // count.
    f.A.Pid->SetDesignModuleSelected(true);
    EXPECT_TRUE(d.InOperation(EncodeDate(2024, 2, 1)));
    f.A.Pid->SetBudgetModuleSelected(true);
    EXPECT_FALSE(d.InOperation(EncodeDate(2024, 2, 1)));
    // The start date itself belongs to the operational period.
    EXPECT_TRUE(d.InOperation(EncodeDate(2024, 6, 1)));
    d.SetCapacity(3);
    d.SetCapPowerUnitStr("MW");
    // February lies before the start date, so the capacity is 0. With the fourth argument true,
    // the next call disregards the period and returns the 3 that was entered.
    EXPECT_EQ(LinesOf(f.A).Capacity(d, EncodeDate(2024, 2, 1), nullptr, false, true), 0);
    EXPECT_EQ(LinesOf(f.A).Capacity(d, EncodeDate(2024, 2, 1), nullptr, true, true), 3);
    // A dated line asks for the whole period.
    EXPECT_TRUE(f.A.Main->RootDataRegister().NeedsFullPeriodCalculation());
    // A date of 0 means that no start is set, and the line then no longer asks for the full
    // period.
    d.SetOperationalFrom(0);
    EXPECT_FALSE(LinesOf(f.A).GetNeedsFullPeriodCalculation());
    TDateTimeAr ct;
    d.SetOperationalTo(EncodeDate(2024, 3, 1));
    // The list receives the start of the window and the closing date inside it, but not the end of
    // the window.
    d.ChangeTimes(EncodeDate(2024, 1, 1), EncodeDate(2025, 1, 1), ct);
    EXPECT_EQ(ct, (TDateTimeAr{EncodeDate(2024, 1, 1), EncodeDate(2024, 3, 1)}));
}

TEST_F(Transmissions, LookupsAndResults)
{
    TSitesAlt a = AddAlternative();
    AddCarrier(a, "Heat", 100);
    AddCarrier(a, "Power", 103);
    a.Refresh();
    TTransmissionCalc& c = LinesOf(a);
    // Without lines, counts and sums are 0 and both status queries answer true. Asking for a line
    // by index raises instead.
    EXPECT_EQ(c.GetDataCount(), 0);
    EXPECT_TRUE(c.GetFullPeriodCalculated());
    EXPECT_TRUE(c.PopulateAGroundTemperaturesPossible());
    EXPECT_EQ(c.GetMLossAB(0, -1, 100), 0);
    EXPECT_THROW(c.GetData(0), Exception);
    TSitedata& sa = AddSite(a, "A");
    TSitedata& sb = AddSite(a, "B");
    TSitedata& sc = AddSite(a, "C");
    uint32_t pa = 0, pb = 0;
    EXPECT_TRUE(c.GetNextPossibleTransmission(100, pa, pb));
    TTransmissionData& ab = AddLine(a, "AB", 100, sa, sb);
    // The first two sites are connected by now, so the next free pair is the first and the third.
    EXPECT_TRUE(c.GetNextPossibleTransmission(100, pa, pb));
    EXPECT_EQ(pa, sa.UniqueID());
    EXPECT_EQ(pb, sc.UniqueID());
    TTransmissionData& bc = AddLine(a, "BC", 100, sb, sc, true, false);
    TTransmissionData& el = AddLine(a, "EL", 103, sa, sc);
    el.SetDemandType(dtElectricity);
    // The order of the two sites does not matter. The last argument names a line to leave out, so
    // that a line is not reported as being in its own way.
    EXPECT_TRUE(c.IsDataOfTypeBetweenSites(100, sb.UniqueID(), sa.UniqueID(), nullptr));
    EXPECT_FALSE(c.IsDataOfTypeBetweenSites(100, sb.UniqueID(), sa.UniqueID(), &ab));
    EXPECT_EQ(c.GetDataCountByType(100), 2);
    EXPECT_EQ(c.GetDataCountBySite(sb.UniqueID()), 2);
    // These indexes count within the selection: BC is number 1 among the lines of carrier 100, and
    // EL is number 1 among the lines that touch the first site. NdxFromData below counts over all
    // lines.
    EXPECT_EQ(c.GetDataByFuel(1, 100), &bc);
    EXPECT_EQ(c.GetDataBySite(1, sa.UniqueID()), &el);
    EXPECT_EQ(c.NdxFromData(&el), 2);
    EXPECT_THROW(c.NdxFromData(nullptr), Exception);

    // A started year takes a slot of its own: 13 months need two, 12 months need one and 24 months
    // need two.
    c.InitializeResultArrays(13);
    EXPECT_EQ(ab.YearSlots(), 2);
    EXPECT_EQ(ab.MLossAB().Count(), 13);
    c.InitializeResultArrays(12);
    EXPECT_EQ(ab.YearSlots(), 1);
    c.InitializeResultArrays(24);
    auto series = std::make_unique<TTimeValue>();
    // The raw pointer is kept because ownership of the series moves into the line. The getters
    // must then return this same object, not a copy.
    TTimeValue* raw = series.get();
    c.SetATransmittedBATimeSeries(1, 2, std::move(series));
    EXPECT_EQ(c.GetATransmittedBATimeSeries(1, 2), raw);
    // Line index 2 is EL and the first argument is the year slot, so the series must be found on
    // that line in slot 1.
    EXPECT_EQ(el.GetATransmittedTimeSeriesBA(1), raw);
    EXPECT_THROW(c.GetALossABTimeSeries(0, 3), Exception);
    c.SetMTransmittedAB(2, 0, 100, 5);   // A -> B
    c.SetMTransmittedBA(2, 0, 100, 3);   // B -> A
    c.SetMTransmittedAB(2, 1, 100, 4);   // B -> C
    // The value 99 is large enough to show up in any sum that forgets to check the permitted
    // direction.
    c.SetMTransmittedBA(2, 1, 100, 99);  // C -> B is not allowed
    c.SetMLossAB(14, 0, 100, 1.5);
    c.SetMLossAB(14, 7, 100, 1.5);       // no such line: nothing
    EXPECT_EQ(c.GetMLossAB(14, 0, 100), 0);  // month 2 while not the whole period
    c.SetFullPeriodCalculated(true);
    EXPECT_EQ(c.GetMLossAB(14, 0, 100), 1.5);
    EXPECT_EQ(c.GetMLossAB(2, 5, 100), 0);
    // A line index of -1 sums over the lines of the carrier: 5 + 4 = 9.
    EXPECT_EQ(c.GetMTransmittedAB(2, -1, 100), 9);
    // With 0 for both sites, all permitted flows of the month are added: 5 + 3 + 4 = 12. The 99 is
    // left out.
    EXPECT_EQ(c.GetMTransmitted(2, 0, 0, 100), 12);
    EXPECT_EQ(c.GetMTransmitted(2, sc.UniqueID(), 0, 100), 0);
    EXPECT_EQ(c.GetATransmittedFromSite(0, 1, 100), 7);  // B -> A and B -> C
    // The second site receives the 5 from the first. The 99 from the third would come in here too
    // if its direction were permitted.
    EXPECT_EQ(c.GetATransmittedToSite(0, 1, 100), 5);
    EXPECT_EQ(c.GetATransmittedAB(0, -1, 100), 9);
    // Month 14 belongs to the second year, which is slot 1.
    EXPECT_EQ(c.GetALossAB(1, 0, 100), 1.5);

    TKXArtExpression e;
    // The excepted line must not be offered by name, so that an expression belonging to BC cannot
    // refer to BC. The name of AB evaluates to its unique id.
    e.SetExceptID(bc.UniqueID());
    c.SetUpFunctionsToEconomy(e);
    EXPECT_EQ(e.ComputeStrN("AB"), double(ab.UniqueID()));
    EXPECT_THROW(e.ComputeStrN("BC"), std::exception);
    EXPECT_THROW(e.ComputeStrN("EL"), std::exception);
}

TEST_F(Transmissions, MaxTransmittedTakesTheTimeOfTheChosenMaximum)
{
    TLineFixture f = MakeLine();
    TTransmissionData& d = *f.Line;
    d.InitializeResultArray(12);
    const TDateTime t0 = EncodeDate(2024, 1, 1), t1 = EncodeDate(2024, 1, 2), t2 = EncodeDate(2024, 1, 3);
    // Builds a series from pairs of time and value and hands over its ownership, as the setters of
    // the line require.
    auto series = [](std::initializer_list<std::pair<TDateTime, double>> pts) {
        auto tv = std::make_unique<TTimeValue>();
        for (auto [t, v] : pts) tv->InsertTimeValue(t, v);
        return tv;
    };
    // Without any series the maximum is 0 rather than an error.
    EXPECT_EQ(d.MaxTransmitted(t0, t2, tdBoth), 0);
    d.SetATransmittedTimeSeriesAB(0, series({{t0, 8}, {t1, 2}}));
    d.SetATransmittedTimeSeriesBA(0, series({{t0, 1}, {t1, 8}}));
    d.SetALossTimeSeriesAB(0, series({{t0, 0.5}, {t1, 0.25}}));
    d.SetALossTimeSeriesBA(0, series({{t0, 0.125}, {t1, 1}}));
    // Both directions peak at 8, at t0 for one and at t1 for the other. The result subtracts the
    // losses of both directions at the chosen time, here t1, which gives 8 - 0.25 - 1 = 6.75.
    EXPECT_EQ(d.MaxTransmitted(t0, t2, tdBoth), 8 - 0.25 - 1);  // equal maxima: the BA time
    // Limited to one direction, the peak is the one at t0, and the losses of that time give 8 -
    // 0.5 - 0.125 = 7.375.
    EXPECT_EQ(d.MaxTransmitted(t0, t2, tdAB), 8 - 0.5 - 0.125);
    // Sending from the second site means the series of the reverse direction. A site id that is
    // not an end of the line yields null.
    EXPECT_EQ(d.GetATransmittedTimeSeriesFrom(0, f.S2->UniqueID()), d.GetATransmittedTimeSeriesBA(0));
    EXPECT_EQ(d.GetATransmittedTimeSeriesTo(0, 7), nullptr);
    // A year slot that does not exist raises for the loss series but gives null for the ground
    // temperature.
    EXPECT_THROW(d.GetALossTimeSeriesAB(1), ERangeError);
    EXPECT_EQ(d.GetGroundTemperatureTimeSeries(5), nullptr);
    // A value holds until the next point, and the last one until the end of the window: 24 hours
    // at 8 and 24 hours at 2 make 240.
    EXPECT_NEAR(d.TransmissionABMWh(t0, t2), 8 * 24 + 2 * 24, 1e-9);
}

TEST_F(Transmissions, DirectionsDecideTheCarriersOfASite)
{
    // Only the direction from the second site to the first is permitted.
    TLineFixture f = MakeLine(false, true);
    TTransmissionData& d = *f.Line;
    const uint32_t a = f.S1->UniqueID(), b = f.S2->UniqueID();
    EXPECT_TRUE(d.GetIsTransmittingFrom(b));
    EXPECT_FALSE(d.GetIsTransmittingFrom(a));
    // Inputs and outputs are seen from the line: it takes nothing at the first site and delivers
    // the carrier there. For the site it is the other way round, so the carrier appears among the
    // site's inputs below.
    EXPECT_TRUE(d.GetInputFuels(a).empty());
    ASSERT_EQ(d.GetOutputFuels(a).size(), 1u);
    EXPECT_EQ(d.GetOutputFuels(a)[0].FuelID, 100u);
    EXPECT_EQ(d.GetNameOfToBasedOnFrom(a), "S2");
    EXPECT_EQ(SitesOf(f.A).GetSiteInputFuels(*f.S1, 0).size(), 1u);
    EXPECT_TRUE(SitesOf(f.A).GetSiteOutputFuels(*f.S1, 0).empty());
}

// The hydraulic line of the direct computation: 200 mm, 1 km, 0.3 W/(m K), supply 80,
// return 50, ground 8 degrees Celsius.
void MakeHydraulic(TTransmissionData& D)
{
    // The supply and return temperatures are not set here, because they belong to the sites. Each
    // test chooses its own or keeps the defaults.
    D.SetTransType(ttHydraulic);
    D.SetInternalDiameter(200);
    D.SetLengthOfTransmission(1000);
    D.SetSpecificHeatloss(0.3);
}

TEST_F(Transmissions, HydraulicCapacityAndLossAgreeWithADirectComputation)
{
    if (Python3().isEmpty()) GTEST_SKIP() << "python3 is not installed";
    TLineFixture f = MakeLine();
    f.A.Pid->SetIncludeTransmissionConstraints(true);
    TTransmissionData& d = *f.Line;
    MakeHydraulic(d);
    for (TSitedata* s : {f.S1, f.S2}) {
        // The temperatures are entered as text because the fields accept formulas. Both ends get
        // the same values, so either direction works with 80 and 50 degrees.
        s->HydraulicSiteDataColl().GetItemByFuelID(100).SetRequiredSupplyTempMin("80");
        s->HydraulicSiteDataColl().GetItemByFuelID(100).SetDeliveredReturnTempMin("50");
    }
    f.A.Refresh();
    TSitesDataCalc& sites = SitesOf(f.A);
    TTransmissionCalc& c = LinesOf(f.A);
    // The zones are calculated before the supply and return temperatures are filled in, and all
    // three steps come before the capacity and the loss are asked for.
    sites.CalcTemperatureZones();
    c.PopulateAGroundTemperatures();
    sites.PopulateSupplyAndReturnTemperatures();
    const TDateTime t = EncodeDate(2024, 3, 4) + 0.5;
    const double cap = c.CapacityWithTransmissionConstraints(d, t, nullptr, false);
    const double loss = c.LossWithTransmissionConstraints(d, t, nullptr, false);
    // With both directions open, half of the heat loss is charged to the capacity, and with one
    // direction the whole of it. This is why the capacity is taken again after the change.
    d.SetSiteBCanTransmitToA(false);
    const double capOneWay = c.CapacityWithTransmissionConstraints(d, t, nullptr, false);
    d.SetMaxPressureGradient(1000);  // vmax is admissible at once
    const double capAtVmax = c.CapacityWithTransmissionConstraints(d, t, nullptr, false);

    // The script starts at 2 m/s and lowers the velocity by 0.01 until the pressure gradient fits
    // the limit. The capacity is the heat carried at that velocity less the loss. For the loss,
    // 0.3 kW/K times (80 - 8) + (50 - 8) = 114 K gives 34.2 kW, which is rounded to 0.034 MW. The
    // capacity therefore gives up 34 kW for one direction and 17 kW for two.
    const QString script = QStringLiteral(
        "import math, numpy as np\n"
        "from scipy.optimize import brentq\n"
        "T=[0,10,20,30,40,50,60,70,80,90,100]\n"
        "CP=[4.217,4.192,4.182,4.178,4.179,4.181,4.185,4.19,4.196,4.205,4.216]\n"
        "RO=[999.82,999.77,998.29,995.71,992.25,988.02,983.13,977.63,971.6,965.06,958.05]\n"
        "Ts,Tr,Tg,D,L,U,k=80.0,50.0,8.0,200.0,1000.0,0.3,0.45/1000\n"
        "Tm=(Ts+Tr)/2; cp=np.interp(Tm,T,CP); rho=np.interp(Tm,T,RO); eps=k/(D/1000)\n"
        "mu=math.exp((Ts+273.15)*-0.0139-3.016)\n"
        "def colebrook(Re):\n"
        "    return brentq(lambda f: 1/math.sqrt(f)+2*math.log10(eps/3.7+2.51/(Re*math.sqrt(f))),1e-4,1)\n"
        "def cap(gmax, both):\n"
        "    hl=round((L*U/1000*(Ts-Tg)+L*U/1000*(Tr-Tg))/1000,3)*1000\n"
        "    if both: hl/=2\n"
        "    v=2.0\n"
        "    while True:\n"
        "        Re=rho*v*(D/1000)/mu; g=colebrook(Re)/(D/1000)*rho*v*v/2\n"
        "        if g>gmax: v-=0.01\n"
        "        else: break\n"
        "    return (v*rho*math.pi*(D/2000)**2*cp*abs(Ts-Tr)-hl)/1000\n"
        "m=L*U/1000\n"
        "print(repr(cap(100,True)), repr(cap(100,False)), repr(cap(1000,False)),\n"
        "      repr(round((m*(Ts-Tg)+m*(Tr-Tg))/1000,3)))\n"
        "for Re in (5e3,1e5,1.2e6):\n"
        "    print(repr(Re), repr(colebrook(Re)))\n");
    const QStringList out = RunPythonScript(script).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // One line holds the three capacities and the loss, and three more hold a Reynolds number with
    // its friction factor.
    ASSERT_EQ(out.size(), 4);
    const QStringList want = out[0].split(QLatin1Char(' '));
    // The friction factor affects the capacity only through the velocity step that is chosen.
    // Small differences in it usually select the same step, so a tolerance as tight as 1e-9 can
    // hold here.
    EXPECT_NEAR(cap, want[0].toDouble(), 1e-9 * std::fabs(cap));
    EXPECT_NEAR(capOneWay, want[1].toDouble(), 1e-9 * std::fabs(cap));
    EXPECT_NEAR(capAtVmax, want[2].toDouble(), 1e-9 * std::fabs(cap));
    EXPECT_DOUBLE_EQ(loss, want[3].toDouble());
    EXPECT_GT(capAtVmax, cap);
    // This is the roughness of 0.45 mm relative to the diameter of 0.2 m, which gives 0.00225.
    const double eps = 0.45 / 1000 / 0.2;
    for (int i = 1; i < 4; ++i) {
        const QStringList re = out[i].split(QLatin1Char(' '));
        const double f = re[1].toDouble();
        // The tolerance is relative to the factor and wider than the one for the capacities.
        EXPECT_NEAR(TransFrictionFactor(eps, re[0].toDouble()), f, 1e-4 * f) << re[0].toStdString();
    }
}

TEST_F(Transmissions, SearchesAreBoundedAndReportNotReachable)
{
    TLineFixture f = MakeLine();
    f.A.Pid->SetIncludeTransmissionConstraints(true);
    TTransmissionData& d = *f.Line;
    MakeHydraulic(d);
    for (TSitedata* s : {f.S1, f.S2}) {
        // Equal supply and return temperatures mean that water carries no heat, whatever the flow
        // or the diameter. The searches below therefore have no solution and must still end.
        s->HydraulicSiteDataColl().GetItemByFuelID(100).SetRequiredSupplyTempMin("60");
        s->HydraulicSiteDataColl().GetItemByFuelID(100).SetDeliveredReturnTempMin("60");
    }
    f.A.Refresh();
    SitesOf(f.A).CalcTemperatureZones();
    LinesOf(f.A).PopulateAGroundTemperatures();
    SitesOf(f.A).PopulateSupplyAndReturnTemperatures();
    TTransmissionCalc& c = LinesOf(f.A);
    const TDateTime t = EncodeDate(2024, 3, 4);

    // No admissible velocity above 0.
    d.SetMaxPressureGradient(0);
    EXPECT_EQ(c.CapacityWithTransmissionConstraints(d, t, nullptr, false), 0);
    // The assertion stops the test here if the list is empty, because last() needs at least one
    // entry.
    ASSERT_FALSE(LogWarnings.isEmpty());
    EXPECT_TRUE(LogWarnings.last().contains("not reachable"));

    // Supply equal to return: no diameter carries the wanted capacity.
    d.SetMaxPressureGradient(100);
    // The flag is cleared so that the check further down can tell whether the search marked the
    // line as changed while trying diameters.
    d.SetCalcChanged(false);
    // This is the capacity the diameter has to carry. The search returns 0 for failure and leaves
    // the line's own diameter at 200.
    d.FOptiCapCalculated = 5;
    EXPECT_EQ(c.HydraulicCapacityToDiameter(d), 0);
    EXPECT_TRUE(LogWarnings.last().contains("not reachable"));
    EXPECT_EQ(d.InternalDiameter(), 200);
    EXPECT_FALSE(d.GetCalcChanged());
    // A wanted capacity of 0 also gives 0.
    d.FOptiCapCalculated = 0;
    EXPECT_EQ(c.HydraulicCapacityToDiameter(d), 0);

    // The pressure series: equal temperatures carry no flow (zeros, one warning).
    d.InitializeResultArray(12);
    auto flow = std::make_unique<TTimeValue>();
    flow->InsertTimeValue(EncodeDate(2024, 1, 1), 3);
    d.SetATransmittedTimeSeriesAB(0, std::move(flow));
    TTimeValue g, dp, w, q, v;
    const qsizetype before = LogWarnings.size();
    // One day yields 24 hourly points in each of the five output series. The heat flow of 3 cannot
    // be turned into a water flow without a temperature difference, so all values are 0.
    d.GeneratePressureTV(EncodeDate(2024, 1, 1), EncodeDate(2024, 1, 2), 0, g, dp, w, q, v);
    EXPECT_EQ(g.Count(), 24);
    for (const TTimeValue* s : {&g, &dp, &w, &q, &v})
        for (double x : s->ValuesArray()) ASSERT_EQ(x, 0);
    // The warning comes once for the whole series and not once for each of the 24 hours.
    EXPECT_EQ(LogWarnings.size(), before + 1);
}

TEST_F(Transmissions, DiameterSearchFindsTheSmallestDiameter)
{
    TLineFixture f = MakeLine();
    f.A.Pid->SetIncludeTransmissionConstraints(true);
    TTransmissionData& d = *f.Line;
    MakeHydraulic(d);
    f.A.Refresh();
    SitesOf(f.A).CalcTemperatureZones();
    LinesOf(f.A).PopulateAGroundTemperatures();
    SitesOf(f.A).PopulateSupplyAndReturnTemperatures();  // 60 / 40 defaults
    TTransmissionCalc& c = LinesOf(f.A);
    const TDateTime start = EncodeDate(2024, 1, 1);
    d.FOptiCapCalculated = 3;
    const double diam = c.HydraulicCapacityToDiameter(d);
    // The assertion guards the last check, which uses a diameter 1 mm smaller and needs it to stay
    // above 0.
    ASSERT_GT(diam, 1);
    EXPECT_EQ(d.InternalDiameter(), 200);
    // The wanted capacity is what arrives, so the loss is subtracted from the capacity. The helper
    // changes the diameter of the line itself, which is why the check for an unchanged 200 comes
    // before its first use.
    auto net = [&](double D) {
        d.SetInternalDiameter(D);
        return c.CapacityWithTransmissionConstraints(d, start, nullptr, false) -
               c.LossWithTransmissionConstraints(d, start, nullptr, false);
    };
    // The found diameter delivers the 3 and one that is 1 mm smaller does not, so the result is
    // the smallest in steps of a millimetre.
    EXPECT_GE(net(diam), 3);
    EXPECT_LT(net(diam - 1), 3);
}

TEST_F(Transmissions, GroundTemperaturesPerYearSlot)
{
    TLineFixture f = MakeLine();
    // An end at the start of 2026 makes the calculation cover 2024 and 2025, which gives the slots
    // 0 and 1.
    f.A.Ext->SetCalcEnd(EncodeDate(2026, 1, 1));
    f.A.Refresh();
    TTransmissionData& d = *f.Line;
    d.SetGroundTemp(10);
    TTransmissionCalc& c = LinesOf(f.A);
    c.PopulateAGroundTemperatures(&d);
    ASSERT_NE(d.GetGroundTemperatureTimeSeries(1), nullptr);
    // A plain number needs a single point, placed at the start of the slot's year.
    EXPECT_EQ(d.GetGroundTemperatureTimeSeries(1)->Count(), 1);
    EXPECT_EQ(d.GetGroundTemperatureTimeSeries(1)->Times()[0], EncodeDate(2025, 1, 1));
    EXPECT_EQ(d.GetGroundTemperatureTimeSeries(1)->ValuesArray()[0], 10);
    d.SetGroundTempEx("RAMP(_)");
    c.PopulateAGroundTemperatures(&d);
    // A formula is evaluated for each hour, and 2024 is a leap year, so slot 0 has 366 * 24 = 8784
    // points.
    EXPECT_EQ(d.GetGroundTemperatureTimeSeries(0)->Count(), 366 * 24);
    // At the start of 2025 the ramp has reached its end, so the value is 50 + 20 = 70.
    EXPECT_EQ(d.GetGroundTemperatureTimeSeries(1)->ValuesArray()[0], 70);

    // The zone series of a transmission are read in the year of the time.
    TSitesHydraulicCollItem& h = f.S1->HydraulicSiteDataColl().GetItemByFuelID(100);
    h.SetRequiredSupplyTempMin("60+YEARNO(_)*10");
    // The other end asks for 0, so the temperature of the zone follows the formula of the first
    // site.
    f.S2->HydraulicSiteDataColl().GetItemByFuelID(100).SetRequiredSupplyTempMin("0");
    f.A.Refresh();
    SitesOf(f.A).CalcTemperatureZones();
    SitesOf(f.A).PopulateSupplyAndReturnTemperatures();
    // YEARNO counts from 0: a time in 2025 gives 60 + 1 * 10 = 70, and one in 2024 gives 60.
    // Reading the later year first shows that the result depends on the time asked for and not on
    // an earlier call.
    EXPECT_EQ(d.hydItemSupplyTempInZoneTV(EncodeDate(2025, 6, 1)), 70);
    EXPECT_EQ(d.hydItemSupplyTempInZoneTV(EncodeDate(2024, 6, 1)), 60);
}

}  // namespace
}  // namespace kx::test
