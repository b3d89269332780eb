// The unit texts of payments, the lookups of the environment methods and the renaming
// of items in every payment, key-figure and environment-method formula (methods of
// TEconomyDataCalc).
#include "document/ConversionUnits.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/Setting.h"
#include "economy/EcoCalcSources.h"
#include "economy/EcoDataCalc.h"
#include "economy/EcoExtCondBaseData.h"
#include "economy/EnvironmentMethods.h"
#include "formula/KVCUtils.h"

#include <QtCore/QCoreApplication>

#include <functional>

namespace kx {

namespace {
// The English text is the key of the translation in the context EcoDataCalc, so a changed literal
// no longer finds its translated text.
QString UnitText(const char* Text) { return QCoreApplication::translate("EcoDataCalc", Text); }

// The unit an emission amount is entered in. mDum leaves the switch and takes the text the user
// typed for the item.
QString EmissionUnitText(const TEconomyData& D)
{
    switch (D.DefEmisUnitInput()) {
    case mGram: return UnitText("gram");
    case mKg: return UnitText("kg");
    case mTon: return UnitText("tonne");
    case m1000Ton: return UnitText("1000 tonnes");
    case mMioTon: return UnitText("mil. tonnes");
    case mDum: break;
    }
    return D.UserdefinedEmissionUnit();
}
}  // namespace

// Builds the price unit from value, separator and quantity, such as "EUR" + "/" + "MWh". Items
// other than payments have their emission unit in place of the currency. Without InclCurrency the
// quantity is returned alone, which is empty for a fixed payment.
QString TEconomyDataCalc::GetCurrencyUnit(const TEconomyData& AEconomyData, bool AIncludeUserDef, bool InclCurrency) const
{
    const TEconomyData& d = AEconomyData;
    const QString value = d.PaymentType() == ptPayment ? GetCurrency() : EmissionUnitText(d);
    const TPaymentConcernType concern = d.PaymentConcernType();
    QString quantity = concern == pctUserDefined ? QString() : GetFyS(d);
    QString separator = QStringLiteral("/");
    // A fixed payment has no quantity, so the whole "/year" sits in the separator and gives
    // "EUR/year".
    if (concern == pctFixed) separator = UnitText("/year");
    // The user's own unit comes in only on request. Payments and environment items take
    // UserdefinedUnit, other types UserdefinedEmissionUnit.
    if (concern == pctUserDefined && AIncludeUserDef)
        quantity = d.PaymentType() == ptPayment || d.PaymentType() == ptEnvironment ? d.UserdefinedUnit()
                                                                                    : d.UserdefinedEmissionUnit();
    return InclCurrency ? value + separator + quantity : quantity;
}

// Finds the quantity's unit through the item names listed in the payment's formula: whichever
// market, carrier, storage or demand is named there supplies it. The result is empty when nothing
// matches, a needed source is missing, or the concern has no unit of its own.
QString TEconomyDataCalc::GetFyS(const TEconomyData& AEconomyData) const
{
    const TEconomyData& d = AEconomyData;
    const QString& formula = d.PaymentSelectFormular();
    const TEcoSources src = Sources();
    // Accepts a null item and answers false, so the loops below can pass on what the sources
    // return without a test.
    auto named = [&formula](const TKVBaseData* item) { return item && NameInSelectList(formula, item->GetDataName()); };
    switch (d.PaymentConcernType()) {
    case pctImport:
    case pctExport: {
        // A CO2 amount has the mass unit of the settings whatever market the formula names, so
        // this is settled before the markets are searched.
        if (d.AmountTypeDetails() == atdCo2) {
            const TSettings* s = Settings();
            return s ? UnitDisplayText(s->muMassCO2Str, QString()) : QString();
        }
        if (!src.Markets || !src.Fuels) return QString();
        // The first market named in the formula decides; its carrier then gives the unit.
        for (int32_t m = 0; m < src.Markets->MarketCount(); ++m)
            if (named(src.Markets->Item(m))) return src.Fuels->FuelUnit(src.Markets->FuelId(m));
        return QString();
    }
    case pctConversionUnit:
        // Counted quantities have a fixed text. Input and output depend on the carrier named in
        // the formula, and a detail type without a case reaches the empty return after this
        // switch.
        switch (d.ConversionDetailType()) {
        case cdtHoursOfProduction: return UnitText("hour of operation");
        case cdtFullLoadHours: return UnitText("Full load hour");
        case cdtTurnOns: return UnitText("turn on");
        case cdtTurnOffs: return UnitText("turn off");
        case cdtUserDefined: return QString();
        case cdtInput:
        case cdtOutPut: {
            // All fuels are checked; a later match replaces an earlier one.
            QString unit;
            if (src.Fuels)
                for (uint32_t f : src.Fuels->FuelIds())
                    if (named(src.Fuels->Item(f))) unit = src.Fuels->UnitName(f);
            return unit;
        }
        }
        return QString();
    case pctStorage:
        if (src.Storages && src.Fuels)
            for (const TKVBaseData* s : src.Storages->Items()) {
                uint32_t fuel = 0;
                bool fuelStorage = false;
                // A named storage the source cannot answer for is passed over and the search goes
                // on. The unit is that of the storage's carrier.
                if (named(s) && src.Storages->Storage(s->UniqueID(), fuel, fuelStorage)) return src.Fuels->FuelUnit(fuel);
            }
        return QString();
    case pctDemand:
        if (src.Demands)
            for (const TKVBaseData* dm : src.Demands->Items()) {
                uint32_t fuel = 0;
                QString unit;
                // Here the unit comes from the demand itself, not from its carrier; fuel is filled
                // in but not used.
                if (named(dm) && src.Demands->Demand(dm->UniqueID(), fuel, unit)) return unit;
            }
        return QString();
    case pctFixed:
    case pctUserDefined: return QString();
    }
    return QString();
}

// --- environment methods -----------------------------------------------------------------------------

int32_t TEconomyDataCalc::EmissionMethodsCount() const { return int32_t(ChildrenOf(FEnvironmentMethodRoot).size()); }

// Counts the children of the first methods group found under the level 0 node 750. Children are
// counted whatever their class. EmissionMethodsCount gets its number from FEnvironmentMethodRoot
// instead.
int32_t TEconomyDataCalc::GetEnvirMethodsCount() const
{
    TKVMain* main = Owner();
    for (TKVBaseData* c : ChildrenOf(main ? main->GetDataLevel0(750) : nullptr))
        if (dynamic_cast<TEnvirMethodsBaseData*>(c)) return int32_t(ChildrenOf(c).size());
    return 0;
}

// Searches only below FEnvironmentMethodRoot. The result is nullptr for an unknown id and for an
// item of another class.
TEnvirMethodsData* TEconomyDataCalc::GetEnvirMethodsData(uint32_t aUID) const
{
    TKVMain* main = Owner();
    TKVSubData* node = main && FEnvironmentMethodRoot ? main->GetSubData(FEnvironmentMethodRoot) : nullptr;
    return node ? dynamic_cast<TEnvirMethodsData*>(node->GetItemByID(aUID)) : nullptr;
}

TEnvirMethodsData* TEconomyDataCalc::GetEnvirMethodsDataFromNdx(int32_t Ndx) const
{
    TKVMain* main = Owner();
    int32_t k = 0;
    for (TKVBaseData* c : ChildrenOf(main ? main->GetDataLevel0(750) : nullptr)) {
        if (!dynamic_cast<TEnvirMethodsBaseData*>(c)) continue;
        // The index counts every child, also one of another class, for which the cast then gives
        // nullptr. It runs on from group to group: after a group of 3, index 3 is the first child
        // of the next. A negative index matches nothing.
        for (TKVBaseData* m : ChildrenOf(c))
            if (k++ == Ndx) return dynamic_cast<TEnvirMethodsData*>(m);
    }
    return nullptr;
}

// True as soon as one method below the root is of one of the three PEF kinds.
bool TEconomyDataCalc::IsPEFMethodFound() const
{
    for (TKVBaseData* c : ChildrenOf(FEnvironmentMethodRoot))
        if (const auto* m = dynamic_cast<const TEnvirMethodsData*>(c))
            if (m->EnvirMethod() == enmPEFCarnot || m->EnvirMethod() == enmPEFreference || m->EnvirMethod() == enmPEFCredit)
                return true;
    return false;
}

// --- renames ----------------------------------------------------------------------------------------------

namespace {
// The spaces inside brackets and before ";" go; then the reference is replaced until a
// pass changes nothing. A new text that holds the old one is replaced once (repeating
// would grow the text without end).
QString RewriteFormula(QString T, const QString& Old, const QString& New)
{
    // A rename that changes only upper or lower case is kept out of this rule: the pass after it
    // alters nothing more and ends the loop.
    const bool once = New.contains(Old, Qt::CaseInsensitive) && New.compare(Old, Qt::CaseInsensitive) != 0;
    for (;;) {
        T = ReplaceUntilGone(T, QStringLiteral("( "), QStringLiteral("("));
        T = ReplaceUntilGone(T, QStringLiteral(" )"), QStringLiteral(")"));
        T = ReplaceUntilGone(T, QStringLiteral(" ;"), QStringLiteral(";"));
        // Taken after the spaces are removed, so only the renaming itself decides on another pass.
        // "Input( Boiler ;Gas )" becomes "Input(Boiler;Gas)", then with "(Boiler;" to "(Kettle;"
        // it is "Input(Kettle;Gas)", and the second pass finds no change.
        const QString before = T;
        // Neighbouring names share a separator. In ";A;A;" one sweep for ";A;" uses up the middle
        // ";" and can miss the second A, which repeated replacement then finds.
        T = ReplaceUntilGone(T, Old, New);
        if (T == before || once) return T;
    }
}

// Depth-first over the payments below Node: groups (kinds 1 and 3) are walked, their own
// formulas untouched.
void WalkFormulaItems(const TKVSubData& Node, bool EnvironmentGroups, const std::function<void(TEconomyData&)>& Visit)
{
    for (int32_t i = 0; i < Node.SubData().Count(); ++i) {
        const TKVSubData& c = Node.SubData().Items(i);
        auto* p = dynamic_cast<TEconomyData*>(c.BaseData());
        // An item that is no economy data is skipped together with everything below it.
        if (!p) continue;
        const TPaymentType t = p->PaymentType();
        // With EnvironmentGroups false, environment groups are not entered and environment items
        // not visited. Types that are neither a group nor a visited item are passed over.
        if (t == ptPaymentGroup || (EnvironmentGroups && t == ptEnvironmentGroup))
            WalkFormulaItems(c, EnvironmentGroups, Visit);
        else if (t == ptPayment || (EnvironmentGroups && t == ptEnvironment))
            Visit(*p);
    }
}
}  // namespace

// Replaces a name in the key-figure formulas, the payments below the revenue, operation and
// environment roots, and the environment methods. The two strings around the name are part of the
// search text and keep the match to a whole list element: "(Gas;" does not touch "(Gas engine;".
void TEconomyDataCalc::HandleDataNameChangeAllPayments(const QString& OldName, const QString& NewName,
                                                       const QString& PreceedStr, const QString& ProceedStr)
{
    const QString oldText = PreceedStr + OldName + ProceedStr;
    const QString newText = PreceedStr + NewName + ProceedStr;
    // The key figures come before the owner is asked for, so they are renamed even when there is
    // no owner.
    if (TecoExtCondBaseData* base = GetEconomyBase()) {
        TRatioTypeColl& ratios = base->Ratios();
        for (int32_t i = 0; i < ratios.Count(); ++i) {
            TRatioType& r = ratios[i];
            const QString t = RewriteFormula(r.Formula(), oldText, newText);
            // The setter is called only for a different text. RewriteFormula also removes spaces,
            // so a formula without the name can still come back changed and be stored.
            if (t != r.Formula()) r.SetFormula(t);
        }
    }
    auto rewrite = [&](TEconomyData& p) {
        const QString t = RewriteFormula(p.PaymentSelectFormular(), oldText, newText);
        if (t != p.PaymentSelectFormular()) p.SetPaymentSelectFormular(t);
    };
    TKVMain* main = Owner();
    if (!main) return;
    for (TKVBaseData* root : {FRevenuesRoot, FOperationRoot})
        if (TKVSubData* node = main->GetSubData(root)) WalkFormulaItems(*node, true, rewrite);
    // The environment root is walked by hand because its direct children must be of class
    // TEnvironmentdata; others are skipped with all below them.
    if (TKVSubData* env = main->GetSubData(FEnvironmentroot))
        for (int32_t i = 0; i < env->SubData().Count(); ++i) {
            const TKVSubData& c = env->SubData().Items(i);
            if (!dynamic_cast<TEnvironmentdata*>(c.BaseData())) continue;
            // This static_cast depends on TEnvironmentdata being derived from TEconomyData.
            auto* item = static_cast<TEconomyData*>(c.BaseData());
            const TPaymentType t = item->PaymentType();
            // A payment or environment item is rewritten itself. Any other type is taken as a
            // group and its contents are walked, while its own formula stays.
            if (t == ptPayment || t == ptEnvironment)
                rewrite(*item);
            else
                WalkFormulaItems(c, true, rewrite);
        }
    // The environment methods' formulas read the same names.
    for (TKVBaseData* c : ChildrenOf(FEnvironmentMethodRoot))
        if (auto* m = dynamic_cast<TEnvirMethodsData*>(c)) {
            const QString t = RewriteFormula(m->envMethodFormula(), oldText, newText);
            if (t != m->envMethodFormula()) m->SetenvMethodFormula(t);
        }
}

namespace {
// A name is an element of a ";"-list in brackets: first, only, last or in between
// ("Input(Heat pump;Heat pump_Copy;Boiler;Gas)"); each place is renamed, else a formula
// would name what is no longer there.
void RenameInEveryListPlace(TEconomyDataCalc& Eco, const QString& OldName, const QString& NewName)
{
    // The four pairs are the only, first, last and middle place. In "Input(Heat pump;Boiler)" the
    // name Boiler is matched by the third pair as ";Boiler)". Each pair is a full run over all
    // formulas.
    static const char* const pairs[4][2] = {{"(", ")"}, {"(", ";"}, {";", ")"}, {";", ";"}};
    for (const auto& pair : pairs)
        Eco.HandleDataNameChangeAllPayments(OldName, NewName, QLatin1String(pair[0]), QLatin1String(pair[1]));
}
}  // namespace

// This handler and the six after it, down to HandleDataNameChangeElecMarket, do the same text
// replacement. The match is on the name alone; the kind of item plays no part.
void TEconomyDataCalc::HandleDataNameChangeECU(const QString& OldName, const QString& NewName)
{
    RenameInEveryListPlace(*this, OldName, NewName);
}
void TEconomyDataCalc::HandleDataNameChangeDemand(const QString& OldName, const QString& NewName)
{
    RenameInEveryListPlace(*this, OldName, NewName);
}
void TEconomyDataCalc::HandleDataNameChangeIndex(const QString& OldName, const QString& NewName)
{
    RenameInEveryListPlace(*this, OldName, NewName);
}
void TEconomyDataCalc::HandleDataNameChangeStorage(const QString& OldName, const QString& NewName)
{
    RenameInEveryListPlace(*this, OldName, NewName);
}
void TEconomyDataCalc::HandleDataNameChangeWeather(const QString& OldName, const QString& NewName)
{
    RenameInEveryListPlace(*this, OldName, NewName);
}
void TEconomyDataCalc::HandleDataNameChangeFuel(const QString& OldName, const QString& NewName)
{
    RenameInEveryListPlace(*this, OldName, NewName);
}
void TEconomyDataCalc::HandleDataNameChangeElecMarket(const QString& OldName, const QString& NewName)
{
    RenameInEveryListPlace(*this, OldName, NewName);
}

// Removes the spaces next to brackets and semicolons in the payments below the revenue and
// operation roots; environment groups and items are left out. "Input ( Heat pump ; Gas )" becomes
// "Input(Heat pump;Gas)", and the space inside the name stays.
void TEconomyDataCalc::CleanSpacesAllPayments()
{
    TKVMain* main = Owner();
    if (!main) return;
    static const char* const spaces[6][2] = {{"( ", "("}, {" (", "("}, {" )", ")"}, {") ", ")"}, {" ;", ";"}, {"; ", ";"}};
    auto clean = [](TEconomyData& p) {
        QString t = p.PaymentSelectFormular();
        // Removing one space can bring another next to a bracket or semicolon, so the six pairs
        // run until a pass changes nothing. Each replacement shortens the text, so the loop ends.
        for (;;) {
            const QString before = t;
            for (const auto& s : spaces) t = ReplaceUntilGone(t, QLatin1String(s[0]), QLatin1String(s[1]));
            if (t == before) break;
        }
        if (t != p.PaymentSelectFormular()) p.SetPaymentSelectFormular(t);
    };
    for (TKVBaseData* root : {FRevenuesRoot, FOperationRoot})
        if (TKVSubData* node = main->GetSubData(root)) WalkFormulaItems(*node, false, clean);
}

// Gives the level of an item below the revenue or operation root. An item directly below the root
// has 1, one inside two nested groups has 3, and a group counts itself. Items are compared by
// address, so a copy is not found and gives 0, as does an item elsewhere.
int32_t TEconomyDataCalc::FolderDepth(const TEconomyData& AEconomyData) const
{
    TKVMain* main = Owner();
    if (!main) return 0;
    int32_t depth = 0;
    bool found = false;
    std::function<void(const TKVSubData&)> walk = [&](const TKVSubData& Node) {
        for (int32_t i = 0; i < Node.SubData().Count() && !found; ++i) {
            const TKVSubData& c = Node.SubData().Items(i);
            const auto* p = dynamic_cast<const TEconomyData*>(c.BaseData());
            if (!p) continue;
            if (p->PaymentType() == ptPaymentGroup || p->PaymentType() == ptEnvironmentGroup) {
                // The group is counted before its contents are searched, so on a find depth
                // already holds all groups on the path.
                ++depth;
                if (p == &AEconomyData) {
                    found = true;
                    return;
                }
                walk(c);
                // A group without the item is taken off again; after a find the count must stay as
                // it is while the recursion returns.
                if (!found) --depth;
            } else if (p == &AEconomyData) {
                ++depth;
                found = true;
            }
        }
    };
    // After a search without a find depth is back at 0, so the second root starts from a clean
    // count.
    for (TKVBaseData* root : {FRevenuesRoot, FOperationRoot})
        if (TKVSubData* node = main->GetSubData(root); node && !found) walk(*node);
    return found ? depth : 0;
}

}  // namespace kx
