// The taxation windows of the budget module: one taxation item (the standard tax on the
// result before tax reduced by the losses carried forward, whose formula the window
// builds, or a formula of the user's) and the "Taxation" category, which adds and loads
// taxation items.
#pragma once

#include "document/ui/KVBaseSiteForm.h"

class QButtonGroup;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace kx {

class TTaxationData;

// The standard tax formula: rate (general format, the user's decimal mark)
// "/100*Max(ResultBeforeTax-LossCarriedForward(" years ");0)".
QString BuiltTaxFormula(double Rate, int32_t Years);

class TecoTaxationFrm : public TKVBaseSiteForm {
    Q_OBJECT
public:
    explicit TecoTaxationFrm(QWidget* parent = nullptr);
    QString FormClassName() const override { return QStringLiteral("TecoTaxationFrm"); }

    void GetData() override;
    void SetData() override;
    void SetUpMenuLocal() override;
    void ShowFunctionList() override;
    void CheckFormula() override;

    void UpdateTaxFormular();
    void FormToTaxationData(TTaxationData& X);

    QGroupBox* gboTaxation = nullptr;
    QGroupBox* rgrTaxpaymentType = nullptr;
    QButtonGroup* rgrTypeButtons = nullptr;
    QLabel* lblTaxRate = nullptr;
    QDoubleSpinBox* opfTaxRate = nullptr;
    QLabel* lblPercent = nullptr;
    QLabel* lblLossCarriedForward = nullptr;
    QSpinBox* opfLossCarriedForward = nullptr;
    QLabel* lblLossForwardYears = nullptr;
    QComboBox* cboPayMonthInFinancialYear = nullptr;
    QLineEdit* opfTaxFormular = nullptr;

private:
    bool FGetDataInProgress = false;
};

class TecoTaxationBaseForm : public TKVBaseSiteForm {
    Q_OBJECT
public:
    explicit TecoTaxationBaseForm(QWidget* parent = nullptr);
    QString FormClassName() const override { return QStringLiteral("TecoTaxationBaseForm"); }

    void GetData() override;
    void SetUpMenuLocal() override;
};

}  // namespace kx
