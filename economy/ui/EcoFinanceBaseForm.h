// The window of the "Financing" category below the economy: it adds financing items
// below itself (its item menu) and edits the project's cash account (interest on a
// positive and on a negative balance, the opening balance), which only the reference
// alternative may change.
#pragma once

#include "document/ui/KVBaseSiteForm.h"

class QDoubleSpinBox;
class QGroupBox;

namespace kx {

class TEcoFinanceBaseForm : public TKVBaseSiteForm {
    Q_OBJECT
public:
    explicit TEcoFinanceBaseForm(QWidget* parent = nullptr);
    QString FormClassName() const override { return QStringLiteral("TEcoFinanceBaseForm"); }

    void GetData() override;
    void SetData() override;
    void SetUpMenuLocal() override;

    QGroupBox* GroupBox1 = nullptr;
    QDoubleSpinBox* opfPositiveAmount = nullptr;
    QDoubleSpinBox* opfNegativeAmount = nullptr;
    QDoubleSpinBox* opfOpeningCashAccount = nullptr;
    QLabel* labOpeningCashAccount = nullptr;
    QLabel* labCurrency = nullptr;
};

}  // namespace kx
