/*
 * Reads the payments, investments, financing and taxes of one project alternative from its data
 * tree, builds their time series and adds them up to a monthly cash flow. UpdateInternalData comes
 * first: it finds the group roots and fills the item lists together with series that share their
 * index. The value functions then go from an id to an index and from there to a series.
 * CalcKeyValueArrays walks the months, asks the payments and series for their amounts and carries
 * the cash balance from one month to the next; the tax series have to exist by then.
 */
#include "economy/EcoDataCalc.h"

#include "document/RootDataCast.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ProjectIDDataCalc.h"
#include "economy/EcoExtCondBaseData.h"
#include "economy/EcoFunctionSupport.h"
#include "economy/EcoInvestData.h"
#include "economy/EcoStepLookups.h"
#include "economy/EconomyFinancingData.h"
#include "economy/EnvironmentMethods.h"
#include "timeseries/ExtCondCalc.h"

#include <QtCore/QCoreApplication>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kx {

TEconomyDataCalc* GetEconomyDataCalc() { return CachedRootDataAs<TEconomyDataCalc>(ridEconomyDataCalc); }

// Saves the register lookup while a step scope is open. In epoch 7 the first call on a thread
// looks the object up and later calls return it at once; epoch 8 looks it up again. A null result
// is kept for the epoch too.
TEconomyDataCalc* GetEconomyDataCalcInScope()
{
    const uint64_t epoch = TEcoStepLookupScope::Epoch();
    if (!epoch) return GetEconomyDataCalc();
    // Kept per thread, so no lock is needed. The start value 0 can't be taken for a real epoch,
    // because epoch 0 has already returned above.
    thread_local uint64_t known = 0;
    thread_local TEconomyDataCalc* calc = nullptr;
    if (known != epoch) {
        calc = GetEconomyDataCalc();
        known = epoch;
    }
    return calc;
}

// The node is held by its own pointer, so the reference returned stays valid when FChildren grows
// and moves its elements.
TEcoPaymentTreeNode& TEcoPaymentTreeNode::Add(TKVBaseData* Data)
{
    FChildren.push_back(std::make_unique<TEcoPaymentTreeNode>(Data, this));
    return *FChildren.back();
}

TEconomyDataCalc::TEconomyDataCalc() : TRootBaseData(ridEconomyDataCalc) {}

TEconomyDataCalc::~TEconomyDataCalc() = default;

// Finds the alternative whose register holds this very object and remembers it, so the list is
// searched only until the first success. Each read of the tree in this class goes through here.
TKVMain* TEconomyDataCalc::Owner() const
{
    // Pairs with the release store below, so another thread that sees the pointer also sees what
    // was written before it. Threads searching at the same time need no lock to store their
    // result.
    if (TKVMain* m = FOwner.load(std::memory_order_acquire)) return m;
    const TKVMainList& list = KVMainList();
    for (int32_t i = 0; i < list.Count(); ++i) {
        TKVMain* m = list.Items(i);
        if (m->RootDataRegister().GetFromId(ridEconomyDataCalc) == this) {
            FOwner.store(m, std::memory_order_release);
            return m;
        }
    }
    // Not in a register yet, so the current alternative stands in. This answer is not stored,
    // because a later call may find the real owner.
    return CurrentKVMain();
}

// Returns a copy of the direct children, without null entries. A null item, no owner or an item
// outside the tree gives an empty list, so callers can loop over a root that was never found
// without testing it.
std::vector<TKVBaseData*> TEconomyDataCalc::ChildrenOf(const TKVBaseData* Item) const
{
    std::vector<TKVBaseData*> r;
    TKVMain* main = Owner();
    TKVSubData* node = main && Item ? main->GetSubData(Item) : nullptr;
    if (!node) return r;
    const int32_t n = node->SubData().Count();
    r.reserve(size_t(n));
    for (int32_t i = 0; i < n; ++i)
        if (TKVBaseData* c = node->SubData().Items(i).BaseData()) r.push_back(c);
    return r;
}

TExtCondCalc* TEconomyDataCalc::ExtCond() const
{
    TKVMain* main = Owner();
    return main ? dynamic_cast<TExtCondCalc*>(main->RootDataRegister().GetFromId(ridExtCondCalc)) : nullptr;
}

TEcoSources TEconomyDataCalc::Sources() const
{
    // A service that is not registered leaves its source at the default, so users test a source
    // before they read it, as the ectSolver case does with the units and storages.
    TEcoSources s;
    TKVMain* main = Owner();
    if (!main) return s;
    const TEconomyServices& svc = EconomyServices();
    if (svc.FuelSource) s.Fuels = svc.FuelSource(*main);
    if (svc.DemandSource) s.Demands = svc.DemandSource(*main);
    if (svc.SiteSource) s.Sites = svc.SiteSource(*main);
    if (svc.TransmissionSource) s.Transmissions = svc.TransmissionSource(*main);
    if (svc.UnitSource) s.Units = svc.UnitSource(*main);
    if (svc.StorageSource) s.Storages = svc.StorageSource(*main);
    if (svc.MarketSource) s.Markets = svc.MarketSource(*main);
    return s;
}

