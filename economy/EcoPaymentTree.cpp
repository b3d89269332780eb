// The payment numbering, the lookups of payments, the calculation-side trees and the
// list of payments, the queries over all payments and the formula symbols of payment
// formulas (methods of TEconomyDataCalc).
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "economy/EcoDataCalc.h"
#include "economy/EcoExtCondBaseData.h"
#include "economy/EcoInvestData.h"
#include "economy/EnvironmentMethods.h"
#include "timeseries/EcoIndexData.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondWeather.h"

#include <QtCore/QCoreApplication>

#include <functional>

namespace kx {

namespace {
QString TreeText(const char* Text) { return QCoreApplication::translate("EcoDataCalc", Text); }

bool IsGroupKind(TPaymentType t) { return t == ptPaymentGroup || t == ptEnvironmentGroup; }
bool IsPaymentKind(TPaymentType t) { return t == ptPayment || t == ptEnvironment; }

// An environment method or their group: never numbered, never walked.
bool IsMethodItem(const TKVBaseData* d)
{
    // Tested before the cast to TEconomyData in the walk, so a method is passed over even if its
    // class should also be a payment item.
    return dynamic_cast<const TEnvirMethodsData*>(d) || dynamic_cast<const TEnvirMethodsBaseData*>(d);
}

// Depth-first over the payment items below Node (groups entered at their place).
void WalkPaymentNodes(const TKVSubData& Node, const std::function<void(TEconomyData&)>& Visit)
{
    // Groups are entered but not handed to Visit, so callers see the items inside them and not the
    // groups. The order is tree order with a group's content at the group's place; the payment
    // numbers depend on it.
    for (int32_t i = 0; i < Node.SubData().Count(); ++i) {
        const TKVSubData& c = Node.SubData().Items(i);
        TKVBaseData* d = c.BaseData();
        if (!d || IsMethodItem(d)) continue;
        auto* p = dynamic_cast<TEconomyData*>(d);
        if (!p) continue;
        if (IsGroupKind(p->PaymentType()))
            WalkPaymentNodes(c, Visit);
        else
            Visit(*p);
    }
}
}  // namespace

// Renumbers the payments after a change of the tree. Numbers run on from revenues to operation
// expenditures: three revenues get 0 to 2, and the first operation payment gets 3. Emissions have
// their own count from 0, so a number is unique only together with the choice between economy and
// environment.
void TEconomyDataCalc::ClearAndUpdateCalcCache()
{
    TKVMain* main = Owner();
    if (!main) return;
    // Work out the numbering first; write only what differs, so that a repeated call
    // while periods read the numbers changes nothing.
    std::vector<std::pair<TEconomyData*, int32_t>> numbers;
    std::vector<TEconomyData*> revenues, operation;
    int32_t npc = 0, emissions = 0;
    TKVBaseData* economy = main->GetDataLevel0(800);
    // Child 0 of the economy item holds the revenues and child 1 the operation expenditures.
    // Swapping them in the tree would change the numbers and the meaning of both lists.
    for (int32_t g = 0; g < 2; ++g) {
        TKVSubData* node = economy ? main->GetSubData(main->GetData(economy, g)) : nullptr;
        if (!node) continue;
        WalkPaymentNodes(*node, [&](TEconomyData& p) { numbers.emplace_back(&p, npc++); });
        std::vector<TEconomyData*>& direct = g == 0 ? revenues : operation;
        // These lists take the direct children, groups included, while the numbering above goes
        // down to the payments inside the groups.
        for (int32_t i = 0; i < node->SubData().Count(); ++i)
            if (auto* p = dynamic_cast<TEconomyData*>(node->SubData().Items(i).BaseData())) direct.push_back(p);
    }
    if (TKVSubData* env = main->GetSubData(main->GetDataLevel0(750)))
        WalkPaymentNodes(*env, [&](TEconomyData& p) { numbers.emplace_back(&p, emissions++); });

    // The lock covers the writing alone; the walk over the tree is already done. Each member is
    // compared first, so an unchanged tree causes no write at all.
    std::lock_guard<std::mutex> lock(FNumberingLock);
    for (const auto& [p, n] : numbers)
        if (p->PaymentNdx != n) p->PaymentNdx = n;
    if (FRevenueItems != revenues) FRevenueItems = std::move(revenues);
    if (FOperationItems != operation) FOperationItems = std::move(operation);
    if (FNPCCount != npc) FNPCCount = npc;
    if (FEmissionsCount != emissions) FEmissionsCount = emissions;
}

// Common search behind the lookups by number and by unique id. It walks the live tree on each
// call, so it needs no cache, but its cost grows with the number of payments.
TEconomyData* TEconomyDataCalc::FindPayment(bool ByNumber, uint32_t Key, bool IsEconomy) const
{
    TKVMain* main = Owner();
    if (!main) return nullptr;
    auto search = [&](const TKVBaseData* Root, bool Revenue) -> TEconomyData* {
        TKVSubData* node = main->GetSubData(Root);
        if (!node) return nullptr;
        TEconomyData* hit = nullptr;
        WalkPaymentNodes(*node, [&](TEconomyData& p) {
            // The walk cannot be stopped, so after a hit the remaining items are passed over and
            // the first match in tree order wins.
            if (hit || !IsPaymentKind(p.PaymentType())) return;
            // A payment not yet numbered has a negative number. Without the test the cast would
            // turn -1 into 4294967295, which a caller's key could match.
            if (ByNumber ? p.PaymentNdx >= 0 && uint32_t(p.PaymentNdx) == Key : p.UniqueID() == Key) hit = &p;
        });
        // The lookup also records on the payment which side it was found on, although the method
        // is const. It writes only on a difference, so repeated lookups leave the item untouched.
        if (hit && hit->IsRevenue != Revenue) hit->IsRevenue = Revenue;
        return hit;
    };
    if (IsEconomy) {
        TKVBaseData* economy = main->GetDataLevel0(800);
        if (!economy) return nullptr;
        // Revenues are searched first, so operation expenditures are reached only when no revenue
        // has the key.
        if (TEconomyData* p = search(main->GetData(economy, 0), true)) return p;
        return search(main->GetData(economy, 1), false);
    }
    return search(main->GetDataLevel0(750), false);
}

TEconomyData* TEconomyDataCalc::GetPayment(uint32_t ANdx, bool IsEconomy) const { return FindPayment(true, ANdx, IsEconomy); }

TEconomyData* TEconomyDataCalc::GetPaymentByUid(uint32_t AUid, bool IsEconomy) const
{
    return FindPayment(false, AUid, IsEconomy);
}

// Counted anew from the tree, not taken from the stored counts, so it is right even before
// ClearAndUpdateCalcCache has run. Groups do not count.
int32_t TEconomyDataCalc::PaymentCount(bool IsEconomy) const
{
    TKVMain* main = Owner();
    if (!main) return 0;
    int32_t n = 0;
    auto count = [&](const TKVBaseData* Root) {
        if (TKVSubData* node = main->GetSubData(Root))
            WalkPaymentNodes(*node, [&n](TEconomyData& p) { n += IsPaymentKind(p.PaymentType()) ? 1 : 0; });
    };
    if (IsEconomy) {
        TKVBaseData* economy = main->GetDataLevel0(800);
        if (!economy) return 0;
        count(main->GetData(economy, 0));
        count(main->GetData(economy, 1));
    } else {
        count(main->GetDataLevel0(750));
    }
    return n;
}

TEconomyData* TEconomyDataCalc::GetEconomyData(uint32_t aUID) const
{
    TKVMain* main = Owner();
    if (!main) return nullptr;
    // Searches whole subtrees by id and, unlike FindPayment, can also return a group. The first
    // item with the id ends the search; if it is not an economy item the answer is null and the
    // remaining roots are not tried.
    for (const TKVBaseData* root : {FOperationRoot, FRevenuesRoot, FEnvironmentroot})
        if (TKVSubData* node = main->GetSubData(root))
            if (TKVBaseData* d = node->GetItemByID(aUID)) return dynamic_cast<TEconomyData*>(d);
    return nullptr;
}

// Rebuilds one of the four calculation-side trees from the document. The nodes refer to the
// document's items, so a tree must be built again after items are added, removed or moved.
void TEconomyDataCalc::InitPaymentTree(TEcoMergeType ecoMergeType)
{
    TKVMain* main = Owner();
    TKVBaseData* economy = main ? main->GetDataLevel0(800) : nullptr;
    TKVBaseData* top = nullptr;
    TEcoPaymentTreeNode* tree = nullptr;
    switch (ecoMergeType) {
    case metRevenues:
        top = economy ? main->GetData(economy, 0) : nullptr;
        tree = &FRevTree;
        break;
    case metOperExp:
        top = economy ? main->GetData(economy, 1) : nullptr;
        tree = &FOperTree;
        break;
    case metEnvironment:
        top = main ? main->GetDataLevel0(750) : nullptr;
        // This changes the item in the document, not just the tree node: the environment root is
        // given the group type.
        if (auto* p = dynamic_cast<TEconomyData*>(top)) p->SetPaymentType(ptEnvironmentGroup);
        tree = &FEnvirTree;
        break;
    case metEnvironmentMethod:
        // With several such groups the last one is taken; without one top stays null and the tree
        // ends up empty.
        for (TKVBaseData* c : ChildrenOf(main ? main->GetDataLevel0(750) : nullptr))
            if (dynamic_cast<TEnvirMethodsBaseData*>(c)) top = c;
        tree = &FEnvirMethodTree;
        break;
    }
    // Cleared before the test of top, so a missing root leaves an empty tree and not the nodes of
    // an earlier build.
    tree->Clear();
    if (!top) return;
    TEcoPaymentTreeNode& node = tree->Add(top);
    if (ecoMergeType == metEnvironmentMethod) {
        // The methods form one flat level below their group, so no recursion is needed.
        for (TKVBaseData* c : ChildrenOf(top)) node.Add(c);
        return;
    }
    // A std::function, because the lambda has to call itself by name. Every child gets a node, but
    // only groups are entered, so payments stay leaves.
    std::function<void(TEcoPaymentTreeNode&, const TKVBaseData*)> fill = [&](TEcoPaymentTreeNode& n,
                                                                             const TKVBaseData* item) {
        for (TKVBaseData* c : ChildrenOf(item)) {
            TEcoPaymentTreeNode& cn = n.Add(c);
            if (auto* p = dynamic_cast<TEconomyData*>(c); p && IsGroupKind(p->PaymentType())) fill(cn, c);
        }
    };
    fill(node, top);
}

// Builds the flat list of payments and the display name of each entry. It reads the revenue and
// operation trees, so InitPaymentTree must have run for both; otherwise the list holds no more
// than the total entry at the end.
void TEconomyDataCalc::GetPaymentList()
{
    FListOfPayments.clear();
    TKVMain* main = Owner();
    TKVBaseData* economy = main ? main->GetDataLevel0(800) : nullptr;
    const QString total = TreeText("Total") + QLatin1Char(' ');
    auto list = [&](const TEcoPaymentTreeNode& Tree, const TKVBaseData* Group, const QString& GroupText) {
        Tree.VisitDescendants([&](const TEcoPaymentTreeNode& n) {
            auto* d = dynamic_cast<TEconomyData*>(n.Data());
            if (!d) return;
            FListOfPayments.push_back(d);
            if (d->PaymentType() != ptPayment) {
                // The section's own root gets the section text, giving "Total Revenues"; a nested
                // group named Heat gives "Total Heat".
                d->NameWithParentName = total + (d == Group ? GroupText : d->GetDataName());
                return;
            }
            const TKVBaseData* parent = n.Parent() ? n.Parent()->Data() : nullptr;
            // A payment directly in the section takes the section text as its head, as in
            // "Revenues - Sales"; inside a group named Heat it becomes "Heat - Sales".
            const QString head = parent == Group || !parent ? GroupText : parent->GetDataName();
            d->NameWithParentName = head + QStringLiteral(" - ") + d->GetDataName();
        });
    };
    list(FRevTree, economy ? main->GetData(economy, 0) : nullptr, TreeText("Revenues"));
    list(FOperTree, economy ? main->GetData(economy, 1) : nullptr, TreeText("Operating Expenditures"));
    // The overall total is no tree item. It belongs to the economy base object, so the list holds
    // a pointer that is valid only as long as that object. Without the object the entry is left
    // out.
    if (TecoExtCondBaseData* b = GetEconomyBase()) {
        TEconomyData& t = b->TotalPaymentData();
        t.SetDataName(TreeText("Operation Income"));
        FListOfPayments.push_back(&t);
        t.NameWithParentName = total + TreeText("Operation Income");
    }
}

void TEconomyDataCalc::PaymentsChildrenAddInit()
{
    // Calls the direct children of the roots and does not itself descend into groups. Under the
    // environment root the group of methods is left out, as it holds no payments.
    for (TKVBaseData* root : {FOperationRoot, FRevenuesRoot})
        for (TKVBaseData* c : ChildrenOf(root))
            if (auto* p = dynamic_cast<TEconomyData*>(c)) p->PaymentsChildrenAddInit();
    for (TKVBaseData* c : ChildrenOf(FEnvironmentroot))
        if (!dynamic_cast<TEnvirMethodsBaseData*>(c))
            if (auto* p = dynamic_cast<TEconomyData*>(c)) p->PaymentsChildrenAddInit();
}

// --- queries ------------------------------------------------------------------------------------------

bool TEconomyDataCalc::AnyPaymentsinStrategyWithTimeseries() const
{
    for (TKVBaseData* root : {FRevenuesRoot, FOperationRoot})
        for (TKVBaseData* c : ChildrenOf(root))
            if (auto* p = dynamic_cast<TEconomyData*>(c); p && p->MonthlyPaymentHourValues()) return true;
    return false;
}

bool TEconomyDataCalc::AnyPaymentsinStrategyWithTimeseriesSymbol(const QString& ASymbol)
{
    // The flag is the caller's to clear.
    for (TKVBaseData* root : {FRevenuesRoot, FOperationRoot})
        for (TKVBaseData* c : ChildrenOf(root))
            if (auto* p = dynamic_cast<TEconomyData*>(c)) {
                // The call returns its finding through the shared flag and not as a result. A flag
                // still set from an earlier search would therefore give true at the first payment,
                // whatever the symbol.
                p->MonthlyPaymentHourValuesSymbolFound(ASymbol);
                if (fAnyPaymentTimeseriesSymbolFlag) return true;
            }
    return false;
}

bool TEconomyDataCalc::AnyPaymentsUsingInflation() const
{
    for (TKVBaseData* root : {FRevenuesRoot, FOperationRoot})
        for (TKVBaseData* c : ChildrenOf(root))
            if (auto* p = dynamic_cast<TEconomyData*>(c); p && p->IncreasedWithInflation()) return true;
    return false;
}

bool TEconomyDataCalc::AnyPaymentsWithNonLinearFunctions(const QStringList& AFunctionsNames) const
{
    for (TKVBaseData* root : {FRevenuesRoot, FOperationRoot})
        for (TKVBaseData* c : ChildrenOf(root))
            if (auto* p = dynamic_cast<TEconomyData*>(c); p && p->HasNonLinearFunctions(AFunctionsNames, true))
                return true;
    return false;
}

TMiscFlags TEconomyDataCalc::GetMiscFlags() const
{
    TMiscFlags flags;
    // The same flags object is handed to one item after another, so the result gathers the
    // findings of both sections.
    for (TKVBaseData* root : {FRevenuesRoot, FOperationRoot})
        for (TKVBaseData* c : ChildrenOf(root))
            if (auto* p = dynamic_cast<TEconomyData*>(c)) p->PaymentArtFlags(flags);
    return flags;
}

// Adds up the missing payments of an item and everything below it: a group with payments of 100
// and 50 gives 150. The outer call passes startFlag true to begin at zero; the recursion passes
// false, or each child would wipe the sum so far.
void TEconomyDataCalc::getmissingPayment(const TEconomyData* DE, double& MisPayment, bool startFlag) const
{
    if (startFlag) MisPayment = 0;
    // Comes after the reset, so a null item still gives a defined zero. It also catches children
    // that are not economy items, for which the cast below yields null.
    if (!DE) return;
    if (DE->PaymentType() == ptPayment) {
        MisPayment += DE->MissingPayment();
    } else if (DE->PaymentType() == ptPaymentGroup) {
        for (TKVBaseData* c : ChildrenOf(DE)) getmissingPayment(dynamic_cast<TEconomyData*>(c), MisPayment, false);
    }
}

// --- formula symbols -----------------------------------------------------------------------------------

namespace {
// A name the formula object refuses (taken, or not a name) is left out.
void AddConstantIfFree(TKXArtExpression& Expr, const QString& Name, uint32_t Id)
{
    // Trimmed first, so that a name of blanks counts as empty and is skipped.
    const QString name = Name.trimmed();
    if (name.isEmpty()) return;
    // The exception is held back here so that one refused name does not end the caller's loop over
    // the others. The constant's value is the id as digits: a series with id 42 is entered as
    // "42".
    try {
        Expr.AddUserConstant(name, QString::number(Id));
    } catch (const Exception&) {
    }
}

void CallSymbolHook(const std::function<void(TKXArtExpression&)>& Hook, TKXArtExpression& Expr)
{
    // Calling an empty std::function throws, so a service that has not been set is simply passed
    // over.
    if (Hook) Hook(Expr);
}
}  // namespace

void TEconomyDataCalc::CreateVariableListExternCond(TKXArtExpression& AExpr2) const
{
    // When the hook is set it replaces the fallback below entirely; the names of the series are
    // then not added here.
    if (const auto& f = EconomyServices().SetupFormularsWeather2) {
        f(AExpr2);
        return;
    }
    // Until the external conditions give their symbols: each series' name stands for
    // its id, so that the functions taking a series can be written.
    if (const TExtCondCalc* ext = ExtCond())
        for (int32_t i = 0; i < ext->GetWeatherCount(); ++i)
            if (const TExtCondWeather* w = ext->GetWeather(i)) AddConstantIfFree(AExpr2, w->GetDataName(), w->UniqueID());
}

void TEconomyDataCalc::CreateVariableListPayment(TKXArtExpression& AExpr2) const
{
    // The order decides who gets a name. The fallback names are refused once a name is taken, so
    // index names added later give way to key figures and external conditions.
    SetUpArtKeyFigureFormulas(AExpr2);
    CreateVariableListExternCond(AExpr2);
    const TEconomyServices& svc = EconomyServices();
    // As with the external conditions, either the hook supplies the index symbols or the names of
    // the indices stand for their ids, never both.
    if (svc.SetupFormularsIndex) {
        svc.SetupFormularsIndex(AExpr2);
    } else if (const TExtCondCalc* ext = ExtCond()) {
        for (int32_t i = 0; i < ext->IndexCount(); ++i)
            if (const TIndexData* x = ext->GetIndexData(i)) AddConstantIfFree(AExpr2, x->GetDataName(), x->UniqueID());
    }
    CallSymbolHook(svc.FuelFunctionsToEconomy, AExpr2);
    CallSymbolHook(svc.UnitFunctionsToEconomy, AExpr2);
    CallSymbolHook(svc.MarketFunctionsToEconomy, AExpr2);
    CallSymbolHook(svc.DemandFormulars2, AExpr2);
    CallSymbolHook(svc.SiteFunctionsToEconomy, AExpr2);
    CallSymbolHook(svc.StorageFunctionsToEconomy, AExpr2);
    CallSymbolHook(svc.TransmissionFunctionsToEconomy, AExpr2);
}

void TEconomyDataCalc::SetUPTaxation(TKXArtExpression& AExpr2) const
{
    // Without a tax defined, the taxation symbols stay unknown to the formula.
    if (TaxCount() > 0) TTaxationData::SetUpFormulars(AExpr2);
}

}  // namespace kx
