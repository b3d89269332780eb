// The net-production-cost priority of a unit over the economy's payment formulas, its
// fixed high and low values, the own-demand pass, and the cost line over the price.
#include "sites/SitesServices.h"
#include "tests/units/EnergyPlantFixture.h"
#include "units/EnergyPlantNPC.h"
#include "units/UnitsServices.h"

#include <bit>
#include <cmath>
#include <limits>

namespace kx::test {
namespace {

// Fixture that runs CalcNPCPriority with two payments, each having a price expression and an
// amount expression at the same index. The payment hook gives simple figures and records how it
// was called, so a test can check the returned priority as well as the number, type and order of
// the passes.
class EnergyPlantNPC : public UnitProject {
protected:
    void SetUp() override
    {
        UnitProject::SetUp();
        for (int32_t i = 0; i < 2; ++i) {
            // The expressions are held by pointer, so their addresses stay the same when the
            // vectors grow. The raw pointer lists built in Priority rely on that.
            Prices.push_back(std::make_unique<TKXArtExpression>());
            Amounts.push_back(std::make_unique<TKXArtExpression>());
        }
        // The hook adds to the result list instead of overwriting it, so anything left there by
        // the caller would show up in the sum. It captures the fixture and can be called only
        // while the fixture lives.
        UnitsServices().CalcNPCPayments = [this](std::vector<TKXArtExpression*>&, std::vector<TKXArtExpression*>& A,
                                                 int32_t Month, int32_t, TEcoCalcType Type, std::vector<double>& R,
                                                 TDateTime) {
            ++Calls;
            Types.push_back(Type);
            PrivateWire.push_back(A[0]->ecoPrivateWire());
            EXPECT_EQ(Month, 3);
            // The first payment is 100, or 101 with the private wire, and the second is the price
            // the unit wrote into the first amount expression. At a price of 50 the sum is 150
            // without the wire and 151 with it.
            R[0] += Payment + (A[0]->ecoPrivateWire() ? 1 : 0);
            R[1] += A[0]->NPOSpotPrice();
        };
    }
    // The default residual demand, -2147483647, stands for "none given". The pointer lists are
    // built anew in each call, so a test that clears Amounts passes an empty list the next time.
    double Priority(TEnergyPlant& U, double ResDemand = -2147483647.0, bool Cover = false, bool ReturnAar = true)
    {
        std::vector<TKXArtExpression*> p, a;
        for (auto& e : Prices) p.push_back(e.get());
        for (auto& e : Amounts) a.push_back(e.get());
        return U.CalcNPCPriority(p, a, 3, EncodeDate(2024, 4, 1), 50, nullptr, Aar, ReturnAar, ResDemand, Cover);
    }