// Asks for the units alone, which spares the cost functions from fetching the other sources for
// each event.
const IEcoUnitSource* TEconomyDataCalc::UnitSource() const
{
    TKVMain* main = Owner();
    const TEconomyServices& svc = EconomyServices();
    return main && svc.UnitSource ? svc.UnitSource(*main) : nullptr;
}

// --- life cycle -----------------------------------------------------------------------------------------------

void TEconomyDataCalc::Clear()
{
    // Series and item lists are emptied together because index k must mean the same item in both.
    for (auto& s : FFinanceValues) s.clear();
    for (auto& s : FInvestValues) s.clear();
    FFinancingData.clear();
    FInvestmentData.clear();
    FTaxData.clear();
    // Outside a calculation (and not while the project closes) the numbering follows
    // the tree.
    TProjectIDCalc* pid = GetProjectIDCalc();
    const TProjectID* id = pid ? pid->GetData() : nullptr;
    const auto& closing = KVMainHooks().ProjectClosing;
    // Renumbering needs a project that is neither calculating nor closing. The closing hook may be
    // unset, which counts as not closing.
    if (id && !id->CalculationInProgress && !(closing && closing())) ClearAndUpdateCalcCache();
}

namespace {
// What the annual rows read of a financing item; an item of another class in the
// financing group (a group of the user's) has no facts.
bool EcoFinancingFactsOf(const TKVBaseData* Item, TFinancingFacts& Facts)
{
    const auto* f = dynamic_cast<const TFinancingData*>(Item);
    if (!f) return false;
    Facts.LoanType = int32_t(f->LoanType());
    Facts.IndexingBooked = f->IndexingBooked();
    Facts.LoanPeriodYears = f->LoanPeriodYears();
    Facts.LoanPeriodMonths = f->LoanPeriodMonths();
    return true;
}

// Runs one item's schedule; an exception empties what it filled and is reported on the
// item, so the items after it still get their series.
template <class F>
void RunScheduleOf(TKVBaseData& Item, const std::vector<TTimeValue*>& Series, const F& Schedule)
{
    // Handles exceptions derived from std::exception; another type still leaves
    // UpdateInternalData. Null series are allowed in the list.
    try {
        Schedule();
    } catch (const std::exception& e) {
        for (TTimeValue* s : Series)
            if (s) s->Clear();
        Item.ErrorlistAdd(Item.GetDataName(),
                          QCoreApplication::translate("EcoDataCalc", "The economy values could not be calculated"),
                          QString::fromUtf8(e.what()));
    }
}
}  // namespace

