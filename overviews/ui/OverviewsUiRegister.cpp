#include "overviews/ui/InvestigatorSelectorWnd.h"
#include "overviews/ui/OverviewsUiRegister.h"

#include "app/Startup.h"
#include "app/ui/KXMainFrm.h"
#include "app/ui/MainFormServices.h"
#include "document/KVMain.h"
#include "document/NeighbourServices.h"
#include "overviews/ui/ErrorListForm.h"
#include "overviews/ui/ExportForm.h"
#include "overviews/ui/KVDataGroupForm.h"
#include "overviews/ui/KVNodeDialog.h"
#include "overviews/ui/KXDataGroupOverview.h"
#include "overviews/ui/KXDataOverviewBaseForm.h"
#include "overviews/ui/KXDataOverviewECUForm.h"
#include "overviews/ui/KXDataOverviewFinancingForm.h"
#include "overviews/ui/KXDataOverviewInvestmentsForm.h"
#include "overviews/ui/KXDataOverviewTimeSeriesForm.h"
#include "document/FormDataRegister.h"
#include "overviews/ui/KXDataMainForm.h"
#include "overviews/ui/RestrictedPeriodControlsFrame.h"
#include "document/KVSubData.h"
#include "document/ui/KVBaseForm.h"
#include "document/ui/KVMainDataForms.h"

#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

namespace kx {

namespace {

// The main window's panel the error and warning windows dock into.
QWidget* ErrorListHost(TKXMainForm& Form) { return Form.findChild<QWidget*>(QStringLiteral("cxGroupBox1")); }

void RegisterErrorLists()
{
    MainFormServices().ShowErrorList = [](TKXMainForm& Form, bool Warnings) {
        if (Warnings)
            ShowWarningList(ErrorListHost(Form));
        else
            ShowErrorList(ErrorListHost(Form), false);
    };
    MainFormServices().RefreshErrorList = [](TKXMainForm&) { RefreshOpenErrorLists(); };
    // The show-report operation: the alternative is not ready for calculation.
    KVMainHooks().ShowErrorList = [](bool MissingData) {
        auto* form = dynamic_cast<TKXMainForm*>(GetMainWindowIntf());
        ShowErrorList(form ? ErrorListHost(*form) : nullptr, MissingData);
    };
}

// The show-report operation asks for the export set-up of a report shown for an export.
void RegisterExportSetup()
{
    KVMainHooks().ShowExportSetup = [](const QString& ReportName) { ShowExportSetup(ExportTypeOfReport(ReportName)); };
}

// The modal data dialog with a fresh form of the node's class: the form shows the node,
// OK asks it to check and write its data. Nodes without a form keep the node dialog.
bool RunFormDialog(TKVSubData* SD, QString& EnteredName)
{
    TKVMain* alt = AlternativeOf(SD);
    TKVBaseForm* probe = alt ? FormOfNode(*alt, SD) : nullptr;
    const QString cls = probe ? probe->FormClassName() : QString();
    std::unique_ptr<TKVBaseForm> form(cls.isEmpty() ? nullptr : CreateDataForm(cls));
    if (!form) return RunNodeDialog(SD, EnteredName);
    QDialog dlg(GetMainWindowIntf() ? dynamic_cast<QWidget*>(GetMainWindowIntf()) : nullptr);
    dlg.setObjectName(QStringLiteral("KVBaseFormDialog"));
    dlg.setWindowTitle(NodeDialogCaption(*SD));
    auto* l = new QVBoxLayout(&dlg);
    TKVBaseForm* f = form.release();
    f->setParent(&dlg);
    l->addWidget(f, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    l->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, [&dlg, f] {
        if (f->CheckDataBeforeClose()) dlg.accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    f->FKVSubData = SD;
    f->GetData();
    if (dlg.exec() != QDialog::Accepted) return false;
    f->SetData();
    EnteredName.clear();
    if (auto* site = f->findChild<QLineEdit*>(QStringLiteral("lDataNameEdit")); site && site->isVisibleTo(f))
        EnteredName = site->text().trimmed();
    return true;
}

// "Open" and a double click in the data tree edit the item in the modal data dialog.
void RegisterDataDialog() { KVMainHooks().RunDataDialog = &RunFormDialog; }

// Each alternative's data forms live in its data main window's page control.
void RegisterDataForms()
{
    MainFormServices().InsertDataForms = [](TKVMain& Alt, QWidget* DataMainWindow) {
        auto* w = dynamic_cast<TKXDataMainWindowBase*>(DataMainWindow);
        InsertDataForms(Alt, w ? w->PageControl() : nullptr);
        Alt.InsertReports(w ? w->ReportPageControl() : nullptr);
    };
    MainFormServices().ActiveEditingWindow = [](TKXMainForm&) -> QWidget* {
        TKVMain* alt = CurrentKVMain();
        return alt ? ActiveDataForm(*alt) : nullptr;
    };
    CategoryFormLookup() = [](const QString& FormClassName) -> IKVCategoryForm* {
        TKVMain* alt = CurrentKVMain();
        return alt ? GetOrCreateDataForm(*alt, FormClassName) : nullptr;
    };
}

// A category without a grid of its own lists its items and groups.
void RegisterDefaultOverview()
{
    OverviewFormRegister().RegisterOverviewFormClass(QLatin1String(DefaultOverviewFormClassName),
                                                     [] { return new TKXDataGroupOverview(); });
}

// The economy's grids of investments and financing items.
void RegisterEconomyOverviews()
{
    OverviewFormRegister().RegisterOverviewFormClass(QStringLiteral("TKXDataOverviewInvestmentsForm"),
                                                     [] { return new TKXDataOverviewInvestmentsForm(); });
    OverviewFormRegister().RegisterOverviewFormClass(QStringLiteral("TKXDataOverviewFinancingForm"),
                                                     [] { return new TKXDataOverviewFinancingForm(); });
}

// The energy conversion units' grid.
void RegisterUnitOverviews()
{
    OverviewFormRegister().RegisterOverviewFormClass(QStringLiteral("TKXDataOverviewECUForm"),
                                                     [] { return new TKXDataOverviewECUForm(); });
}

// The external conditions' grid of series, functions and indexes.
void RegisterTimeSeriesOverview()
{
    OverviewFormRegister().RegisterOverviewFormClass(QStringLiteral("TKXDataOverviewTimeSeriesForm"),
                                                     [] { return new TKXDataOverviewTimeSeriesForm(); });
}

}  // namespace

void RegisterOverviewsUi(TStartup& Startup)
{
    RegisterDataMainWindow(Startup);
    RegisterDataGroupClasses();
    RegisterErrorLists();
    RegisterExportSetup();
    RegisterDataDialog();
    RegisterRestrictedPeriodFrame();
    RegisterDataForms();
    RegisterDefaultOverview();
    RegisterEconomyOverviews();
    RegisterUnitOverviews();
    RegisterTimeSeriesOverview();
    RegisterInvestigatorSelectorWindow();
}

}  // namespace kx