    std::vector<std::unique_ptr<TKXArtExpression>> Prices, Amounts;
    // It starts with one element of 9, the wrong size and the wrong content, so a correct list
    // after the first call shows that the call resized and refilled it.
    std::vector<double> Aar{9};
    double Payment = 100;
    int32_t Calls = 0;
    std::vector<TEcoCalcType> Types;
    std::vector<bool> PrivateWire;
};

TEST_F(EnergyPlantNPC, PaymentsAtTheElectricityPriceAndTheFixedPriorities)
{
    TEnergyPlant& boiler = AddUnit("Boiler");
    boiler.State0()->SetProductionUnitType(puBoiler);
    EXPECT_EQ(Priority(boiler), 150);  // 100 + the price 50
    EXPECT_EQ(Aar, (std::vector<double>{100, 50}));
    EXPECT_EQ(Amounts[0]->DataObj(), &boiler.State0()->PowerCurve().Items(0));  // the first point
    // The call leaves its marks on the expressions: power curve point, unit id, position of the
    // unit and price are written to them before the payments are worked out, and can still be read
    // afterwards.
    EXPECT_EQ(Amounts[1]->ProdUnitID(), boiler.UniqueID());
    EXPECT_EQ(Amounts[1]->NPCProdUnitNdx(), 0);
    EXPECT_EQ(Prices[1]->NPOSpotPrice(), 50);
    EXPECT_EQ(Types, (std::vector<TEcoCalcType>{ectNPO}));

    TEnergyPlant& chiller = AddUnit("Chiller");
    chiller.State0()->SetProductionUnitType(puAbsorpCool);
    EXPECT_EQ(Priority(chiller), 150 + 1000000000.0);  // the chillers' band
    EXPECT_EQ(Types.back(), ectNPOCool);
    // The chiller was added after the boiler, so its position is 1 where the boiler had 0.
    EXPECT_EQ(Amounts[0]->NPCProdUnitNdx(), 1);
    // A unit making cooling alone is priced per MWh of cooling, as a chiller, without the
    // band; beside heat, per MWh of heat.
    TEnergyPlant& engine = AddUnit("Gas engine with chiller");
    engine.State0()->SetProductionUnitType(puUserDefined);
    AddEntry(engine.State0()->PowerCurve().Items(0), "Cooling", 0, 3);
    AddEntry(engine.State0()->PowerCurve().Items(0), "Electricity", 0, 3.6);
    // The unit's energy-type dictionary is renewed after entries are added and before the next
    // priority is asked for. The same is done below, once the heat output has joined.
    engine.UpdateEnergyTypeFuelDic(false);
    EXPECT_EQ(Priority(engine), 150);
    EXPECT_EQ(Types.back(), ectNPOCool);
    AddEntry(engine.State0()->PowerCurve().Items(0), "Heat", 0, 1);
    engine.UpdateEnergyTypeFuelDic(false);
    Priority(engine);
    EXPECT_EQ(Types.back(), ectNPO);
    EXPECT_FALSE(boiler.NPCPerCooling());

    // Fixed priorities evaluate nothing and give zeros.
    chiller.SetAutoPrioType(aptHigh);
    boiler.SetAutoPrioType(aptLow);
    // The counter is reset so that it covers only the two fixed priorities. A chiller set high
    // gives 999000001 and a boiler set low gives 998000000, so here the chiller still lies above
    // the boiler.
    Calls = 0;
    EXPECT_EQ(Priority(chiller), 1 + 999000000);
    EXPECT_EQ(Aar, (std::vector<double>{0, 0}));
    EXPECT_EQ(Priority(boiler), 998000000);
    EXPECT_EQ(Calls, 0);
    EXPECT_EQ(HighLowPrioValue(aptHigh, puBoiler, -4), -2000000000);
    EXPECT_EQ(HighLowPrioValue(aptCalc, puElectricalCool, 2), 2000000000 - 2);

    // Near zero is zero; an empty amount list gives 0 and leaves Aar alone.
    boiler.SetAutoPrioType(aptCalc);
    // The sum is -50.000004 + 50 = -0.000004, which is small enough to be returned as exactly 0.
    Payment = -50.000004;
    EXPECT_EQ(Priority(boiler), 0);
    Amounts.clear();
    Aar = {7};
    EXPECT_EQ(Priority(boiler), 0);
    EXPECT_EQ(Aar, (std::vector<double>{7}));
}

TEST_F(EnergyPlantNPC, OwnDemandPassesAndTheCountWarning)
{
    // The first unit makes electricity and the second does not. This difference decides whether a
    // given residual demand leads to a second pass.
    TEnergyPlant& chp = AddUnit("CHP");
    AddEntry(chp.State0()->PowerCurve().Items(0), "Electricity", 0, 4);
    chp.UpdateEnergyTypeFuelDic(false);
    TEnergyPlant& boiler = AddUnit("Boiler");

    // Own demand with no residual demand given: one pass with the private wire.
    EXPECT_EQ(Priority(chp, -2147483647.0, true), 151);
    EXPECT_EQ(PrivateWire, (std::vector<bool>{true}));
    // A residual demand of 5: an electricity producer passes again with the wire.
    PrivateWire.clear();
    // The pass with the wire gives 100 + 1 + 50 = 151, and that alone is the answer. The figures
    // of the first pass are not added to it, although the hook adds to whatever list it is given.
    EXPECT_EQ(Priority(chp, 5, true), 151);
    EXPECT_EQ(PrivateWire, (std::vector<bool>{false, true}));
    PrivateWire.clear();
    EXPECT_EQ(Priority(boiler, 5, true), 150);
    EXPECT_EQ(PrivateWire, (std::vector<bool>{false}));

    // The economy knows another number of payments: a calculation-log line, no window.
    QStringList log;
    SitesServices().CalcLogWarning = [&](const QString& W, bool) { log << W; };
    // The hook reports three payments while the call passes two expressions. The priority is still
    // worked out from the two, and the log line begins with the name of the unit.
    UnitsServices().NPCCount = [] { return 3; };
    EXPECT_EQ(Priority(boiler), 150);
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].startsWith("Boiler: ")) << log[0].toStdString();
}