// Rebuilds what the other methods read, in a fixed order: environment groups, economy roots, empty
// lists, then financing, investments and taxes. The early returns leave the lists of the previous
// update as they are.
void TEconomyDataCalc::UpdateInternalData(TDateTime CalcBegin, TDateTime CalcEnd)
{
    // An empty period has nothing to update. Two zeros are not treated as empty and run the full
    // update.
    if (CalcBegin != 0 && CalcBegin == CalcEnd) return;
    ecofn::InvalidatePeakCaches();
    TKVMain* main = Owner();
    FEnvironmentroot = main ? main->GetDataLevel0(750) : nullptr;
    FEnvironmentMethodRoot = nullptr;
    for (TKVBaseData* c : ChildrenOf(FEnvironmentroot)) {
        // The methods group is only remembered, for InitializeResultArrays; it does not take part
        // in handing down the emission units.
        if (dynamic_cast<TEnvirMethodsBaseData*>(c)) {
            FEnvironmentMethodRoot = c;
            continue;
        }
        // The environment groups hand their emission units down to their items.
        auto* group = dynamic_cast<TEconomyData*>(c);
        if (!group) continue;
        for (TKVBaseData* i : ChildrenOf(c))
            if (auto* item = dynamic_cast<TEconomyData*>(i)) {
                item->SetUserdefinedEmissionUnit(group->UserdefinedEmissionUnit());
                item->SetDefEmisUnitInput(group->DefEmisUnitInput());
                item->SetDefEmisUnitOutput(group->DefEmisUnitOutput());
            }
    }
    FEconomyRoot = main ? main->GetDataLevel0(800) : nullptr;
    if (!main || !FEconomyRoot) return;
    // The groups below are taken by position: revenues, operation, investment, financing, tax. A
    // tree whose first child is a settings item lacks this layout and is left before positions are
    // read as groups.
    if (dynamic_cast<TecoExtCondBaseData*>(main->GetData(FEconomyRoot, 0))) return;
    FRevenuesRoot = main->GetData(FEconomyRoot, 0);
    FOperationRoot = main->GetData(FEconomyRoot, 1);
    FInvestmentRoot = main->GetData(FEconomyRoot, 2);
    FFinanceRoot = main->GetData(FEconomyRoot, 3);
    FTaxRoot = main->GetData(FEconomyRoot, 4);
    // Must come before the loops below, which only append; without it each update would list the
    // items once more.
    Clear();

    for (TKVBaseData* f : ChildrenOf(FFinanceRoot)) {
        TEcoFinancingEntry e;
        e.Item = f;
        e.UID = f->UniqueID();
        TFinancingFacts facts;
        if (EcoFinancingFactsOf(f, facts)) {
            // A stored type outside the enum, such as -1, is read as a nominal loan, so later
            // comparisons and the name lookup never see an undefined value.
            e.LoanType = facts.LoanType >= 0 && facts.LoanType <= int32_t(ltExtraordinaryIncome) ? TLoanType(facts.LoanType)
                                                                                                  : ltNominalLoan;
            e.IndexingBooked = facts.IndexingBooked;
        }
        FFinancingData.push_back(e);
        // Each child gets its series, even one of another class or with errors. Otherwise the
        // series would shift against FFinancingData and be read for the wrong item.
        for (auto& s : FFinanceValues) s.push_back(std::make_unique<TTimeValue>());
    }
    // A second pass, when each entry already has its series at index k. An item that is not in
    // order keeps empty series but also keeps its place.
    for (size_t k = 0; k < FFinancingData.size(); ++k) {
        TKVBaseData& f = *FFinancingData[k].Item;
        if (f.GetStatus() != stOk) continue;
        auto S = [this, k](TFinanceSeries s) { return FFinanceValues[s][k].get(); };
        // A grant is worked out like an investment: its amount goes to the disbursement series and
        // its depreciation to the grant series. The fourth series that CalcInvestmentValue asks
        // for goes to scratch and is dropped.
        if (FFinancingData[k].LoanType == ltGrant) {
            TTimeValue scratch;
            const TInvestmentSeriesRefs refs{S(fsDepreciationGrant), S(fsDisbursement), S(fsLeftForDepreciationGrant),
                                             &scratch};
            RunScheduleOf(f, {refs.Depreciation, refs.Investment, refs.LeftForDepreciation},
                          [&] { CalcInvestmentValue(f, false, refs); });
        } else if (auto* loan = dynamic_cast<TFinancingData*>(&f)) {
            // The order of the series must match the fields of TFinancingSeriesRefs; all have the
            // same type, so a swap would compile and fill the wrong series.
            const TFinancingSeriesRefs refs{S(fsDisbursement), S(fsDisburseFee),  S(fsFinancing),
                                            S(fsRemainDebt),   S(fsInterest),     S(fsFinanceIndexing),
                                            S(fsIndexSaldo),   S(fsIndexDepr)};
            RunScheduleOf(f,
                          {refs.Disbursement, refs.DisburseFee, refs.Financing, refs.RemainDebt, refs.Interest,
                           refs.FinanceIndexing, refs.IndexSaldo, refs.IndexDepr},
                          [&] {
                              loan->CalcFinancingValues(*refs.Disbursement, *refs.DisburseFee, *refs.Financing,
                                                        *refs.RemainDebt, *refs.Interest, *refs.FinanceIndexing,
                                                        *refs.IndexSaldo, *refs.IndexDepr, IndexValues());
                          });
        }
    }
    // Unlike financing, items of another class are left out here. List and series still grow
    // together, so index k fits both.
    for (TKVBaseData* i : ChildrenOf(FInvestmentRoot))
        if (auto* inv = dynamic_cast<TInvestmentData*>(i)) {
            FInvestmentData.push_back(inv);
            for (auto& s : FInvestValues) s.push_back(std::make_unique<TTimeValue>());
        }
    for (size_t k = 0; k < FInvestmentData.size(); ++k) {
        TInvestmentData& inv = *FInvestmentData[k];
        if (inv.GetStatus() != stOk) continue;
        const TInvestmentSeriesRefs refs{FInvestValues[isDepreciation][k].get(), FInvestValues[isInvestment][k].get(),
                                         FInvestValues[isLeftForDepreciation][k].get(),
                                         FInvestValues[isDepreciationIndexing][k].get()};
        RunScheduleOf(inv, {refs.Depreciation, refs.Investment, refs.LeftForDepreciation, refs.DepreciationIndexing},
                      [&] { CalcInvestmentValue(inv, true, refs); });
    }
    // Only the list is made here. The series that CalcKeyValueArrays reads come from
    // InitializeTaxTimeSeries, which takes its count from this list.
    for (TKVBaseData* t : ChildrenOf(FTaxRoot))
        if (auto* tax = dynamic_cast<TTaxationData*>(t)) FTaxData.push_back(tax);
}

// Counts the children of whatever group is passed, of any class; FirstIndexDate uses it for
// financing and investments too.
int32_t TEconomyDataCalc::GetOperReveCount(const TKVBaseData* PGroup) const
{
    TKVMain* main = Owner();
    return main && PGroup ? main->GetDataCount(PGroup) : 0;
}

