/*
 * Lets the user pick one resource from a combo box and stores its index for the production plan.
 * The caller sets lRepSetUp, calls FillResourceList and then exec(). The outcome does not travel
 * through the return value of exec(): OK writes FuelIndex, Cancel raises the shared cancel flag,
 * and the registered ResourceSelect function reads that flag to answer its caller.
 */
#include "reports/ui/SetUpProdPlanFrm.h"

#include "document/KXSingletons.h"
#include "reports/engine/ReportSetupValues.h"
#include "sites/FuelDataCalc.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace kx {

TSetUpProdPlanForm::TSetUpProdPlanForm(QWidget* Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("SetUpProdPlanForm"));
    setWindowTitle(QStringLiteral("SetUpProdPlanForm"));
    resize(371, 140);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    gbWholeForm = new QGroupBox(this);
    gbWholeForm->setObjectName(QStringLiteral("gbWholeForm"));
    outer->addWidget(gbWholeForm);
    auto* whole = new QVBoxLayout(gbWholeForm);
    gbShowPayLines = new QGroupBox(gbWholeForm);
    gbShowPayLines->setObjectName(QStringLiteral("gbShowPayLines"));
    gbShowPayLines->setFlat(true);
    gbShowPayLines->setMinimumHeight(85);
    whole->addWidget(gbShowPayLines);
    auto* top = new QHBoxLayout(gbShowPayLines);
    cxComboBox1 = new QComboBox(gbShowPayLines);
    cxComboBox1->setObjectName(QStringLiteral("cxComboBox1"));
    // Shown while no entry is selected, as in a project without energy types.
    cxComboBox1->setPlaceholderText(QStringLiteral("Select resource"));
    cxComboBox1->setMinimumWidth(150);
    top->addStretch();
    top->addWidget(cxComboBox1);
    top->addStretch();
    gbButtom = new QGroupBox(gbWholeForm);
    gbButtom->setObjectName(QStringLiteral("gbButtom"));
    gbButtom->setFixedHeight(40);
    gbButtom->setStyleSheet(QStringLiteral("QGroupBox { border: none; }"));
    whole->addWidget(gbButtom);
    auto* buttons = new QHBoxLayout(gbButtom);
    btnOK = new QPushButton(QStringLiteral("OK"), gbButtom);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), gbButtom);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    buttons->addStretch();
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
}

// Entries are added in fuel order with none left out, so an entry's position is the fuel index
// that btnOKClick stores. Sorting or filtering the list would make OK store the index of another
// fuel.
void TSetUpProdPlanForm::FillResourceList()
{
    cxComboBox1->clear();
    if (TFuelDataCalc* fuels = GetFuelDataCalc())
        for (int32_t i = 0; i < fuels->FuelCount(); ++i) cxComboBox1->addItem(fuels->FuelName(i));
    if (cxComboBox1->count() > 0 && lRepSetUp) {
        // An index that no longer fits falls back to the first entry: FuelIndex 5 with three fuels
        // selects 0.
        const int32_t at = lRepSetUp->FuelIndex;
        cxComboBox1->setCurrentIndex(at >= 0 && at < cxComboBox1->count() ? at : 0);
    }
}

void TSetUpProdPlanForm::btnOKClick()
{
    // With an empty list this stores -1, which FillResourceList replaces by 0 once there are
    // entries.
    if (lRepSetUp) lRepSetUp->FuelIndex = cxComboBox1->currentIndex();
    accept();
}

void TSetUpProdPlanForm::btnCancelClick()
{
    // This flag, not the result of reject(), is what tells ResourceSelect that the user cancelled.
    ReportSetupValues().ReportSetupCancelled = true;
    reject();
}

void ShowProductionPlanSetup(TKVBaseReportForm& ReportForm)
{
    TSetUpProdPlanForm form;
    form.lRepForm = &ReportForm;
    // Has to be set before FillResourceList, which reads the current FuelIndex through it;
    // btnOKClick stores nothing while it is null.
    form.lRepSetUp = &ReportSetupConfig();
    form.FillResourceList();
    form.exec();
}

void RegisterProductionPlanSetup()
{
    // Closing with the window's own button keeps the resource but still runs the plan again.
    ReportSetupDialogs().ResourceSelect = [](TKVBaseReportForm& Report) {
        ShowProductionPlanSetup(Report);
        return !ReportSetupValues().ReportSetupCancelled;
    };
}

}  // namespace kx
