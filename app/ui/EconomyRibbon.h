// The project's basic economy settings on the ribbon: currency, price index for
// inflation and discount rate ("Economy"), the opening cash account with its date and
// the interest rates on the cash balance ("Financing"); a change reaches every
// alternative.
#pragma once

#include "app/ui/RibbonTabBase.h"

namespace kx {

class TEconomyControls : public TSyncRibbonControlsGroup {
public:
    TEconomyControls(TKXRibbonGroup* RibbonGroup, TKVMainSyncProcedure Proc);
    TKXBarEditItem* currencyField;
    TKXBarEditItem* inflationField;
    TKXBarEditItem* discountField;
    QWidget* keyFiguresButton;
};

class TFinanceControls : public TSyncRibbonControlsGroup {
public:
    TFinanceControls(TKXRibbonGroup* RibbonGroup, TKVMainSyncProcedure Proc);
    TKXBarEditItem* AnnualInterestPositive;
    TKXBarEditItem* AnnualInterestNegative;
    TKXBarEditItem* CashAccount;
    TKXBarEditItem* CashAccountDateLabel;
    TKXRibbonGroup* body;
};

class TEconomyRibbon : public TRibbonTabInstance {
public:
    int32_t TabID() const override { return 800; }
    void ReleaseControlGroups() override;

    void AssignEconomyControls(TKXRibbonGroup* RibbonGroup);
    void AssignFinanceControls(TKXRibbonGroup* RibbonGroup);
    void UpdateEconomyFromData();
    void UpdateFinanceFromData();
    void UpdateInflationIndexItems();
    void OnEconomyChanged(TKVMain& AKVMain);
    void OnFinanceChanged(TKVMain& AKVMain);

    TEconomyControls* EconomyControls = nullptr;
    TFinanceControls* FinanceControls = nullptr;
};

TEconomyRibbon& GetEconomyRibbon();

}  // namespace kx