// Can be null for an index below the count, because the child may be of another class, so callers
// have to test each result.
TEconomyData* TEconomyDataCalc::GetOperReve(const TKVBaseData* PGroup, int32_t Ndx) const
{
    TKVMain* main = Owner();
    return main && PGroup ? dynamic_cast<TEconomyData*>(main->GetData(PGroup, Ndx)) : nullptr;
}

// --- settings ------------------------------------------------------------------------------------

TecoExtCondBaseData* TEconomyDataCalc::GetEconomyBase() const { return dynamic_cast<TecoExtCondBaseData*>(FEconomyRoot); }

// Without settings on the economy root the getters answer neutrally: an empty currency here, a
// rate of 0 and an inflation id of 0 below.
QString TEconomyDataCalc::GetCurrency() const
{
    const TecoExtCondBaseData* b = GetEconomyBase();
    return b ? b->Currency() : QString();
}

double TEconomyDataCalc::CalcRate() const
{
    const TecoExtCondBaseData* b = GetEconomyBase();
    return b ? b->CalcRate() : 0;
}

uint32_t TEconomyDataCalc::GetInflationId() const
{
    const TecoExtCondBaseData* b = GetEconomyBase();
    return b ? b->IndexID() : 0;
}

// The first finance item under the economy root, but only with the investment or budget module
// selected. Otherwise it is null, and both interest rates and the opening balance read as 0.
TEcoFinanceBaseData* TEconomyDataCalc::FinanceBase() const
{
    TProjectIDCalc* pid = GetProjectIDCalc();
    if (!pid || !pid->GetData() || !(pid->InvestModuleSelected() || pid->BudgetModuleSelected())) return nullptr;
    for (TKVBaseData* c : ChildrenOf(FEconomyRoot))
        if (auto* f = dynamic_cast<TEcoFinanceBaseData*>(c)) return f;
    return nullptr;
}

// In percent a year; CalcKeyValueArrays turns it into a monthly rate.
double TEconomyDataCalc::CashAccountNegative() const
{
    const TEcoFinanceBaseData* f = FinanceBase();
    return f ? f->CashAccountNegative() : 0;
}

double TEconomyDataCalc::CashAccountpositive() const
{
    const TEcoFinanceBaseData* f = FinanceBase();
    return f ? f->CashAccountPositive() : 0;
}

double TEconomyDataCalc::OpeningCashAccount() const
{
    const TEcoFinanceBaseData* f = FinanceBase();
    return f ? f->OpeningCashAccount() : 0;
}

// Prepares the payment stores for a run of NMonth months. Items get the monthly initialisation,
// while the group roots and the overall total get that of their payment series. It uses the roots
// found by UpdateInternalData, and a root that is missing is passed over.
void TEconomyDataCalc::InitializeResultArrays(int32_t NMonth)
{
    ecofn::InvalidatePeakCaches();
    for (TKVBaseData* c : ChildrenOf(FEnvironmentMethodRoot))
        if (auto* m = dynamic_cast<TEnvirMethodsData*>(c)) m->MonthlyPaymentInit(NMonth);
    for (TKVBaseData* root : {FOperationRoot, FRevenuesRoot})
        for (TKVBaseData* c : ChildrenOf(root))
            if (auto* p = dynamic_cast<TEconomyData*>(c)) p->MonthlyPaymentInit(NMonth);
    // The methods group is left out because its children were initialised in the first loop.
    for (TKVBaseData* c : ChildrenOf(FEnvironmentroot))
        if (!dynamic_cast<TEnvirMethodsBaseData*>(c))
            if (auto* p = dynamic_cast<TEconomyData*>(c)) p->MonthlyPaymentInit(NMonth);
    for (TKVBaseData* root : {FOperationRoot, FRevenuesRoot})
        if (auto* p = dynamic_cast<TEconomyData*>(root)) p->PaymentTSInit();
    if (TecoExtCondBaseData* b = GetEconomyBase()) b->TotalPaymentData().PaymentTSInit();
    if (auto* p = dynamic_cast<TEconomyData*>(FEnvironmentroot)) p->PaymentTSInit();
}

// --- items ----------------------------------------------------------------------------------------

uint32_t TEconomyDataCalc::InvestmentNdxToUid(int32_t Ndx) const
{
    const TInvestmentData* i = GetInvest(Ndx);
    return i ? i->UniqueID() : 0;
}

// Gives -1 for an unknown id, which GetInvest answers with null and SeriesValue with 0, so results
// can be passed on untested.
int32_t TEconomyDataCalc::InvestmentUIDToNdx(uint32_t UID) const
{
    for (size_t k = 0; k < FInvestmentData.size(); ++k)
        if (FInvestmentData[k]->UniqueID() == UID) return int32_t(k);
    return -1;
}

TInvestmentData* TEconomyDataCalc::GetInvest(int32_t Ndx) const
{
    return Ndx >= 0 && size_t(Ndx) < FInvestmentData.size() ? FInvestmentData[size_t(Ndx)] : nullptr;
}

