// The economy base data of an alternative: the currency, the inflation index, the
// calculation interest rate, the user's key-figure ratios, display switches of the
// investment and operation-income reports, and the item that carries the project's
// total payments.
#pragma once

#include "document/KVBaseData.h"
#include "economy/EconomyData.h"
#include "economy/RatioType.h"
#include "formula/KXArtExpression.h"

#include <functional>

namespace kx {

class TecoExtCondBaseData : public TKVBaseData {
    KX_STREAMED_CLASS(TecoExtCondBaseData)
public:
    TecoExtCondBaseData();
    ~TecoExtCondBaseData() override;

    // The base check, a deleted inflation index (investment and budget modules), and
    // the ratio formulas when the ratios are in use.
    TStatus GetStatus() override;
    // A ratio's formula names DataName.
    bool NamesInFormula(const QString& DataName) const override;
    void PreSetData() override;
    void PostSetData() override;

    const QString& Currency() const { return FCurrency; }
    void SetCurrency(const QString& Value);
    uint32_t IndexID() const { return FIndexID; }
    void SetIndexID(uint32_t Value);
    // Percent per year.
    double CalcRate() const { return FCalcRate; }
    void SetCalcRate(double Value);
    const TRatioTypeColl& Ratios() const { return FRatios; }
    TRatioTypeColl& Ratios() { return FRatios; }
    void SetRatios(const TRatioTypeColl& Value) { FRatios.Assign(Value); }
    bool ShowInvestchecked() const { return FShowInvestchecked; }
    void SetShowInvestchecked(bool Value);
    bool ShowIRRChecked() const { return FShowIRRChecked; }
    void SetShowIRRChecked(bool Value);
    bool IRRMonthlyBased() const { return FIRRMonthlyBased; }
    void SetIRRMonthlyBased(bool Value);
    bool Ratiochecked() const { return FRatiochecked; }
    void SetRatiochecked(bool Value);
    bool ShowOperationIncomeProductionGraphic() const { return FShowOperationIncomeProductionGraphic; }
    void SetShowOperationIncomeProductionGraphic(bool Value) { FShowOperationIncomeProductionGraphic = Value; }
    const TEconomyData& TotalPaymentData() const { return FTotalPaymentData; }
    TEconomyData& TotalPaymentData() { return FTotalPaymentData; }
    void SetTotalPaymentData(const TEconomyData& Value) { FTotalPaymentData.Assign(Value); }

    // The value of a ratio's expression (set up with the key-figure functions and the
    // ratio's formula) in year Year.
    double CalcRatio(int32_t Year, TKXArtExpression& Expr) const;
    // Tests the ratio formulas of the current economy base; the first failure adds an
    // error line to it and ends the check with false.
    bool FormularsOk(bool Silent);

    // The economy base editor's notifications around writing its controls.
    static std::function<void(TecoExtCondBaseData&)> OnPreSetData;
    static std::function<void(TecoExtCondBaseData&)> OnPostSetData;

protected:
    void AssignTo(TPersistent& Dest) const override;

private:
    QString FCurrency;
    uint32_t FIndexID = 0;
    double FCalcRate = 0;
    TRatioTypeColl FRatios;
    bool FShowInvestchecked = false;
    bool FShowIRRChecked = false;
    bool FIRRMonthlyBased = false;
    bool FRatiochecked = false;
    bool FShowOperationIncomeProductionGraphic = true;
    TEconomyData FTotalPaymentData;
};

}  // namespace kx
