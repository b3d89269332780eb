// The cost functions the engine data bridge and the solver price events with: they set
// the evaluation context of the payments' formula objects and combine the payments'
// evaluations by the difference rule (the net income under the event's kind minus
// that under ectNone) or the list rule (methods of TEconomyDataCalc).
#include "economy/EcoDataCalc.h"

#include "economy/EcoCalcSources.h"
#include "platform/rtl/NumFormat.h"

namespace kx {

namespace {
// The payment a pair of formula objects belongs to.
TEconomyData* PaymentOf(const TKXArtExpression* E) { return E ? dynamic_cast<TEconomyData*>(E->DataObj()) : nullptr; }

// Only Part is lowered here, so callers may write function names in their usual mixed case, but
// LowerText must already be lower case or nothing matches. "Turnons(" is looked for as "turnons(",
// anywhere in the text.
bool TextContains(const QString& LowerText, const char* Part)
{
    return LowerText.contains(QString::fromLatin1(Part).toLower());
}

// One hit is enough, and an empty list of parts gives false.
bool ContainsAny(const QString& LowerText, std::initializer_list<const char*> Parts)
{
    for (const char* p : Parts)
        if (TextContains(LowerText, p)) return true;
    return false;
}

// The (lower-case) formula calls Function (lower case, with its "(") with Name among
// its arguments: "Input(CHP;Boiler;Gas)" names the boiler as well as the CHP unit.
bool CallNamesArgument(const QString& LowerText, const QString& Function, const QString& Name)
{
    // Trimmed and lowered because the arguments below are compared trimmed and in lower case;
    // blanks inside the name still count.
    const QString name = Name.trimmed().toLower();
    // The search goes on one character after each hit, so later calls in the same formula are
    // tried too: in "input(a)+input(chp)" the name "chp" is found in the second call.
    for (qsizetype at = LowerText.indexOf(Function); at >= 0; at = LowerText.indexOf(Function, at + 1)) {
        const QChar before = at > 0 ? LowerText[at - 1] : QChar(u' ');
        // A letter, digit or underscore just before the hit means it is the tail of a longer
        // function name: with Function "input(", the text "maxinput(chp)" must not count.
        if (before.isLetterOrNumber() || before == u'_') continue;
        const qsizetype open = at + Function.size();
        // The first ")" after the call ends the argument list. Without one, the length -1 makes
        // mid() take the rest of the text.
        const qsizetype close = LowerText.indexOf(u')', open);
        const QStringView args = QStringView(LowerText).mid(open, close < 0 ? -1 : close - open);
        // Both ";" and "," separate arguments, so "input(chp;boiler,gas)" yields chp, boiler and
        // gas. The whole argument must equal the name, so "chp" does not match "chp2".
        for (QStringView arg : args.split(u';'))
            for (QStringView part : arg.split(u','))
                if (part.trimmed() == name) return true;
    }
    return false;
}

// Pair i of two arrays; an index that the other array does not hold is a range error.
TKXArtExpression& PairAt(const TEconomyDataCalc::TExprArray& V, size_t i)
{
    // A null slot throws just like an index past the end, so the reference returned is never made
    // from a null pointer.
    if (i >= V.size() || !V[i]) throw ERangeError();
    return *V[i];
}
}  // namespace

// Prepares each pair for one kind of event and switches off those whose formula text shows that
// the event can't change them. The result is true if at least one pair is left to evaluate, so
// false tells the caller that this event costs nothing. A sets the number of pairs; a partner
// missing in P throws after the earlier pairs have been changed.
bool TEconomyDataCalc::SetCalcTypePaymentFunctions(TEcoCalcType AEcoCalc, TExprArray P, TExprArray A,
                                                   int32_t aMonthNdx) const
{
    bool result = false;
    // Fetched once for the whole loop; among the kinds, ectSolver alone reads it, to turn the id
    // on the amount object into a name.
    const TEcoSources src = Sources();
    for (size_t i = 0; i < A.size(); ++i) {
        TKXArtExpression& a = PairAt(A, i);
        TKXArtExpression& p = PairAt(P, i);
        a.SetMndx(aMonthNdx);
        p.SetMndx(aMonthNdx);
        // The expression objects are used again from event to event, so an exclusion left by an
        // earlier kind has to be lifted before this one is judged.
        a.SetNoEvaluation(false);
        a.SetecoCalcType(AEcoCalc);
        p.SetecoCalcType(AEcoCalc);
        // Null if the price object has no payment behind it. The zero-price test is then passed
        // over, and the kinds that ask for the operation strategy leave the pair out.
        const TEconomyData* pay = PaymentOf(&p);
        // A price of 0 pays nothing whatever happens.
        if (pay && ((pay->PriceAsTS() && p.EvalStr().compare(QLatin1String("0"), Qt::CaseInsensitive) == 0) ||
                    (!pay->PriceAsTS() && pay->Amount() == 0))) {
            // Excluding the amount object is enough here, and the pair does not count towards the
            // result. For a price series the test is on the text: the formula "0" ends here, while
            // "0.0" goes on to the kind's own test.
            a.SetNoEvaluation(true);
            continue;
        }
        const QString text = a.EvalStr().toLower();
        const bool inStrategy = pay && pay->IncludeInOperStrategy();
        bool skip = false;
        switch (AEcoCalc) {
        case ectStartCost:
        case ectSolverStartCosts: skip = !TextContains(text, "Turnons("); break;
        case ectStopCost:
        case ectSolverStopCosts: skip = !TextContains(text, "Turnoffs("); break;
        case ectNPO:
        case ectNone:
        case ectInletOutletStorage:
        case ectGetFixedTariff:
        case ectNPOCool: {
            double number = 0;
            // A formula that is just a number, such as "1200", does not depend on operation, so it
            // can't tell one way of running the plant from another. "2*Import(Grid)" does not
            // parse as a number and stays in. Payments outside the operation strategy are left out
            // as well.
            skip = !inStrategy || (pay && TryStrToFloat(pay->PaymentSelectFormular(), number));
            break;
        }
        case ectImported:
            skip = !ContainsAny(text, {"SpotPricesXImportedElectricity", "ImportedElectricity(", "Import(",
                                       "PurChasedElectricity("});
            break;
        case ectExported:
            skip = !ContainsAny(text, {"SpotPricesXExportedElectricity", "ExportedElectricity(", "Export(",
                                       "SoldElectricity("});
            break;
        case ectSolver: {
            // The quantity formula names the unit or storage on the side being priced.
            bool passes = false;
            const uint32_t u = a.ProdUnitID();
            // -1 means that there is no unit source or that the id is not a unit's; the id is then
            // looked for among the storages.
            const int32_t unit = u != 0 && src.Units ? src.Units->UIDToNdx(u) : -1;
            if (u == 0) {
                passes = false;
            } else if (unit >= 0) {
                const TKVBaseData* item = src.Units->Item(unit);
                const QString name = item ? item->GetDataName().toLower() : QString();
                // Any unit of the call's list, not only the first one.
                if (a.Energytype() == tetIn)
                    passes = CallNamesArgument(text, QStringLiteral("input("), name);
                else if (a.Energytype() == tetOut)
                    passes = CallNamesArgument(text, QStringLiteral("output("), name);
            } else if (src.Storages) {
                for (const TKVBaseData* s : src.Storages->Items())
                    if (s && s->UniqueID() == u) {
                        const QString name = s->GetDataName().toLower();
                        // The storage's name must come directly after the parenthesis, unlike the
                        // unit test above, which looks at each argument of the call.
                        passes = a.IOType() == ioIsOutput ? text.contains(QStringLiteral("outputstorage(") + name)
                                                          : text.contains(QStringLiteral("inputstorage(") + name);
                        break;
                    }
            }
            // Naming the right unit or storage is not enough; the payment must also belong to the
            // operation strategy.
            skip = !inStrategy || !passes;
            break;
        }
        case ectSolverTransmissionCost: skip = !TextContains(text, "Transmission("); break;
        case ectSolverOperHoursCosts: skip = !TextContains(text, "HoursOfOperation("); break;
        // The rejection function is "Rejection"; "HeatRejection(" alone would never
        // match it and leave every rejection cost at 0 (it still matches here).
        case ectSolverRejectionCosts: skip = !TextContains(text, "Rejection("); break;
        case ectSolverPWExportCosts: skip = !ContainsAny(text, {"PrivateWire_Exported(", "MarktWert("}); break;
        case ectSolverPWCoverOwnDemandsCosts: skip = !TextContains(text, "PrivateWire_CoveringOwnDemand("); break;
        case ectSolverPWImportCosts: skip = !TextContains(text, "PrivateWire_Imported("); break;
        case ectSolverPWUseOwnProductionCosts: skip = !TextContains(text, "PrivateWire_UsedOwnProduction("); break;
        case ectSolverLoadChange: skip = !TextContains(text, "LoadChange("); break;
        case ectPeakExported: skip = !TextContains(text, "ExportPeak("); break;
        case ectPeakImported: skip = !TextContains(text, "ImportPeak("); break;
        // A kind without a case of its own leaves skip false, so its pairs are evaluated whatever
        // their formula says.
        default: break;
        }
        if (AEcoCalc == ectEconomy) skip = false;
        a.SetNoEvaluation(skip);
        p.SetNoEvaluation(skip);
        a.SetConst(a.EvalStr());
        p.SetConst(p.EvalStr());
        if (!skip) result = true;
    }
    return result;
}

// Adds up the income of the revenue items and takes off that of the operation items, so revenues
// of 500 and expenses of 120 give 380. Both groups report their sums unsigned by group; the sign
// is given here. The evaluation runs under the kind already on the pairs, so the caller sets it
// first.
double TEconomyDataCalc::NetIncome(const TExprArray& P, const TExprArray& A) const
{
    // The calculation's months once for every payment the evaluation runs over.
    const int32_t months = EcoMonthsInCalculation();
    double net = 0;
    for (TEconomyData* r : FRevenueItems) {
        double sum = 0, units = 0;
        r->MonthlyPayment(P, A, cptIncome, sum, units, months);
        net += sum;
    }
    for (TEconomyData* o : FOperationItems) {
        double sum = 0, units = 0;
        o->MonthlyPayment(P, A, cptIncome, sum, units, months);
        net -= sum;
    }
    return net;
}

// The change in net income that the event causes. If net income is 950 with the event and 1000
// under ectNone, the result is -50; the solver functions negate this to a cost of 50. The arrays
// come by value, but they hold pointers, so the kinds are changed on the caller's own objects.
double TEconomyDataCalc::CalcCosts(TExprArray P, TExprArray A) const
{
    // Has to come before the kind is read from pair 0, which would throw on an empty array.
    if (P.empty()) return 0;
    // The kind of pair 0 stands for all pairs and is later written back to each of them, so
    // callers must give all pairs the same kind.
    const TEcoCalcType kind = PairAt(P, 0).ecoCalcType();
    auto setKind = [&](TEcoCalcType k) {
        for (size_t i = 0; i < P.size(); ++i) {
            PairAt(P, i).SetecoCalcType(k);
            PairAt(A, i).SetecoCalcType(k);
        }
    };
    // Runs on an exception too; otherwise a failed evaluation would leave the shared objects at
    // ectNone, and the next event that relies on their kind would come out as no change.
    TFinally restore([&] { setKind(kind); });
    // Evaluated first, while the pairs still carry the event's kind.
    const double event = NetIncome(P, A);
    setKind(ectNone);
    const double none = NetIncome(P, A);
    return event - none;
}

// The list rule: each listed pair is evaluated once, with no second run under ectNone to compare
// with. Revenues count as plus and expenses as minus, so a revenue of 80 and an expense of 30 give
// 50. Pairs without a payment add nothing.
double TEconomyDataCalc::CalcSetOfPayments(const TExprArray& APricelist, const TExprArray& AAmountlist) const
{
    double result = 0;
    for (size_t i = 0; i < AAmountlist.size(); ++i) {
        TKXArtExpression& p = PairAt(APricelist, i);
        TKXArtExpression& a = PairAt(AAmountlist, i);
        TEconomyData* pay = PaymentOf(&p);
        if (!pay) continue;
        double total = 0, units = 0;
        pay->CalcAmount(p, a, total, units, true);
        result += pay->IsRevenue ? total : -total;
    }
    return result;
}

// --- the difference family --------------------------------------------------------------------------------

namespace {
int32_t UnitIndexOf(const IEcoUnitSource* Units, uint32_t Unit) { return Units ? Units->UIDToNdx(Unit) : -1; }

// Sets what every pair of the loop over A (or over P) needs; Each gets the price and
// the amount object of a pair.
template <class F>
void ForEachPair(const TEconomyDataCalc::TExprArray& Loop, const TEconomyDataCalc::TExprArray& P,
                 const TEconomyDataCalc::TExprArray& A, const F& Each)
{
    // Loop only gives the count. A pair missing in P or A throws before Each sees it, though the
    // pairs before it are already set.
    for (size_t i = 0; i < Loop.size(); ++i) Each(PairAt(P, i), PairAt(A, i));
}
}  // namespace

// Prices energy on one unit and fuel under ectSolver, whatever kind is passed in. Unit and fuel go
// on the amount object only, while time and kind go on both. The sign is turned, so a fall in net
// income of 40 comes back as a cost of 40.
double TEconomyDataCalc::CalcSolverECUCosts(TDateTime Adt, TEcoCalcType /*AecoCalcType*/, uint32_t AUniqueID,
                                            uint32_t AFuelID, TExprArray P, TExprArray A) const
{
    const int32_t unit = UnitIndexOf(UnitSource(), AUniqueID);
    ForEachPair(A, P, A, [&](TKXArtExpression& p, TKXArtExpression& a) {
        p.SetecoCalcType(ectSolver);
        a.SetecoCalcType(ectSolver);
        p.SetEvalTime(Adt);
        a.SetEvalTime(Adt);
        a.SetProdUnitID(AUniqueID);
        a.SetFuelID(AFuelID);
        a.SetNPCProdUnitNdx(unit);
    });
    return -CalcCosts(P, A);
}

namespace {
// Shared by the solver's unit events. With SetKind false, Kind has no effect and the pairs keep
// the kind they came with; CalcCosts reads it from there. If they carried ectNone, it would
// compare ectNone with itself.
double UnitEventCost(const TEconomyDataCalc& Eco, TDateTime Adt, uint32_t AUniqueID, TEcoCalcType Kind, bool SetKind,
                     TEconomyDataCalc::TExprArray P, TEconomyDataCalc::TExprArray A)
{
    const int32_t unit = UnitIndexOf(Eco.UnitSource(), AUniqueID);
    ForEachPair(A, P, A, [&](TKXArtExpression& p, TKXArtExpression& a) {
        if (SetKind) {
            p.SetecoCalcType(Kind);
            a.SetecoCalcType(Kind);
        }
        p.SetEvalTime(Adt);
        a.SetEvalTime(Adt);
        a.SetProdUnitID(AUniqueID);
        a.SetNPCProdUnitNdx(unit);
    });
    return -Eco.CalcCosts(P, A);
}
}  // namespace

// Sets the kind itself, so the pairs need no earlier preparation for it, unlike the three
// functions below.
double TEconomyDataCalc::CalcSolverLoadChange(TDateTime Adt, uint32_t AUniqueID, TExprArray P, TExprArray A) const
{
    return UnitEventCost(*this, Adt, AUniqueID, ectSolverLoadChange, true, std::move(P), std::move(A));
}

// Leaves the kind on the pairs as it is. They must already carry ectSolverStartCosts, as
// SetCalcTypePaymentFunctions sets it, or another event is priced. Stop costs and operating-hour
// costs follow the same rule with their own kinds.
double TEconomyDataCalc::CalcSolverStartCosts(TDateTime Adt, uint32_t AUniqueID, TExprArray P, TExprArray A) const
{
    return UnitEventCost(*this, Adt, AUniqueID, ectSolverStartCosts, false, std::move(P), std::move(A));
}

double TEconomyDataCalc::CalcSolverStopCosts(TDateTime Adt, uint32_t AUniqueID, TExprArray P, TExprArray A) const
{
    return UnitEventCost(*this, Adt, AUniqueID, ectSolverStopCosts, false, std::move(P), std::move(A));
}

double TEconomyDataCalc::CalcSolverOperHoursCosts(TDateTime Adt, uint32_t AUniqueID, TExprArray P,
                                                  TExprArray A) const
{
    return UnitEventCost(*this, Adt, AUniqueID, ectSolverOperHoursCosts, false, std::move(P), std::move(A));
}

// Only the fuel is set on the amount objects; a unit id from an earlier event stays on them.
double TEconomyDataCalc::CalcSolverRejectionCosts(TDateTime Adt, uint32_t aFuelID, TExprArray P, TExprArray A) const
{
    ForEachPair(A, P, A, [&](TKXArtExpression& p, TKXArtExpression& a) {
        p.SetecoCalcType(ectSolverRejectionCosts);
        a.SetecoCalcType(ectSolverRejectionCosts);
        p.SetEvalTime(Adt);
        a.SetEvalTime(Adt);
        a.SetFuelID(aFuelID);
    });
    return -CalcCosts(P, A);
}

// The transmission and its start site both go on the amount object, and the kind is set here, so
// no earlier call has to do it.
double TEconomyDataCalc::CalcSolverTransmissionCosts(TDateTime Adt, uint32_t aTransmissionID, uint32_t aStartSiteID,
                                                     TExprArray P, TExprArray A) const
{
    ForEachPair(A, P, A, [&](TKXArtExpression& p, TKXArtExpression& a) {
        p.SetecoCalcType(ectSolverTransmissionCost);
        a.SetecoCalcType(ectSolverTransmissionCost);
        p.SetEvalTime(Adt);
        a.SetEvalTime(Adt);
        a.SetTransID(aTransmissionID);
        a.SetStartSiteID(aStartSiteID);
    });
    return -CalcCosts(P, A);
}

// Keeps the kind the pairs came with and does not turn the sign: a gain in net income is positive
// here. It sets the month as well as the time, which the solver functions above do not.
double TEconomyDataCalc::CalcGPEPCUCosts(TDateTime Adt, TExprArray P, TExprArray A) const
{
    // A negative index is replaced by month 0 below, so -3 is evaluated as 0.
    const int32_t m = EcoMonthNdx(Adt);
    ForEachPair(P, P, A, [&](TKXArtExpression& p, TKXArtExpression& a) {
        p.SetEvalTime(Adt);
        a.SetEvalTime(Adt);
        p.SetMndx(m < 0 ? 0 : m);
        a.SetMndx(m < 0 ? 0 : m);
    });
    return CalcCosts(P, A);
}

namespace {
// The monthly counterpart of UnitEventCost. The time is derived from the month index and both are
// set, so functions reading either one agree. The sign is not turned: a start that costs 200 gives
// -200 here, but 200 from CalcSolverStartCosts.
double MonthEventNet(const TEconomyDataCalc& Eco, int32_t AMonth, uint32_t AUniqueID, TEcoCalcType Kind,
                     TEconomyDataCalc::TExprArray P, TEconomyDataCalc::TExprArray A)
{
    const TDateTime t = EcoMonthNdxToTime(AMonth);
    const int32_t unit = UnitIndexOf(Eco.UnitSource(), AUniqueID);
    ForEachPair(A, P, A, [&](TKXArtExpression& p, TKXArtExpression& a) {
        p.SetecoCalcType(Kind);
        a.SetecoCalcType(Kind);
        p.SetEvalTime(t);
        a.SetEvalTime(t);
        p.SetMndx(AMonth);
        a.SetMndx(AMonth);
        a.SetProdUnitID(AUniqueID);
        a.SetNPCProdUnitNdx(unit);
    });
    return Eco.CalcCosts(P, A);
}
}  // namespace

double TEconomyDataCalc::CalcStartCosts(int32_t AMonth, uint32_t AUniqueID, TExprArray P, TExprArray A) const
{
    return MonthEventNet(*this, AMonth, AUniqueID, ectStartCost, std::move(P), std::move(A));
}

double TEconomyDataCalc::CalcStopCosts(int32_t AMonth, uint32_t AUniqueID, TExprArray P, TExprArray A) const
{
    return MonthEventNet(*this, AMonth, AUniqueID, ectStopCost, std::move(P), std::move(A));
}

double TEconomyDataCalc::CalcGetFixedTariffValue(TExprArray P, TExprArray A, int32_t AMonth, int32_t APeriodNdx,
                                                 TInletOutletCostConcernType AInletOutletCostConcern)
{
    // Set before the pairs are evaluated, so that it is in force when CalcCosts runs. It is not
    // put back afterwards, so a later evaluation finds the concern of the last call.
    SetInletOutletCostConcernType(AInletOutletCostConcern);
    ForEachPair(P, P, A, [&](TKXArtExpression& p, TKXArtExpression& a) {
        p.SetecoCalcType(ectGetFixedTariff);
        a.SetecoCalcType(ectGetFixedTariff);
        p.SetMndx(AMonth);
        a.SetMndx(AMonth);
        p.SetNPCElecPeriodNdx(APeriodNdx);
        a.SetNPCElecPeriodNdx(APeriodNdx);
    });
    return CalcCosts(P, A);
}

// Works like CalcGetFixedTariffValue but under its own kind and for one unit. The result is a net
// income, so a cost is negative.
double TEconomyDataCalc::CalcInletOutletCosts(TExprArray P, TExprArray A, int32_t AMonth, uint32_t AUniqueID,
                                              int32_t APeriodNdx, TInletOutletCostConcernType AInletOutletCostConcern)
{
    SetInletOutletCostConcernType(AInletOutletCostConcern);
    ForEachPair(P, P, A, [&](TKXArtExpression& p, TKXArtExpression& a) {
        p.SetecoCalcType(ectInletOutletStorage);
        a.SetecoCalcType(ectInletOutletStorage);
        p.SetMndx(AMonth);
        a.SetMndx(AMonth);
        p.SetNPCElecPeriodNdx(APeriodNdx);
        a.SetNPCElecPeriodNdx(APeriodNdx);
        p.SetProdUnitID(AUniqueID);  // on the price object only
    });
    return CalcCosts(P, A);
}

// --- the list family ------------------------------------------------------------------------------------

namespace {
// Sets the time on each pair, lets SetAmount put the event's ids on the amount object, and prices
// the list once all pairs are ready. The kind is not touched, so it must be right beforehand. A
// single expense of 30 gives -30 from CalcSetOfPayments and 30 here.
template <class F>
double ListCost(const TEconomyDataCalc& Eco, TDateTime Adt, const TEconomyDataCalc::TExprArray& Prices,
                const TEconomyDataCalc::TExprArray& Amounts, const F& SetAmount)
{
    for (size_t i = 0; i < Prices.size(); ++i) {
        PairAt(Prices, i).SetEvalTime(Adt);
        TKXArtExpression& a = PairAt(Amounts, i);
        a.SetEvalTime(Adt);
        SetAmount(a);
    }
    return -Eco.CalcSetOfPayments(Prices, Amounts);
}
}  // namespace

// Index and id are set together so that both name the same unit; -1 goes in as the index if there
// is no unit source.
double TEconomyDataCalc::CalcSolverCostonEUnit(TDateTime Adt, uint32_t AUniqueID, const TExprArray& APricelist,
                                               const TExprArray& AAmountlist) const
{
    const int32_t unit = UnitIndexOf(UnitSource(), AUniqueID);
    return ListCost(*this, Adt, APricelist, AAmountlist, [&](TKXArtExpression& a) {
        a.SetNPCProdUnitNdx(unit);
        a.SetProdUnitID(AUniqueID);
    });
}

double TEconomyDataCalc::CalcSolverCostonEUnitPWFuel(TDateTime Adt, uint32_t APUID, uint32_t AFuelID,
                                                     const TExprArray& APricelist, const TExprArray& AAmountlist) const
{
    const int32_t unit = UnitIndexOf(UnitSource(), APUID);
    return ListCost(*this, Adt, APricelist, AAmountlist, [&](TKXArtExpression& a) {
        a.SetNPCProdUnitNdx(unit);
        a.SetProdUnitID(APUID);
        a.SetFuelID(AFuelID);
    });
}

double TEconomyDataCalc::CalcSolverCostonEUnitPWMarket(TDateTime Adt, uint32_t APUID, uint32_t AMarketID,
                                                       const TExprArray& APricelist,
                                                       const TExprArray& AAmountlist) const
{
    const int32_t unit = UnitIndexOf(UnitSource(), APUID);
    return ListCost(*this, Adt, APricelist, AAmountlist, [&](TKXArtExpression& a) {
        a.SetNPCProdUnitNdx(unit);
        a.SetProdUnitID(APUID);
        a.SetElecMarketID(AMarketID);
    });
}

// AUniqueID is a fuel's id here, not a unit's as in CalcSolverCostonEUnit. The unit on the amount
// objects stays as it was.
double TEconomyDataCalc::CalcSolverCostOnFuel(TDateTime Adt, uint32_t AUniqueID, const TExprArray& APricelist,
                                              const TExprArray& AAmountlist) const
{
    return ListCost(*this, Adt, APricelist, AAmountlist, [&](TKXArtExpression& a) { a.SetFuelID(AUniqueID); });
}

}  // namespace kx