// With the ids 5, 7 and 5 this returns the third item for 5, whereas InvestmentUIDToNdx returns
// index 0. Item and index belong together only while ids are unique.
TInvestmentData* TEconomyDataCalc::GetInvestmentDataUID(uint32_t UID) const
{
    TInvestmentData* r = nullptr;
    for (TInvestmentData* i : FInvestmentData)
        if (i->UniqueID() == UID) r = i;  // a repeated id answers with the last item
    return r;
}

uint32_t TEconomyDataCalc::FinancingNdxToUid(int32_t Ndx) const
{
    const TEcoFinancingEntry* f = GetFinance(Ndx);
    return f ? f->UID : 0;
}

int32_t TEconomyDataCalc::FinancingUIDToNdx(uint32_t UID) const
{
    for (size_t k = 0; k < FFinancingData.size(); ++k)
        if (FFinancingData[k].UID == UID) return int32_t(k);
    return -1;
}

// Points into the list itself, so it must not be kept across an update, which empties and refills
// the list.
const TEcoFinancingEntry* TEconomyDataCalc::GetFinance(int32_t Ndx) const
{
    return Ndx >= 0 && size_t(Ndx) < FFinancingData.size() ? &FFinancingData[size_t(Ndx)] : nullptr;
}

TKVBaseData* TEconomyDataCalc::GetFinancingDataUID(uint32_t UID) const
{
    TKVBaseData* r = nullptr;
    for (const TEcoFinancingEntry& e : FFinancingData)
        if (e.UID == UID) r = e.Item;  // a repeated id answers with the last item
    return r;
}

int32_t TEconomyDataCalc::TaxUIDToNdx(uint32_t UID) const
{
    for (size_t k = 0; k < FTaxData.size(); ++k)
        if (FTaxData[k]->UniqueID() == UID) return int32_t(k);
    return -1;
}

uint32_t TEconomyDataCalc::TaxNdxToUid(int32_t Ndx) const
{
    const TTaxationData* t = GetTaxation(Ndx);
    return t ? t->UniqueID() : 0;
}

TTaxationData* TEconomyDataCalc::GetTaxation(int32_t Ndx) const
{
    return Ndx >= 0 && size_t(Ndx) < FTaxData.size() ? FTaxData[size_t(Ndx)] : nullptr;
}

// As with investments, a repeated id gives the last item here but the first index from
// TaxUIDToNdx.
TTaxationData* TEconomyDataCalc::GetTaxDataUID(uint32_t UID) const
{
    TTaxationData* r = nullptr;
    for (TTaxationData* t : FTaxData)
        if (t->UniqueID() == UID) r = t;
    return r;
}

// Both lists are refilled in the order of FInvestmentData, so row i is also the item's index.
void TEconomyDataCalc::InvestmentNames(QStringList& Names, std::vector<uint32_t>& Ids) const
{
    Names.clear();
    Ids.clear();
    for (const TInvestmentData* i : FInvestmentData) {
        Names << i->GetDataName();
        Ids.push_back(i->UniqueID());
    }
}

void TEconomyDataCalc::FinancingNames(QStringList& Names, std::vector<uint32_t>& Ids, QStringList& LoanTypes,
                                      std::vector<uint32_t>& LoanTypeIds) const
{
    Names.clear();
    Ids.clear();
    LoanTypes.clear();
    LoanTypeIds.clear();
    for (const TEcoFinancingEntry& e : FFinancingData) {
        Names << e.Item->GetDataName();
        Ids.push_back(e.UID);
        // Extraordinary income gets no loan type, so the two pairs of lists can differ in length.
        // Three items with such an income in the middle give three names but two loan types;
        // LoanTypeIds tells which item a type belongs to, not the row.
        if (e.LoanType == ltExtraordinaryIncome) continue;
        LoanTypes << KxEnumInfo(TLoanType{}).Name(int32_t(e.LoanType));
        LoanTypeIds.push_back(e.UID);
    }
}

// --- series ----------------------------------------------------------------------------------------

double TEconomyDataCalc::SeriesValue(const std::vector<std::unique_ptr<TTimeValue>>& Series, int32_t Ndx,
                                     TDateTime DT) const
{
    // An index of -1, from an id that was not found, ends here too. An unknown item therefore
    // counts as 0 in sums rather than as an error.
    if (Ndx < 0 || size_t(Ndx) >= Series.size() || !Series[size_t(Ndx)]) return 0;
    return Series[size_t(Ndx)]->Value(DT);
}

double TEconomyDataCalc::SeriesExtreme(const std::vector<std::unique_ptr<TTimeValue>>& Series, int32_t Ndx,
                                       bool Max) const
{
    // The same rule as in SeriesValue: without a series, both the largest and the smallest value
    // are 0.
    if (Ndx < 0 || size_t(Ndx) >= Series.size() || !Series[size_t(Ndx)]) return 0;
    TTimeValue& s = *Series[size_t(Ndx)];
    return Max ? s.MaxValue(0, 0) : s.MinValue(0, 0);
}

