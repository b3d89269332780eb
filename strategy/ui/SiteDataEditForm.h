// The site data dialog: a site's name, its elevation and, for every resource whose
// transmission between sites is restricted, the minimum supply temperature the site
// requires and the minimum return temperature it delivers (formulas, stored as typed).
// It is shown in the modal data dialog for a site node (the sites form's "Edit site
// properties" command), not in the form/data register.
#pragma once

#include "document/ui/KVBaseSiteForm.h"

class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace kx {

class TSitedata;

class TSiteDataEditForm : public TKVBaseSiteForm {
    Q_OBJECT
public:
    explicit TSiteDataEditForm(QWidget* parent = nullptr);
    ~TSiteDataEditForm() override;
    QString FormClassName() const override { return QStringLiteral("TSiteDataEditForm"); }

    void GetData() override;
    void SetData() override;
    void ShowAsGraphics() override;
    void ShowFunctionList() override;
    void CheckFormula() override;

    TSitedata* Site() const;
    // The row of a resource (nullptr when the resource has none).
    QTreeWidgetItem* RowOfFuel(uint32_t FuelId) const;

    QLineEdit* txtSiteName = nullptr;
    QLineEdit* txtElevation = nullptr;
    QTreeWidget* tlSiteMain = nullptr;
    // Column indexes of tlSiteMain.
    static constexpr int colName = 0, colMinimumRequired = 1, colMinimumDelivered = 2;

private:
    void tlMainDblClick(QTreeWidgetItem* Row, int Column);
    // The formula edit the function list and the check work on (owned by the window).
    QLineEdit* FFormulaEdit = nullptr;
};

// Registers the dialog's window for the site nodes' data dialog.
void RegisterSiteDataEditForm();

}  // namespace kx
