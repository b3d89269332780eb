#include "bridge/EngDataCollateEconomy.h"
#include "bridge/EngDataCollateSeries.h"

#include "document/ProjectIDDataCalc.h"
#include "economy/EcoExtCondBaseData.h"
#include "economy/EnvironmentMethods.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/SysUtils.h"
#include "timeseries/ExtCondCalc.h"

#include <algorithm>
#include <memory>

namespace kx {

// --- calendar ------------------------------------------------------------------------------

int32_t TEcoCollateCalendar::MonthNdx(TDateTime t) const
{
    if (t < CalcStart) return -1;
    return 12 * (YearOf(t) - YearOf(CalcStart)) + (MonthOf(t) - MonthOf(CalcStart));
}

TDateTime TEcoCollateCalendar::YearStart(int32_t y) const { return IncMonth(CalcStart, 12 * y); }

int32_t TEcoCollateCalendar::MonthsInCalculation() const
{
    if (!(CalcEnd > CalcStart)) return 1;
    // A month counts when the calculation reaches into it.
    return std::max(1, MonthNdx(CalcEnd - OneMillisecond) + 1);
}

TDateTime TEcoCollateCalendar::StepTime(TDateTime t0, int64_t k) const
{
    return MillisecondsToDateTime(DateTimeToMilliseconds(t0) + k * int64_t(StepMinutes) * 60000);
}

TEcoCollateCalendar TEcoCollateCalendar::FromProject()
{
    TEcoCollateCalendar c;
    if (TExtCondCalc* ext = GetExtCondCalc()) {
        c.CalcStart = ext->CalcStartTime();
        c.CalcEnd = ext->CalcEndTime();
    }
    if (TProjectIDCalc* pid = GetProjectIDCalc()) {
        c.StepMinutes = pid->GetData()->CalcPeriodLengthMinutes();
        c.OptiYearNdx = pid->GetData()->OptiYearNdx();
    }
    return c;
}

// --- collation -----------------------------------------------------------------------------

namespace {

bool EcoCollateIsGroup(TPaymentType t) { return t == ptPaymentGroup || t == ptEnvironmentGroup; }
bool EcoCollateIsItem(TPaymentType t) { return t == ptPayment || t == ptEnvironment; }

void EcoCollateAddAt(TDoubleAr& a, int32_t n, double v) { a.SetItem(n, a.GetItem(n) + v); }

// The times of TEcoCollateCalendar::StepTime from one start: the start's milliseconds
// are taken once, each step's time is then the same conversion of the same integer.
struct TEcoStepGrid {
    TEcoStepGrid(TDateTime t0, int32_t StepMinutes)
        : Ms0(DateTimeToMilliseconds(t0)), StepMs(int64_t(StepMinutes) * 60000)
    {
    }
    TDateTime At(int64_t k) const { return MillisecondsToDateTime(Ms0 + k * StepMs); }
    // How many steps lie before End (at least 0), for reserving a series' room.
    int64_t CountBefore(TDateTime End) const
    {
        if (StepMs <= 0) return 0;
        const int64_t span = DateTimeToMilliseconds(End) - Ms0;
        return span <= 0 ? 0 : (span + StepMs - 1) / StepMs;
    }
    int64_t Ms0;
    int64_t StepMs;
};

// Finds the node holding the item with that unique id below node, depth first.
void EcoCollateFindNodes(const TEcoPaymentTreeNode& top, uint32_t uid, std::vector<const TEcoPaymentTreeNode*>& out)
{
    top.VisitDescendants([&](const TEcoPaymentTreeNode& n) {
        if (n.Data() && n.Data()->UniqueID() == uid) out.push_back(&n);
    });
}

// An empty series given the zero year's points (the copy takes them in their order),
// its room faulted in at once.
void AddZeroYear(TTimeValue& Ts, const TTimeValue& Zero)
{
    Ts.ReserveFaultedIn(Zero.Count());
    Ts.AddTimeValue(Zero, nullptr);
}

}  // namespace

TeEngEconomyCollation::TeEngEconomyCollation(TEconomyDataCalc& Eco, const TEcoCollateCalendar& Cal)
    : FEco(Eco), FCal(Cal)
{
}

bool TeEngEconomyCollation::IsPostCalcFormula(const QString& Text)
{
    const QString t = Text.toLower();
    return (t.contains(QLatin1String("annual")) &&
            (t.contains(QLatin1String("exportpeak(")) || t.contains(QLatin1String("importpeak(")))) ||
           t.contains(QLatin1String("qi("));
}

void TeEngEconomyCollation::FillZeroYear(TTimeValue& ts, int32_t y) const
{
    const TDateTime start = FCal.YearStart(y);
    const TDateTime end = std::min(FCal.CalcEnd, IncMonth(start, 12));
    const TEcoStepGrid grid(start, FCal.StepMinutes);
    ts.ReserveFaultedIn(int32_t(std::min<int64_t>(int64_t(ts.Count()) + grid.CountBefore(end) + 1, INT32_MAX)));
    for (int64_t k = 0;; ++k) {
        const TDateTime t = grid.At(k);
        if (!(t < end)) break;
        ts.InsertTimeValue(t, 0);
    }
}

const TTimeValue& TeEngEconomyCollation::ZeroYear(int32_t y)
{
    // Years before the start are not kept (no caller asks for them).
    if (y < 0) {
        FZeroBefore = std::make_unique<TTimeValue>();
        FillZeroYear(*FZeroBefore, y);
        return *FZeroBefore;
    }
    if (size_t(y) >= FZeroYears.size()) FZeroYears.resize(size_t(y) + 1);
    std::unique_ptr<TTimeValue>& z = FZeroYears[size_t(y)];
    if (!z) {
        z = std::make_unique<TTimeValue>();
        FillZeroYear(*z, y);
    }
    return *z;
}

TTimeValue& TeEngEconomyCollation::YearSeries(TEconomyData& d, int32_t y, bool ZeroFill)
{
    if (TTimeValue* ts = d.GetAIncomeTS(y)) return *ts;
    auto ts = std::make_unique<TTimeValue>();
    if (ZeroFill) AddZeroYear(*ts, ZeroYear(y));
    TTimeValue& r = *ts;
    d.SetAIncomeTS(y, std::move(ts));
    return r;
}

void TeEngEconomyCollation::ResetPaymentRootSeries()
{
    FlushTotalPayment();
    TEconomyData* total = nullptr;
    if (TecoExtCondBaseData* base = FEco.GetEconomyBase()) total = &base->TotalPaymentData();
    const int32_t years = FCal.YearsInCalculation();
    for (TKVBaseData* r : {FEco.OperationRoot(), FEco.RevenuesRoot(), FEco.EnvironmentRoot()}) {
        auto* root = dynamic_cast<TEconomyData*>(r);
        if (!root) continue;
        for (TDoubleAr* a : {&root->MIncome(), &root->MIncomeVol(), &root->MCash(), &root->MCashVol(),
                             &root->MAccount(), &root->MEnviron(), &root->MEnvironVol()})
            a->Fill(0);
        const bool withTotal = r == FEco.OperationRoot() && total;
        for (int32_t y = 0; y < years; ++y) {
            const TTimeValue& zero = ZeroYear(y);
            for (TEconomyData* d : {root, withTotal ? total : nullptr}) {
                if (!d) continue;
                TTimeValue& ts = YearSeries(*d, y, false);
                ts.Clear();
                AddZeroYear(ts, zero);
            }
        }
    }
}

void TeEngEconomyCollation::ResetPaymentResults(TKVBaseData* G, int32_t m)
{
    if (!(m == 0 || (FCal.OptiInProgress && m == FCal.OptiYearNdx * 12))) return;
    const int32_t n = FEco.GetOperReveCount(G);
    for (int32_t i = 0; i < n; ++i) {
        TEconomyData* c = FEco.GetOperReve(G, i);
        if (!c || dynamic_cast<TEnvirMethodsData*>(static_cast<TKVBaseData*>(c))) continue;
        const int32_t count = c->MIncome().Count();
        for (TDoubleAr* a : {&c->MIncome(), &c->MIncomeVol(), &c->MCash(), &c->MCashVol(), &c->MAccount(),
                             &c->MEnviron(), &c->MEnvironVol()}) {
            const int32_t upto = std::min(count, a->Count());
            for (int32_t k = 0; k < upto; ++k) a->SetItem(k, 0);
        }
        c->PostCalcOnly = IsPostCalcFormula(c->PaymentSelectFormular());
        if (EcoCollateIsGroup(c->PaymentType())) {
            ResetPaymentResults(c, m);
        } else if (EcoCollateIsItem(c->PaymentType())) {
            for (int32_t y = 0; y < FCal.YearsInCalculation(); ++y)
                if (!c->GetAIncomeTS(y)) {
                    auto ts = std::make_unique<TTimeValue>();
                    ts->InsertTimeValue(FCal.YearStart(y), 0);
                    c->SetAIncomeTS(y, std::move(ts));
                }
        }
    }
}

void TeEngEconomyCollation::CollateEconomyStatic(const TExprArray& Price, const TExprArray& Amount,
                                                 TKVBaseData* Group, int32_t m, int32_t StepMinutes, TDateTime t0,
                                                 TDateTime t1, bool Post)
{
    if (!Group) return;
    if (!Post) ResetPaymentResults(Group, m);
    const int32_t n = FEco.GetOperReveCount(Group);
    for (int32_t i = 0; i < n; ++i) {
        TEconomyData* c = FEco.GetOperReve(Group, i);
        // Null: the environment-methods folder (no payment item).
        if (!c || dynamic_cast<TEnvirMethodsData*>(static_cast<TKVBaseData*>(c))) continue;
        if (EcoCollateIsGroup(c->PaymentType())) {
            CollateEconomyStatic(Price, Amount, c, m, StepMinutes, t0, t1, Post);
        } else if (EcoCollateIsItem(c->PaymentType())) {
            if (!Post && c->PostCalcOnly) {
                // Its groups still get their year series in the monthly pass.
                FlushTotalPayment();
                UpdateGroupSumTS(m, t0, 0, *c);
                continue;
            }
            if (Post && !c->PostCalcOnly) continue;
            EvaluateItem(Price, Amount, *c, m, StepMinutes, t0, t1, Post);
        }
    }
}

void TeEngEconomyCollation::ReadKnownPrices(const TExprArray& Prices, int32_t m, int32_t StepMinutes, TDateTime t0,
                                            TDateTime t1, std::vector<TEcoKnownPrices>& Out)
{
    const TEcoStepGrid grid(t0, StepMinutes);
    for (TKXArtExpression* price : Prices) {
        const auto* item = price ? dynamic_cast<const TEconomyData*>(price->DataObj()) : nullptr;
        // What the run's first turn sets PostCalcOnly to, worked out here: the reads of
        // other months run beside that turn.
        if (!item || !item->PriceAsTS() || price->CurrentText().isEmpty() ||
            IsPostCalcFormula(item->PaymentSelectFormular()))
            continue;
        const TEcoCalcType type = price->ecoCalcType();
        const int32_t month = price->Mndx(), year = price->Yndx();
        const TDateTime at = price->EvalTime();
        // One entry per object, its months one after the other.
        auto found = std::find_if(Out.begin(), Out.end(), [price](const TEcoKnownPrices& p) { return p.Price == price; });
        TEcoKnownPrices& known = found != Out.end() ? *found : Out.emplace_back();
        known.Price = price;
        const size_t before = known.Steps.size();
        try {
            // As the monthly pass sets it: the kind and the month for the whole month, the
            // year from the month, the time at each step.
            price->SetecoCalcType(ectEconomy);
            price->SetMndx(m);
            price->SetYndx(m / 12);
            const double el = price->NPOSpotPrice();
            for (int64_t k = 0;; ++k) {
                const TDateTime T = grid.At(k);
                if (!(t1 > T)) break;
                price->SetEvalTime(T);
                const double v = price->ComputeN(T);
                known.Steps.push_back({price, T, m, int32_t(ectEconomy), el, v});
            }
        } catch (...) {
            known.Steps.resize(before);  // this month is evaluated in the pass, as before
        }
        price->SetecoCalcType(type);
        price->SetMndx(month);
        price->SetYndx(year);
        price->SetEvalTime(at);
    }
}

void TeEngEconomyCollation::EvaluateItem(const TExprArray& Price, const TExprArray& Amount, TEconomyData& c,
                                         int32_t m, int32_t StepMinutes, TDateTime t0, TDateTime t1, bool Post)
{
    // Before this item books anything: the post pass writes its months at once, and a
    // pending total of another month or window is written from the state it was left in.
    if (Post || !(FPendingTotal.n == m && FPendingTotal.t0 == t0 && FPendingTotal.t1 == t1)) FlushTotalPayment();
    const size_t ndx = size_t(c.PaymentNdx);
    if (c.PaymentNdx < 0 || ndx >= Price.size() || ndx >= Amount.size() || !Price[ndx] || !Amount[ndx]) {
        FlushTotalPayment();
        throw ERangeError();
    }
    TKXArtExpression& price = *Price[ndx];
    TKXArtExpression& amount = *Amount[ndx];
    if (!c.PriceAsTSString().isEmpty() && price.CurrentText().isEmpty())
        price.ComputeStrN(t0, c.PriceAsTSString());  // compiles the price series once
    // The price series' values taken with the window's reads, walked with the steps.
    std::vector<TNPCPriceSlot>* known = nullptr;
    size_t knownAt = 0;
    if (FKnownPrices && !Post)
        for (TEcoKnownPrices& p : *FKnownPrices)
            if (p.Price == &price) {
                known = &p.Steps;
                break;
            }

    double S = 0, V = 0;
    int64_t k = 0;
    TDateTime T = t0;
    int32_t Cm = FCal.MonthNdx(t0);
    price.SetNoEvaluation(false);
    amount.SetNoEvaluation(false);
    const double perStep = double(StepMinutes) / 60.0;
    const TEcoStepGrid grid(t0, StepMinutes);
    // The item's own year series and its groups', found at the first step of a year.
    TTimeValue* own = nullptr;
    int32_t ownYear = -1;
    TGroupSeries groups;
    TEcoAmountFlow flow;
    TEconomyData::TAmountMonth month;
    try {
        while (t1 > T) {
            if (Post) m = FCal.MonthNdx(T);
            price.SetMndx(m);
            price.SetEvalTime(T);
            amount.SetEvalTime(T);
            double Total = 0, Units = 0;
            TNPCPriceSlot* slot = nullptr;
            if (known) {
                while (knownAt < known->size() && (*known)[knownAt].Dt < T) ++knownAt;
                if (knownAt < known->size() && (*known)[knownAt].Dt == T) slot = &(*known)[knownAt];
            }
            // A step of the month its last CalcAmount set up: what only the step changes.
            if (!c.CalcBoundAmount(price, amount, flow, slot, month, Total, Units)) {
                c.CalcAmount(price, amount, Total, Units, k == 0, &flow, slot);
                month = c.AmountMonth(price);
            }
            Total *= perStep;
            Units *= perStep;
            S += Total;
            V += Units;
            if (const int32_t y = std::max(m, 0) / 12; !own || y != ownYear) {
                own = &YearSeries(c, y, false);
                ownYear = y;
                if (!Post) {
                    // The room of the rest of the year at once (also where the series is
                    // made here; the month, and so the year, is the loop's): not grown,
                    // copied and faulted in step by step.
                    const TDateTime yearEnd = std::min(FCal.CalcEnd, IncMonth(FCal.YearStart(y), 12));
                    const int64_t room = int64_t(own->Count()) + grid.CountBefore(yearEnd) + 1;
                    own->ReserveFaultedIn(int32_t(std::min<int64_t>(room, INT32_MAX)));
                }
            }
            own->InsertTimeValue(T, Total);
            UpdateGroupSumTS(m, T, Total, c, groups);
            ++k;
            T = grid.At(k);
            if (Post) {
                const int32_t M = FCal.MonthNdx(T);
                if (Cm < M) {
                    StoreMonthResults(c, Cm, S, V);
                    S = V = 0;
                    UpdateTotalPayment(Cm, t0, t1);
                    Cm = M;
                }
            }
        }
    } catch (...) {
        // A failing item leaves the total payment with what is booked so far.
        FlushTotalPayment();
        throw;
    }
    if (!Post) {
        StoreMonthResults(c, m, S, V);
        BookTotalPayment(m, t0, t1);
    }
}

void TeEngEconomyCollation::BookTotalPayment(int32_t n, TDateTime t0, TDateTime t1)
{
    if (!FDeferTotal) {
        UpdateTotalPayment(n, t0, t1);
        return;
    }
    // A pending write of the same month and window covers the same steps and reads the
    // same figures: only the last one's state counts (another's was written before the
    // item booked anything).
    if (FPendingTotal.Set && (FPendingTotal.n != n || FPendingTotal.t0 != t0 || FPendingTotal.t1 != t1))
        FlushTotalPayment();
    FPendingTotal = TPendingTotal{true, n, t0, t1};
}

void TeEngEconomyCollation::FlushTotalPayment()
{
    if (!FPendingTotal.Set) return;
    const TPendingTotal p = FPendingTotal;
    FPendingTotal = TPendingTotal{};
    UpdateTotalPayment(p.n, p.t0, p.t1);
}

void TeEngEconomyCollation::StoreMonthResults(TEconomyData& c, int32_t n, double S, double V)
{
    if (n < 0) return;
    double v[3] = {0, 0, 0};
    if (c.PaymentType() == ptPayment) {
        c.MIncome().SetItem(n, S);
        c.MIncomeVol().SetItem(n, V);
        const int32_t d = c.PaymentDelayed();
        if (d <= 0) {
            c.MCash().SetItem(n, S);
            c.MCashVol().SetItem(n, V);
            c.MAccount().SetItem(n, 0);
        } else {
            double o = 0, q = 0;
            if (c.MissingPayment() > 0) {
                if (d == 999)
                    q = c.MissingPayment() / 12;
                else if (n < d)
                    o = c.MissingPayment() / d;
            }
            EcoCollateAddAt(c.MCash(), n, o);
            // A payment falling into the last month of the calculation is booked there;
            // one falling beyond the calculation is not (nor, thus, "not paid" ones).
            const int32_t N = std::max(FCal.MonthsInCalculation(), 1);
            const int64_t t = int64_t(n) + d;
            if (t >= 0 && t < N) {
                c.MCash().SetItem(int32_t(t), c.MIncome().GetItem(n));
                c.MCashVol().SetItem(int32_t(t), c.MIncomeVol().GetItem(n));
            }
            if (n / 12 != int32_t(t / 12)) {
                // Before the first month the opening share stands in for the income
                // paid in month n.
                const double income = n - d >= 0 ? c.MIncome().GetItem(n - d) : o;
                c.MAccount().SetItem(n, income + q);
            }
        }
        v[0] = c.MIncome().GetItem(n);
        v[1] = c.MCash().GetItem(n);
        v[2] = c.MAccount().GetItem(n);
    } else if (c.PaymentType() == ptEnvironment) {
        c.MEnviron().SetItem(n, S);
        c.MEnvironVol().SetItem(n, V);
        v[0] = S;
    } else {
        return;
    }
    UpdateGroupSumsNew(n, v, c);
}

const std::vector<TEconomyData*>& TeEngEconomyCollation::AncestorsOf(const TEconomyData& c, bool& InEnvirTree)
{
    if (FAncestorsOf != &c) {
        FAncestors.clear();
        FEnvAncestors.clear();
        auto collect = [&](const TEcoPaymentTreeNode& tree, std::vector<TEconomyData*>& out) {
            std::vector<const TEcoPaymentTreeNode*> nodes;
            EcoCollateFindNodes(tree, c.UniqueID(), nodes);
            for (const TEcoPaymentTreeNode* n : nodes)
                for (const TEcoPaymentTreeNode* p = n->Parent(); p && p->Parent(); p = p->Parent())
                    if (auto* g = dynamic_cast<TEconomyData*>(p->Data())) out.push_back(g);
        };
        collect(FEco.RevTree(), FAncestors);
        collect(FEco.OperTree(), FAncestors);
        collect(FEco.EnvirTree(), FEnvAncestors);
        FAncestorsOf = &c;
    }
    InEnvirTree = !FEnvAncestors.empty();
    return FAncestors;
}

void TeEngEconomyCollation::UpdateGroupSumsNew(int32_t n, const double v[3], const TEconomyData& c)
{
    bool env = false;
    for (TEconomyData* g : AncestorsOf(c, env)) {
        EcoCollateAddAt(g->MIncome(), n, v[0]);
        EcoCollateAddAt(g->MCash(), n, v[1]);
        EcoCollateAddAt(g->MAccount(), n, v[2]);
    }
    for (TEconomyData* g : FEnvAncestors) EcoCollateAddAt(g->MEnviron(), n, v[0]);
}

void TeEngEconomyCollation::UpdateGroupSumTS(int32_t n, TDateTime T, double x, const TEconomyData& c)
{
    const int32_t y = std::max(n, 0) / 12;
    bool env = false;
    const std::vector<TEconomyData*>& eco = AncestorsOf(c, env);
    // The step's sum goes to the point in force at T (T itself on an empty series).
    auto add = [&](TEconomyData* g) { YearSeries(*g, y, true).AddToPointInForce(T, x); };
    for (TEconomyData* g : eco) add(g);
    for (TEconomyData* g : FEnvAncestors) add(g);
}

void TeEngEconomyCollation::UpdateGroupSumTS(int32_t n, TDateTime T, double x, const TEconomyData& c,
                                             TGroupSeries& G)
{
    const int32_t y = std::max(n, 0) / 12;
    if (G.Year != y) {
        // Made or found in the order the adds below take them; making one series copies
        // the zero grid and reads no other group's.
        G.Series.clear();
        bool env = false;
        for (TEconomyData* g : AncestorsOf(c, env)) G.Series.push_back(&YearSeries(*g, y, true));
        for (TEconomyData* g : FEnvAncestors) G.Series.push_back(&YearSeries(*g, y, true));
        G.Cursors.assign(G.Series.size(), -2);
        G.Year = y;
    }
    for (size_t i = 0; i < G.Series.size(); ++i) G.Series[i]->AddToPointInForceAt(T, x, G.Cursors[i]);
}

void TeEngEconomyCollation::UpdateTotalPayment(int32_t n, TDateTime t0, TDateTime t1)
{
    if (n < 0) return;
    TecoExtCondBaseData* base = FEco.GetEconomyBase();
    auto* rev = dynamic_cast<TEconomyData*>(FEco.RevenuesRoot());
    auto* oper = dynamic_cast<TEconomyData*>(FEco.OperationRoot());
    if (!base) return;
    TEconomyData& total = base->TotalPaymentData();
    const double r = rev ? rev->MIncome().GetItem(n) : 0.0;
    const double o = oper ? oper->MIncome().GetItem(n) : 0.0;
    total.MIncome().SetItem(n, r - o);
    const int32_t y = n / 12;
    const TTimeValue* rts = rev ? rev->GetAIncomeTS(y) : nullptr;
    const TTimeValue* ots = oper ? oper->GetAIncomeTS(y) : nullptr;
    TTimeValue& tts = YearSeries(total, y, false);
    // Only the steps of month n change with its collation.
    const TDateTime first = StartOfTheMonth(FCal.CalcStart);
    const TDateTime from = std::max({t0, FCal.CalcStart, IncMonth(first, n)});
    const TDateTime to = std::min(t1, IncMonth(first, n + 1));
    const TEcoStepGrid grid(t0, FCal.StepMinutes);
    // The steps rise: each one's place is the last one's or the next, and so is the
    // roots' point in force.
    int32_t cursor = -1;
    TTimeValue::TValueWalk rAt, oAt;
    for (int64_t k = 0;; ++k) {
        const TDateTime t = grid.At(k);
        if (!(t < to)) break;
        if (t < from) continue;
        const double r = rts ? rAt.Value(*rts, t) : 0.0;
        const double o = ots ? oAt.Value(*ots, t) : 0.0;
        tts.InsertTimeValueAt(t, r - o, cursor);
    }
}

// --- environment methods -----------------------------------------------------------------------

namespace {

std::vector<TEnvirMethodsData*> EcoCollateMethods(TEconomyDataCalc& Eco)
{
    std::vector<TEnvirMethodsData*> out;
    const int32_t n = Eco.GetEnvirMethodsCount();
    for (int32_t i = 0; i < n; ++i)
        if (TEnvirMethodsData* m = Eco.GetEnvirMethodsDataFromNdx(i)) out.push_back(m);
    return out;
}

std::vector<std::unique_ptr<TKXArtExpression>> EcoCollateMethodExpressions(TEconomyDataCalc& Eco,
                                                                           const std::vector<TEnvirMethodsData*>& ms,
                                                                           TEcoCalcType Type)
{
    std::vector<std::unique_ptr<TKXArtExpression>> ex;
    for (TEnvirMethodsData* m : ms) {
        auto e = std::make_unique<TKXArtExpression>();
        Eco.CreateVariableListPayment(*e);
        Eco.SetUPEnvironmentMethodfunctions(*e, m);
        e->SetecoCalcType(Type);
        e->SetDataObj(m);
        ex.push_back(std::move(e));
    }
    return ex;
}

}  // namespace

void TeEngEconomyCollation::CalculateEnvirMethodsMonthly(TEconomyDataCalc& Eco, const TEcoCollateCalendar& Cal)
{
    const std::vector<TEnvirMethodsData*> ms = EcoCollateMethods(Eco);
    if (ms.empty()) return;
    for (TEnvirMethodsData* m : ms) m->MKeyValue().Fill(0);
    auto ex = EcoCollateMethodExpressions(Eco, ms, ectEnvirMethodsMonthly);
    const int32_t months = Cal.MonthsInCalculation();
    for (size_t i = 0; i < ms.size(); ++i) {
        TKXArtExpression& e = *ex[i];
        e.SetEvalTime(Cal.CalcStart);
        e.ComputeStrN(Cal.CalcStart, ms[i]->envMethodFormula());
        e.SetAsTS(false);
        for (int32_t j = 0; j < months; ++j) {
            const TDateTime t = IncMonth(Cal.CalcStart, j);
            e.SetMndx(j);
            e.SetEvalTime(t);
            ms[i]->MKeyValue().SetItem(j, e.ComputeN(t));
        }
    }
}

void TeEngEconomyCollation::CalculateEnvirMethodsAnnual(TEconomyDataCalc& Eco, const TEcoCollateCalendar& Cal)
{
    const std::vector<TEnvirMethodsData*> ms = EcoCollateMethods(Eco);
    for (TEnvirMethodsData* m : ms) m->AKeyValue().Fill(0);
    auto ex = EcoCollateMethodExpressions(Eco, ms, ectEnvirMethodsAnnual);
    for (size_t i = 0; i < ms.size(); ++i) {
        TKXArtExpression& e = *ex[i];
        e.ComputeStrN(Cal.CalcStart, ms[i]->envMethodFormula());
        const int32_t years = ms[i]->AKeyValue().Count();
        for (int32_t j = 0; j < years; ++j) {
            const TDateTime t = IncMonth(Cal.CalcStart, 12 * j);
            e.SetYndx(j);
            e.SetEvalTime(t);
            ms[i]->AKeyValue().SetItem(j, e.ComputeN(t));
        }
    }
}

}  // namespace kx
