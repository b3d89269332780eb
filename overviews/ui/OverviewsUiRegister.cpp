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
#include "document/FormDataRegister.h"
#include "overviews/ui/KXDataMainForm.h"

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

// "Open" and a double click in the data tree edit the item in the modal data dialog.
void RegisterDataDialog() { KVMainHooks().RunDataDialog = &RunNodeDialog; }

// A category without a grid of its own lists its items and groups.
void RegisterDefaultOverview()
{
    OverviewFormRegister().RegisterOverviewFormClass(QLatin1String(DefaultOverviewFormClassName),
                                                     [] { return new TKXDataGroupOverview(); });
}

}  // namespace

void RegisterOverviewsUi(TStartup& Startup)
{
    RegisterDataMainWindow(Startup);
    RegisterDataGroupClasses();
    RegisterErrorLists();
    RegisterExportSetup();
    RegisterDataDialog();
    RegisterDefaultOverview();
}

}  // namespace kx