// The series stays owned by this object and is destroyed by the next Clear, so the pointer is good
// only until then.
TTimeValue* TEconomyDataCalc::InvestSeries(TInvestSeries S, int32_t k) const
{
    const auto& v = FInvestValues[S];
    return k >= 0 && size_t(k) < v.size() ? v[size_t(k)].get() : nullptr;
}

TTimeValue* TEconomyDataCalc::FinanceSeries(TFinanceSeries S, int32_t k) const
{
    const auto& v = FFinanceValues[S];
    return k >= 0 && size_t(k) < v.size() ? v[size_t(k)].get() : nullptr;
}

// This and the value functions below take the same path: id to index by a search through the list,
// then index to series. With a repeated id, the first item's series answers.
double TEconomyDataCalc::Investment(uint32_t UID, TDateTime DT) const
{
    return SeriesValue(FInvestValues[isInvestment], InvestmentUIDToNdx(UID), DT);
}
double TEconomyDataCalc::Depreciation(uint32_t UID, TDateTime DT) const
{
    return SeriesValue(FInvestValues[isDepreciation], InvestmentUIDToNdx(UID), DT);
}
double TEconomyDataCalc::DepreciationIndexing(uint32_t UID, TDateTime DT) const
{
    return SeriesValue(FInvestValues[isDepreciationIndexing], InvestmentUIDToNdx(UID), DT);
}
double TEconomyDataCalc::LeftForDepreciation(uint32_t UID, TDateTime DT) const
{
    return SeriesValue(FInvestValues[isLeftForDepreciation], InvestmentUIDToNdx(UID), DT);
}
double TEconomyDataCalc::MaxDepreciationIndexing(uint32_t UID) const
{
    return SeriesExtreme(FInvestValues[isDepreciationIndexing], InvestmentUIDToNdx(UID), true);
}
double TEconomyDataCalc::MinDepreciationIndexing(uint32_t UID) const
{
    return SeriesExtreme(FInvestValues[isDepreciationIndexing], InvestmentUIDToNdx(UID), false);
}
double TEconomyDataCalc::MaxLeftForDepreciation(uint32_t UID) const
{
    return SeriesExtreme(FInvestValues[isLeftForDepreciation], InvestmentUIDToNdx(UID), true);
}
double TEconomyDataCalc::MinLeftForDepreciation(uint32_t UID) const
{
    return SeriesExtreme(FInvestValues[isLeftForDepreciation], InvestmentUIDToNdx(UID), false);
}
// For a grant this is the amount series that CalcInvestmentValue filled, so grants and loans can
// be read alike.
double TEconomyDataCalc::Disbursement(uint32_t UID, TDateTime DT) const
{
    return SeriesValue(FFinanceValues[fsDisbursement], FinancingUIDToNdx(UID), DT);
}
double TEconomyDataCalc::DisburseFee(uint32_t UID, TDateTime DT) const
{
    return SeriesValue(FFinanceValues[fsDisburseFee], FinancingUIDToNdx(UID), DT);
}
double TEconomyDataCalc::MaxDisburseFee(uint32_t UID) const
{
    return SeriesExtreme(FFinanceValues[fsDisburseFee], FinancingUIDToNdx(UID), true);
}
double TEconomyDataCalc::MinDisburseFee(uint32_t UID) const
{
    return SeriesExtreme(FFinanceValues[fsDisburseFee], FinancingUIDToNdx(UID), false);
}
double TEconomyDataCalc::Financing(uint32_t UID, TDateTime DT) const
{
    return SeriesValue(FFinanceValues[fsFinancing], FinancingUIDToNdx(UID), DT);
}
double TEconomyDataCalc::RemainDebt(uint32_t UID, TDateTime DT) const
{
    return SeriesValue(FFinanceValues[fsRemainDebt], FinancingUIDToNdx(UID), DT);
}
double TEconomyDataCalc::Interest(uint32_t UID, TDateTime DT) const
{
    return SeriesValue(FFinanceValues[fsInterest], FinancingUIDToNdx(UID), DT);
}
double TEconomyDataCalc::FinanceIndexing(uint32_t UID, TDateTime DT) const
{
    return SeriesValue(FFinanceValues[fsFinanceIndexing], FinancingUIDToNdx(UID), DT);
}
double TEconomyDataCalc::FinanceIndexSaldo(uint32_t UID, TDateTime DT) const
{
    return SeriesValue(FFinanceValues[fsIndexSaldo], FinancingUIDToNdx(UID), DT);
}
double TEconomyDataCalc::FinanceIndexDepr(uint32_t UID, TDateTime DT) const
{
    return SeriesValue(FFinanceValues[fsIndexDepr], FinancingUIDToNdx(UID), DT);
}
// Filled for grants only; for a loan the series exists but stays empty.
double TEconomyDataCalc::DepreciationGrant(uint32_t UID, TDateTime DT) const
{
    return SeriesValue(FFinanceValues[fsDepreciationGrant], FinancingUIDToNdx(UID), DT);
}
double TEconomyDataCalc::LeftForDepreciationGrant(uint32_t UID, TDateTime DT) const
{
    return SeriesValue(FFinanceValues[fsLeftForDepreciationGrant], FinancingUIDToNdx(UID), DT);
}