// A pass over steps against CalcNPCPriority at each step, bit for bit: the priorities,
// what the payments see (type, month, time, price, the expressions' unit fields) and the
// log. The payments read the step's price and time, so each step differs.
TEST_F(EnergyPlantNPC, APassGivesCalcNPCPrioritysFiguresBitForBit)
{
    // One record of what a payment evaluation could see. The power curve point is kept as an
    // address, so the comparison asks for the same object and not for an equal one.
    struct TSeen {
        TEcoCalcType Type;
        int32_t Month;
        TDateTime Time;
        double Price;
        uint32_t Unit;
        int32_t Ndx;
        const TPersistent* Point;
        bool Wire;
        bool operator==(const TSeen&) const = default;
    };
    std::vector<TSeen> seen;
    // The payments as a function of what they see; written (not added) by both paths.
    auto pay = [&](std::vector<TKXArtExpression*>& A, int32_t Month, TEcoCalcType Type, TDateTime T,
                   std::vector<double>& R) {
        const TKXArtExpression& a = *A[0];
        seen.push_back({Type, Month, T, a.NPOSpotPrice(), a.ProdUnitID(), a.NPCProdUnitNdx(), a.DataObj(),
                        a.ecoPrivateWire()});
        // The two payments nearly cancel, which brings rounding into play. At price 50, month 3
        // and payment 100 they are 5003 and about -4999.999955, so the sum is close to 3.000045
        // and depends on the price, the month and the time.
        R[0] = Payment * a.NPOSpotPrice() + Month;
        R[1] = -Payment * a.NPOSpotPrice() + T * 1e-9;  // cancels the first in part
    };
    UnitsServices().CalcNPCPayments = [&](std::vector<TKXArtExpression*>&, std::vector<TKXArtExpression*>& A,
                                          int32_t Month, int32_t, TEcoCalcType Type, std::vector<double>& R,
                                          TDateTime T) { pay(A, Month, Type, T, R); };
    // The bound form of the same payments: list and type are fixed when it is made, and each step
    // passes only month and time. It holds plain pointers to the amount list and the payment
    // function, so both must outlive it; the memo and the other arguments are ignored.
    struct TBound : INPCPaymentsPass {
        std::vector<TKXArtExpression*>* Amounts;
        TEcoCalcType Type;
        decltype(pay)* Pay;
        void Evaluate(int32_t Month, TDateTime T, std::vector<double>& R, TNPCPriceMemo*, int32_t, uint64_t) override
        {
            (*Pay)(*Amounts, Month, Type, T, R);
        }
    };
    bool bindNull = false;
    UnitsServices().BindNPCPayments = [&](std::vector<TKXArtExpression*>&, std::vector<TKXArtExpression*>& A,
                                          TEcoCalcType Type) -> std::unique_ptr<INPCPaymentsPass> {
        // A null result means that nothing could be bound. The pass must then report itself as not
        // bound and still give the figures of the general path.
        if (bindNull) return nullptr;
        auto b = std::make_unique<TBound>();
        b->Amounts = &A;
        b->Type = Type;
        b->Pay = &pay;
        return b;
    };
    QStringList log;
    SitesServices().CalcLogWarning = [&](const QString& W, bool) { log << W; };

    TEnergyPlant& boiler = AddUnit("Boiler");
    boiler.State0()->SetProductionUnitType(puBoiler);
    TEnergyPlant& chiller = AddUnit("Chiller");
    chiller.State0()->SetProductionUnitType(puElectricalCool);
    // A point of its own, and not the unit's first one, so the checks show that the point handed
    // in is the one that reaches the expressions.
    TPowerCurve point;
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    struct TStep {
        int32_t Month;
        TDateTime Time;
        double Price;
    };
    // The prices cover zero, negative, tiny, NaN and infinite values. An infinite price makes one
    // payment plus and the other minus infinity, so their sum is NaN. In the last step the
    // payments cancel but for 4000 * 1e-9 = 0.000004, which falls under the near-zero rule.
    const std::vector<TStep> steps = {{3, EncodeDate(2024, 4, 1), 50},       {3, EncodeDate(2024, 4, 1) + 0.5, 0},
                                      {4, EncodeDate(2024, 5, 1), -12.25},   {4, EncodeDate(2024, 5, 2), 1e-300},
                                      {-1, EncodeDate(2024, 5, 3), nan},     {0, 0, inf},
                                      {5, EncodeDate(2024, 6, 1), 2e-6},     {0, 4000, 1}};  // the last near 0
    // The three switches each take away one condition for binding, and Bound is the expected
    // answer of the pass. A fixed priority is not bound either, since it evaluates no payments.
    struct TCase {
        const char* Name;
        TEnergyPlant* Unit;
        TAutoPrioType Prio;
        double Payment;
        bool Mismatch, NoHook, BindNull;
        bool Bound;  // the steps run bound
    };
    const TCase cases[] = {
        {"boiler", &boiler, aptCalc, 100, false, false, false, true},
        {"chiller's band and cooling", &chiller, aptCalc, 3.5, false, false, false, true},
        {"near zero", &boiler, aptCalc, 0, false, false, false, true},
        {"high", &boiler, aptHigh, 100, false, false, false, false},
        {"low chiller", &chiller, aptLow, 100, false, false, false, false},
        {"count mismatch", &boiler, aptCalc, 100, true, false, false, false},
        {"no bind hook", &chiller, aptCalc, 7, false, true, false, false},
        {"nothing bound", &boiler, aptCalc, 7, false, false, true, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Unit->SetAutoPrioType(c.Prio);
        Payment = c.Payment;
        bindNull = c.BindNull;
        // There are two expressions, so 2 agrees and 3 is the mismatch that produces log lines.
        // Both paths must write the same lines.
        UnitsServices().NPCCount = [&c] { return c.Mismatch ? 3 : 2; };
        // The hook is kept here because one case empties it. It is put back at the end of each
        // round, so the next case starts with binding available.
        auto bind = UnitsServices().BindNPCPayments;
        if (c.NoHook) UnitsServices().BindNPCPayments = {};
        std::vector<TKXArtExpression*> p, a;
        for (auto& e : Prices) p.push_back(e.get());
        for (auto& e : Amounts) a.push_back(e.get());
        std::vector<double> general, passed;
        std::vector<TSeen> generalSeen, passSeen;
        QStringList generalLog, passLog;
        std::vector<double> scratch;
        seen.clear();
        log.clear();
        for (const TStep& s : steps)
            general.push_back(c.Unit->CalcNPCPriority(p, a, s.Month, s.Time, s.Price, &point, scratch, false,
                                                      -2147483647.0, false));
        // Swapping hands over the records of the general path and leaves the shared list empty,
        // ready to collect those of the pass.
        generalSeen.swap(seen);
        generalLog.swap(log);
        // Fields left by another unit's step must not matter.
        a[0]->SetProdUnitID(12345);
        a[1]->SetDataObj(nullptr);
        {
            TNPCPass pass(*c.Unit, p, a, &point);
            EXPECT_EQ(pass.Bound(), c.Bound);
            for (const TStep& s : steps) passed.push_back(pass.At(s.Month, s.Time, s.Price, scratch));
        }
        passSeen.swap(seen);
        passLog.swap(log);
        // Without the band: the payments' sum alone, bound or not.
        {
            // The last argument turns the band off. Only calculated priorities have a band, so for
            // the fixed ones the expected difference is 0 and both forms must agree.
            TNPCPass bandless(*c.Unit, p, a, &point, nullptr, false);
            const double band = c.Prio == aptCalc ? c.Unit->GetPrioBand() : 0;
            for (size_t i = 0; i < steps.size(); ++i) {
                const TStep& s = steps[i];
                const double v = bandless.At(s.Month, s.Time, s.Price, scratch);
                // NaN and infinity cannot be compared within a tolerance, so only being NaN or not
                // is checked. A general result of 0 is skipped, because the near-zero rule may
                // have replaced a small sum.
                if (!std::isfinite(general[i])) {
                    EXPECT_EQ(std::isnan(v), std::isnan(general[i])) << "step " << i;
                } else if (general[i] != 0) {
                    // (within the near-zero rule, 1e-5)
                    EXPECT_NEAR(v, general[i] - band, 1e-5) << "step " << i;
                }
            }
            seen.clear();
            log.clear();
        }
        // Asserted, because the loop below uses one index for both lists.
        ASSERT_EQ(general.size(), passed.size());
        for (size_t i = 0; i < general.size(); ++i)
            EXPECT_EQ(std::bit_cast<uint64_t>(general[i]), std::bit_cast<uint64_t>(passed[i]))
                << "step " << i << ": " << general[i] << " / " << passed[i];
        EXPECT_EQ(generalSeen.size(), passSeen.size());
        // The loop stops at the shorter list. If the counts differ, that is reported above and the
        // common steps are still compared.
        for (size_t i = 0; i < std::min(generalSeen.size(), passSeen.size()); ++i) {
            const TSeen &g = generalSeen[i], &q = passSeen[i];
            EXPECT_TRUE(g.Type == q.Type && g.Month == q.Month && g.Unit == q.Unit && g.Ndx == q.Ndx &&
                        g.Point == q.Point && g.Wire == q.Wire &&
                        std::bit_cast<uint64_t>(g.Time) == std::bit_cast<uint64_t>(q.Time) &&
                        std::bit_cast<uint64_t>(g.Price) == std::bit_cast<uint64_t>(q.Price))
                << "step " << i;
        }
        EXPECT_EQ(generalLog, passLog);
        // The point was set to null before the pass, so finding it again shows that the pass wrote
        // it to the second expression too. This holds for each case, including the fixed
        // priorities that evaluate nothing.
        EXPECT_EQ(a[1]->DataObj(), &point);
        UnitsServices().BindNPCPayments = bind;
        // The two units serve several cases, so a fixed priority must not stay on them.
        c.Unit->SetAutoPrioType(aptCalc);
    }
}

TEST_F(EnergyPlantNPC, CostLineThroughThePricesZeroAndHundred)
{
    TEnergyPlant& boiler = AddUnit("Boiler");
    // The first two arguments are the costs at price 0 and at price 100. The first is the
    // intercept, 200, and the slope is (150 - 200) / 100 = -0.5.
    boiler.SetLineCoefficients(200, 150, false);
    EXPECT_EQ(boiler.EcoCoeffB, 200);
    EXPECT_EQ(boiler.EcoCoeffAx, -0.5);
    boiler.SetLineCoefficients(80, 90, true);  // not a chiller: the cooling line stays
    EXPECT_EQ(boiler.EcoCoolCoeffB, 0);
    TEnergyPlant& chiller = AddUnit("Chiller");
    chiller.State0()->SetProductionUnitType(puElectricalCool);
    // The last argument selects the cooling line, which a chiller does store: intercept 80 and
    // slope (90 - 80) / 100 = 0.1.
    chiller.SetLineCoefficients(80, 90, true);
    EXPECT_EQ(chiller.EcoCoolCoeffB, 80);
    EXPECT_EQ(chiller.EcoCoolCoeffAx, 0.1);
}

}  // namespace
}  // namespace kx::test
