// The windows of the economy's category nodes "Revenues", "Operation expenditures" and
// "Investments": headings whose work is adding items below themselves (payments and
// payment groups, investments) and loading them from single-item files.
#pragma once

#include "document/ui/KVBaseSiteForm.h"

namespace kx {

class TKVBaseData;

// Shared by the revenues and operation-expenditures windows: the item menu starts with
// "Add payment" and "Add payment group"; the category itself is not copied or saved.
class TEcoPaymentCategoryForm : public TKVBaseSiteForm {
    Q_OBJECT
public:
    explicit TEcoPaymentCategoryForm(QWidget* parent = nullptr);

    void GetData() override;
    void SetUpMenuLocal() override;

    // A payment "Payment" below the category, opened in the edit dialog.
    TKVBaseData* AddPaymentItemClick();
    // A payment group "Payment group" below the category, not opened.
    TKVBaseData* AddPaymentGroupItemClick();
};

class TEcoRevenuesBaseForm : public TEcoPaymentCategoryForm {
    Q_OBJECT
public:
    using TEcoPaymentCategoryForm::TEcoPaymentCategoryForm;
    QString FormClassName() const override { return QStringLiteral("TEcoRevenuesBaseForm"); }
};

class TEcoOperExpBaseForm : public TEcoPaymentCategoryForm {
    Q_OBJECT
public:
    using TEcoPaymentCategoryForm::TEcoPaymentCategoryForm;
    QString FormClassName() const override { return QStringLiteral("TEcoOperExpBaseForm"); }
};

class TEcoInvestBaseForm : public TKVBaseSiteForm {
    Q_OBJECT
public:
    explicit TEcoInvestBaseForm(QWidget* parent = nullptr);
    QString FormClassName() const override { return QStringLiteral("TEcoInvestBaseForm"); }

    void GetData() override;
    void SetUpMenuLocal() override;
};

}  // namespace kx