// The earliest of the calculation start and the first points of the disbursement and investment
// series, so never later than the start. An investment first booked three months before the start
// moves the result back by three months.
TDateTime TEconomyDataCalc::FirstIndexDate() const
{
    TDateTime r = EcoCalcStartTime();
    TDateTime t = 0;
    double v = 0;
    // The series are those of the last update; a group that has no items in the tree now is not
    // asked for its old ones.
    if (GetOperReveCount(FFinanceRoot) > 0)
        for (const auto& s : FFinanceValues[fsDisbursement])
            if (s && s->First(t, v)) r = std::min(r, t);
    if (GetOperReveCount(FInvestmentRoot) > 0)
        for (const auto& s : FInvestValues[isInvestment])
            if (s && s->First(t, v)) r = std::min(r, t);
    return r;
}

// The latest end among the loans and investments, counted from each item's first amount, and never
// earlier than the calculation start. Items without a name or without an amount do not count.
TDateTime TEconomyDataCalc::LastIndexDate() const
{
    TDateTime r = EcoCalcStartTime();
    TDateTime t = 0;
    double v = 0;
    // The lists are made by the last update; the external conditions ask before the next
    // one, when an item may have left the tree (a module switch drops its category), so
    // only items still in this alternative's tree are read.
    TKVMain* main = Owner();
    // Has to be asked before anything is read through the pointer, because a listed item may no
    // longer be in the tree.
    auto inTree = [main](const TKVBaseData* Item) { return main && Item && main->GetSubData(Item); };
    for (size_t k = 0; k < FFinancingData.size(); ++k) {
        const TEcoFinancingEntry& e = FFinancingData[k];
        if (!inTree(e.Item)) continue;
        // A loan's own first disbursement (its series starts with a zero a month before).
        auto* loan = dynamic_cast<TFinancingData*>(e.Item);
        // Anything but a loan, such as a grant, falls back on the series kept here. The size is
        // tested so that a missing series reads as none.
        TTimeValue* s = loan ? &loan->Disbursement()
                      : k < FFinanceValues[fsDisbursement].size() ? FFinanceValues[fsDisbursement][k].get()
                                                                   : nullptr;
        if (e.Item->GetDataName().isEmpty() || !s || !s->First(t, v)) continue;
        TFinancingFacts facts;
        EcoFinancingFactsOf(e.Item, facts);
        // Years and months are put together: a loan over 20 years and 6 months ends 246 months
        // after its first disbursement.
        r = std::max(r, IncMonth(t, facts.LoanPeriodYears * 12 + facts.LoanPeriodMonths));
    }
    for (size_t k = 0; k < FInvestmentData.size(); ++k) {
        if (!inTree(FInvestmentData[k])) continue;
        const TInvestmentData& i = *FInvestmentData[k];
        TTimeValue* s = k < FInvestValues[isInvestment].size() ? FInvestValues[isInvestment][k].get() : nullptr;
        if (i.GetDataName().isEmpty() || !s || !s->First(t, v)) continue;
        // At least ten years are covered: a depreciation period of 5 years gives 120 months
        // instead of 60, while one of 15 years gives 180.
        r = std::max(r, IncMonth(t, std::max(i.DepreciationPeriodYears() * 12, 120)));
    }
    return r;
}

// --- monthly cash flow ------------------------------------------------------------------------------

