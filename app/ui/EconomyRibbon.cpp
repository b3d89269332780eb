/*
 * Links the economy and finance groups of the ribbon to the economic data of the current
 * alternative. The Update methods copy data into the fields, and the On...Changed handlers copy
 * the fields back into the data. Updates run under TUpdatingValues and the handlers return while
 * currentlyUpdatingValues is set, so filling a field does not write half-updated values back. A
 * currency change also refreshes the finance group, whose cash account shows the currency.
 */
#include "app/ui/EconomyRibbon.h"

#include "app/ProjectIDInterpretor.h"
#include "app/ui/BarItemHelpers.h"
#include "app/ui/KXRibbon.h"
#include "document/KVMain.h"
#include "document/ProjectIDData.h"
#include "economy/EcoExtCondBaseData.h"
#include "economy/EcoInvestData.h"
#include "platform/rtl/DateUtils.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondData.h"
#include "timeseries/EcoIndexData.h"

namespace kx {

TEconomyControls::TEconomyControls(TKXRibbonGroup* RibbonGroup, TKVMainSyncProcedure Proc)
    : TSyncRibbonControlsGroup(RibbonGroup, std::move(Proc))
{
    currencyField = BindEditItem(QStringLiteral("bcbCurrency"), true, 0);
    inflationField = BindEditItem(QStringLiteral("bcbInterest"), true, 0);
    discountField = BindEditItem(QStringLiteral("spnDiscount"), true, 1);
    keyFiguresButton = NeedItem(QStringLiteral("bbtEcoKeyFigures"));
}

// The group is also kept in body, because UpdateFinanceFromData hides or shows it as a whole.
TFinanceControls::TFinanceControls(TKXRibbonGroup* RibbonGroup, TKVMainSyncProcedure Proc)
    : TSyncRibbonControlsGroup(RibbonGroup, std::move(Proc)), body(RibbonGroup)
{
    AnnualInterestPositive = BindEditItem(QStringLiteral("spnAnulIntPos"), true, 1);
    AnnualInterestNegative = BindEditItem(QStringLiteral("spnAnulIntNeg"), true, 1);
    CashAccount = BindEditItem(QStringLiteral("ceCashAccount"), true, 1);
    CashAccountDateLabel = BindEditItem(QStringLiteral("lbCashAccountDate"), false, 0);
}

namespace {

// Decides how much of the ribbon is shown: modules 2 and 5 get all economy items and the finance
// group, others just the currency and the key figures button.
bool ProjectingModule()
{
    const int32_t m = TProjectIDInterpretor::CurrentModule();
    return m == 2 || m == 5;
}

}  // namespace

// Both pointers are borrowed from groups handed to AddControlGroup, so they are cleared before the
// base class releases the groups. The null tests in the other methods then make later calls do
// nothing.
void TEconomyRibbon::ReleaseControlGroups()
{
    EconomyControls = nullptr;
    FinanceControls = nullptr;
    TRibbonTabInstance::ReleaseControlGroups();
}

void TEconomyRibbon::AssignEconomyControls(TKXRibbonGroup* RibbonGroup)
{
    auto g = std::make_unique<TEconomyControls>(RibbonGroup, [this](TKVMain& Alt) { OnEconomyChanged(Alt); });
    // Has to be taken before the move below, which leaves g empty.
    EconomyControls = g.get();
    // The list of indexes follows the project whenever the user enters the field.
    EconomyControls->inflationField->OnEnter = [this](TKXBarEditItem*) { UpdateInflationIndexItems(); };
    AddControlGroup(std::move(g));
}

void TEconomyRibbon::AssignFinanceControls(TKXRibbonGroup* RibbonGroup)
{
    auto g = std::make_unique<TFinanceControls>(RibbonGroup, [this](TKVMain& Alt) { OnFinanceChanged(Alt); });
    FinanceControls = g.get();
    AddControlGroup(std::move(g));
}

// Without an alternative or economy data the economy fields stay as they are, but the finance
// group is still updated.
void TEconomyRibbon::UpdateEconomyFromData()
{
    TKVMain* alt = CurrentKVMain();
    TecoExtCondBaseData* root = alt ? EconomyRootOf(*alt) : nullptr;
    if (EconomyControls && root) {
        TUpdatingValues updating(*this);
        TEconomyControls& c = *EconomyControls;
        if (c.currencyField->Items().isEmpty()) BarComboAddItems(*c.currencyField, {"EUR", "DKK", "$"});
        // A project currency outside the standard three is appended, so "SEK" becomes the fourth
        // entry and can be shown as a list value.
        if (!c.currencyField->Items().contains(root->Currency())) BarComboAddItem(*c.currencyField, root->Currency());
        c.currencyField->SetEditValue(root->Currency());
        UpdateInflationIndexItems();
        c.discountField->SetEditValue(root->CalcRate());
        c.currencyField->SetEditWidth(50);
        if (ProjectingModule()) {
            for (QWidget* w : c.ribbonGroup()->Items()) w->setVisible(true);
        } else {
            // The currency field takes over the width of the inflation field, which is hidden in
            // this case. All items are hidden first, then the two that remain are shown again.
            c.currencyField->SetEditWidth(c.inflationField->EditWidth());
            for (QWidget* w : c.ribbonGroup()->Items()) w->setVisible(false);
            c.currencyField->setVisible(true);
            c.keyFiguresButton->setVisible(true);
        }
    }
    UpdateFinanceFromData();
}

void TEconomyRibbon::UpdateFinanceFromData()
{
    if (!FinanceControls) return;
    TUpdatingValues updating(*this);
    TFinanceControls& c = *FinanceControls;
    TKVMain* alt = CurrentKVMain();
    if (TEcoFinanceBaseData* f = alt ? FinanceBaseOf(*alt) : nullptr) {
        c.AnnualInterestNegative->SetEditValue(f->CashAccountNegative());
        c.AnnualInterestPositive->SetEditValue(f->CashAccountPositive());
        c.CashAccount->SetEditValue(f->OpeningCashAccount());
        const TecoExtCondBaseData* root = EconomyRootOf(*alt);
        // The currency is part of the number format, giving "#,##0.00 EUR", so this has to run
        // again whenever the currency changes.
        c.CashAccount->SetDisplayFormat(QStringLiteral("#,##0.00 ") + (root ? root->Currency() : QString()));
        if (const TExtCond* ec = ExtCondOf(*alt))
            c.CashAccountDateLabel->SetCaption(QStringLiteral("at ") + FormatDateTime(QStringLiteral("ddddd"), ec->GetCalcStart()));
    }
    // Runs even without finance data, so the group's visibility follows the module alone.
    if (c.body) c.body->SetGroupHidden(!ProjectingModule());
}

// Rebuilds the index list and selects the project's index. Besides filling the field it can change
// the data: when the project has no index at all, the stored index id is reset to 0.
void TEconomyRibbon::UpdateInflationIndexItems()
{
    if (!EconomyControls) return;
    TUpdatingValues updating(*this);
    TKXBarEditItem& field = *EconomyControls->inflationField;
    QStringList names{QStringLiteral("(Select index)")};
    // names and ids run in parallel, so each name needs its id at the same position. Entry 0 is
    // the placeholder with id 0, meaning no index.
    std::vector<uint32_t> ids{0};
    TKVMain* alt = CurrentKVMain();
    TExtCondCalc* ec = GetExtCondCalc();
    if (TKVSubData* group = ec ? ec->GetIndexSubData() : nullptr)
        for (int32_t i = 0; i < group->SubData().Count(); ++i) {
            auto* index = dynamic_cast<TIndexData*>(group->SubData().Items(i).BaseData());
            if (!index || index->GetSubDataType() != 20) continue;
            names << index->GetDataName();
            ids.push_back(index->UniqueID());
        }
    field.SetItems(names, ids);
    TecoExtCondBaseData* root = alt ? EconomyRootOf(*alt) : nullptr;
    if (!root) return;
    if (field.Items().size() == 1) root->SetIndexID(0);
    // With ids 0, 7 and 9 and a stored id of 9 the result is 2. An id that is not in the list
    // leaves 0, the placeholder.
    int selected = 0;
    for (int i = 1; i < field.Items().size(); ++i)
        if (field.ItemId(i) == root->IndexID()) selected = i;
    SetBarComboItemIndex(field, selected);
}

// Writes all three fields whichever of them changed. Returns early during an update, when the
// fields may hold a mix of old and new values.
void TEconomyRibbon::OnEconomyChanged(TKVMain& AKVMain)
{
    if (currentlyUpdatingValues || !EconomyControls) return;
    TecoExtCondBaseData* root = EconomyRootOf(AKVMain);
    if (!root) return;
    TEconomyControls& c = *EconomyControls;
    root->SetCurrency(c.currencyField->TextValue());
    // The field holds text, so the id is found by position: the placeholder text is at 0 and gives
    // id 0, which clears the index.
    root->SetIndexID(c.inflationField->ItemId(BarComboIndexOf(*c.inflationField, c.inflationField->TextValue())));
    root->SetCalcRate(c.discountField->NumberValue());
    {
        // The guard covers just this block, where the field is set from the data again and a newly
        // typed currency joins the list. UpdateFinanceFromData sets up its own.
        TUpdatingValues updating(*this);
        if (!c.currencyField->Items().contains(root->Currency())) BarComboAddItem(*c.currencyField, root->Currency());
        c.currencyField->SetEditValue(root->Currency());
    }
    UpdateFinanceFromData();
}

// Like OnEconomyChanged, writes every value of its group at once; nothing else needs refreshing,
// as no other field here depends on them.
void TEconomyRibbon::OnFinanceChanged(TKVMain& AKVMain)
{
    if (currentlyUpdatingValues || !FinanceControls) return;
    TEcoFinanceBaseData* f = FinanceBaseOf(AKVMain);
    if (!f) return;
    f->SetCashAccountNegative(FinanceControls->AnnualInterestNegative->NumberValue());
    f->SetCashAccountPositive(FinanceControls->AnnualInterestPositive->NumberValue());
    f->SetOpeningCashAccount(FinanceControls->CashAccount->NumberValue());
}

TEconomyRibbon& GetEconomyRibbon() { return RibbonTabInstanceOf<TEconomyRibbon>(800); }

}  // namespace kx