void TEconomyDataCalc::CalcKeyValueArrays()
{
    // Whole years are calculated: a year index of 3 for the end time gives 36 months. Zero or less
    // leaves the arrays empty and the loop below does not run.
    const int32_t nm = 12 * EcoYearNdxOld(EcoCalcEndTime());
    const size_t n = size_t(std::max(nm, 0));
    for (std::vector<double>* a : {&FMRevenuesPayments, &FMOperExpPayments, &FMInvestments, &FMTaxations,
                                   &FMFinDisbursements, &FMFinDeptServices})
        a->assign(n, 0.0);
    FMCashFlowGraphicList.assign(n, TCashFlowGraphic{});
    const std::vector<TKVBaseData*> revenues = ChildrenOf(FRevenuesRoot);
    const std::vector<TKVBaseData*> operation = ChildrenOf(FOperationRoot);
    // The yearly percentage becomes the monthly rate that compounds to it over twelve months:
    // 12.68 % a year gives about 0.01, that is 1 % a month, and not 12.68 / 12.
    const double positive = std::pow(1 + CashAccountpositive() / 100, 1.0 / 12) - 1;
    const double negative = std::pow(1 + CashAccountNegative() / 100, 1.0 / 12) - 1;
    TDateTime t = EcoCalcStartTime();
    // Runs twelve months behind t and moves on in step with it.
    TDateTime tt = IncMonth(t, -12);
    // Two balances are kept: opening is the sum that bears this month's interest, cash the balance
    // that takes in every booking.
    double opening = OpeningCashAccount();
    double cash = opening;
    for (size_t m = 0; m < n; ++m) {
        for (TKVBaseData* r : revenues)
            if (auto* p = dynamic_cast<TEconomyData*>(r)) {
                double s = 0;
                // Asked for as cash, where NetIncome asks for income. s starts at 0 for each
                // payment, so it holds that payment's amount alone.
                p->MonthlyPaymentNew(int32_t(m), cptCash, s);
                FMRevenuesPayments[m] += s;
                cash += s;
            }
        for (TKVBaseData* o : operation)
            if (auto* p = dynamic_cast<TEconomyData*>(o)) {
                double s = 0;
                p->MonthlyPaymentNew(int32_t(m), cptCash, s);
                // Outgoings are stored as negative amounts, here and for investments, taxes and
                // debt service, so the arrays can be added up without further signs.
                FMOperExpPayments[m] -= s;
                cash -= s;
            }
        for (const TInvestmentData* i : FInvestmentData) {
            const double v = Investment(i->UniqueID(), t);
            FMInvestments[m] -= v;
            cash -= v;
            // Investments and disbursements also change opening, so they bear interest in the
            // month they fall in; payments, taxes and debt service do so from the next month. An
            // opening balance of 1000, an investment of 400 and a disbursement of 300 give
            // interest on 900.
            opening -= v;
        }
        // Without InitializeTaxTimeSeries this list is empty and no tax is booked.
        for (const auto& tax : FTaxSeries) {
            const double v = tax ? tax->Value(tt) : 0;  // the tax of the same month a year before
            FMTaxations[m] -= v;
            cash -= v;
        }
        for (const TEcoFinancingEntry& e : FFinancingData) {
            const double v = Disbursement(e.UID, t);
            FMFinDisbursements[m] += v;
            cash += v;
            opening += v;
        }
        // Debt service lowers cash but not opening, unlike the disbursements above.
        for (const TEcoFinancingEntry& e : FFinancingData) {
            const double v = Financing(e.UID, t);
            FMFinDeptServices[m] -= v;
            cash -= v;
        }
        // A balance above 0 earns the positive rate and one below pays the negative rate: -10000
        // at 0.01 a month gives -100. The amount has its sign already, so it is added in both
        // cases and joins the debt service.
        const double interest = opening * (opening > 0 ? positive : negative);
        FMFinDeptServices[m] += interest;
        cash += interest;
        // Only these four loan types count as debt; grants and extraordinary income are left out.
        // The graph takes cash and debt in thousands, so 2500000 is stored as 2500.
        double debt = 0;
        for (const TEcoFinancingEntry& e : FFinancingData)
            if (e.LoanType == ltNominalLoan || e.LoanType == ltForeignLoan || e.LoanType == ltIndexedLoan ||
                e.LoanType == ltOwnersCapital)
                debt += RemainDebt(e.UID, t);
        FMCashFlowGraphicList[m] = TCashFlowGraphic{t, cash / 1000, debt / 1000};
        t = IncMonth(t, 1);
        tt = IncMonth(tt, 1);
        // The closing balance, interest included, is the next month's opening balance, which is
        // how interest compounds.
        opening = cash;
    }
}

// --- taxes ------------------------------------------------------------------------------------------

void TEconomyDataCalc::InitializeTaxTimeSeries()
{
    // Makes one empty series for each tax item at the same index as FTaxData, so it must run after
    // UpdateInternalData and again whenever that list changes.
    FTaxSeries.clear();
    for (size_t k = 0; k < FTaxData.size(); ++k) FTaxSeries.push_back(std::make_unique<TTimeValue>());
}

// --- cross-month effects --------------------------------------------------------------------------------

bool TEconomyDataCalc::HasCrossMonthImpact()
{
    // The payment formulas are evaluated only for their effect on the exceed-month flag; their
    // values are dropped. One expression object serves all payments.
    TKXArtExpression expr;
    CreateVariableListPayment(expr);
    // Cleared first, or a flag left by an earlier evaluation would be taken for a finding of this
    // walk.
    SetExceedMonthFlag(false);
    expr.SetecoCalcType(ectNone);
    // A std::function because the walk calls itself: payment groups may hold further groups, to
    // any depth. Children that are not payments are passed over with all that is below them.
    std::function<void(TKVBaseData*)> walk = [&](TKVBaseData* group) {
        for (TKVBaseData* c : ChildrenOf(group)) {
            auto* p = dynamic_cast<TEconomyData*>(c);
            if (!p) continue;
            if (p->PaymentType() == ptPayment) {
                expr.SetSilent(true);
                // Set before the formula is computed, so that it is evaluated for this payment and
                // not for the one before.
                expr.SetDataObj(p);
                expr.ComputeStrN(p->PaymentSelectFormular());
            } else if (p->PaymentType() == ptPaymentGroup) {
                walk(p);
            }
        }
    };
    walk(FRevenuesRoot);
    walk(FOperationRoot);
    // The flag gathers over both walks, so one payment that raises it, under revenues or
    // operation, is enough for true.
    return GetExceedMonthFlag();
}

}  // namespace kx
