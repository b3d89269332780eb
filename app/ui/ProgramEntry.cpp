#include "app/ui/ProgramEntry.h"

#include "app/StartStep.h"
#include "app/Startup.h"
#include "app/ui/KXBackstageViewFrm.h"
#include "app/ui/KXMainFrm.h"
#include "app/ui/KXRibbon.h"
#include "app/ui/RecentFilesNFoldersFrm.h"
#include "app/ui/MainFormServices.h"
#include "app/ui/ProjectIDForm.h"
#include "app/ui/ProjectSetupRibbon.h"
#include "app/ui/RibbonScreentipData.h"
#include "app/ui/UnknownDataFieldsListFrm.h"
#include "document/RepFormDataRegister.h"
#include "document/Setting.h"
#include "document/KVMain.h"
#include "economy/EcoDataCalc.h"
#include "economy/ui/KVBaseReportEcoWnd.h"

#include <QtGui/QIcon>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QApplication>

#include <cstdio>
#include <memory>
#include <optional>

namespace kx {

namespace {
TKXBackstageViewForm* BackstageOf(TKXMainForm& Form)
{
    return Form.findChild<TKXBackstageViewForm*>(QStringLiteral("KXBackstageViewForm"), Qt::FindDirectChildrenOnly);
}

QMenu* OldFileMenu(TKXMainForm& Form)
{
    if (!Form.menuBar()) return nullptr;
    for (QAction* a : Form.menuBar()->actions())
        if (a->menu() && a->text() == QLatin1String("&File")) return a->menu();
    return nullptr;
}

// The start page behind the ribbon's "File" button, with the window's open commands.
void InstallBackstageHooks(TMainFormServices& services)
{
    services.SetupBackstage = [](TKXMainForm& Form) {
        TKXBackstageViewForm* view = BackstageOf(Form);
        if (!view) {
            view = new TKXBackstageViewForm(&Form);
            view->hide();
            QObject::connect(Form.Ribbon()->ApplicationButton(), &QToolButton::clicked, view, [view] { view->Popup(); });
        }
        TBackstageViewSetupInput input;
        input.kxMain = &Form;
        input.ribbonMain = Form.Ribbon();
        input.oldFileSubItem = OldFileMenu(Form);
        input.OpenRecentForward = [&Form](const QString& FileName) { Form.LoadRecentFile(FileName); };
        input.OpenKXLoadBtnForward = [&Form](QObject* Sender) {
            if (auto* page = qobject_cast<TRecentFilesNFoldersForm*>(Sender)) {
                Form.SetDialogFolder(page->SelectedPathToOpen);
                Form.LoadBtnClick(TLoadSender::lsRecentPage);
            } else {
                Form.LoadBtnClick(TLoadSender::lsBackstage);
            }
        };
        view->SetupForm(input);
    };
    services.OpenBackstage = [](TKXMainForm& Form) {
        if (TKXBackstageViewForm* view = BackstageOf(Form)) view->Popup();
    };
    services.HideBackstage = [](TKXMainForm& Form) {
        if (TKXBackstageViewForm* view = BackstageOf(Form)) view->hide();
    };
    services.BackstageHidden = [](TKXMainForm& Form) {
        TKXBackstageViewForm* view = BackstageOf(Form);
        return view && view->isHidden();
    };
}
}  // namespace

void RegisterAppUi(TStartup& Startup)
{
    RegisterUnknownDataFieldsListWindow();
    Startup.UnitList().Add(QStringLiteral("UnknownDataFieldsList"), [] { UnregisterUnknownDataFieldsListWindow(); });
    // The economy reports opened from the tree or the ribbon show in their window.
    RegisterEconomyUi();
    Startup.UnitList().Add(QStringLiteral("EconomyUi"), [] { UnregisterEconomyUi(); });
    TMainFormServices& services = MainFormServices();
    // Report buttons open their report through the report windows' factory unless a
    // later windows layer takes the hook over.
    if (!services.OpenReport)
        services.OpenReport = [](TKXMainForm&, int32_t ReportID, int32_t YearIndex) {
            OpenReportByID(ReportID, YearIndex);
        };
    // The export commands: the report of that place in the report tree writes its export.
    services.ExportReport = [](TKXMainForm&, int32_t ReportNdx) {
        TKVMain* alt = CurrentKVMain();
        if (alt && ReportNdx >= 0 && size_t(ReportNdx) < alt->Report().size())
            ExportReportByID(alt->Report()[size_t(ReportNdx)].FBaseID);
    };
    services.CloseResultWindows = [] { ReleaseOpenedReportForms(); };
    // A loaded alternative's payment selection formulas lose their blanks next to
    // brackets and semicolons.
    services.TidyPaymentSelectionFormulas = [](TKVMain& Alt) {
        TCurrentKVMainGuard keep;
        SetCurrentKVMain(&Alt);
        if (TEconomyDataCalc* eco = GetEconomyDataCalc()) eco->CleanSpacesAllPayments();
    };
    services.UpdateAlternativeControls = [](TKXMainForm& Form) { Form.UpdateAlternativeControls(); };
    services.LaunchInstance = &StartProgramInstance;
    services.ShellOpen = &DesktopShellOpen;
    // The commands' screen tips and the "Dev" tab's round trip of their file.
    InstallScreentipHooks();
    InstallBackstageHooks(services);
    Startup.UnitList().Add(QStringLiteral("MainFormServices"), [] { MainFormServices() = {}; });
    // The project set-up, economy and external-conditions tabs of the ribbon.
    RegisterRibbonTabs(Startup);
    // The project identification window of the ribbon's set-up buttons and the tree.
    RegisterProjectIDForm();
}

int RunMainWindow(TStartup& Startup)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app) return 1;
    const auto& tradingWindow = MainFormServices().CreateTradingMainWindow;
    if (Startup.TradingModuleIsMainApplication() && !tradingWindow) {
        // Without the trading module's windows the program starts as Kalorimax rather
        // than not at all.
        std::fprintf(stderr, "The trading module is not part of this build; Kalorimax starts instead.\n");
        if (TSettings* s = Settings()) s->MainApplication = maKaloriMax;
    }
    if (Startup.TradingModuleIsMainApplication() && tradingWindow) {
        // The trading window is the main window: the planning tool's window lives in one
        // of its tabs, and closing the trading window ends the program.
        std::unique_ptr<QMainWindow> trading = tradingWindow(std::make_unique<TKXMainForm>());
        trading->setAttribute(Qt::WA_QuitOnClose, true);
        trading->showMaximized();
        int code = app->exec();
        code = std::max(code, trading->property("kxExitCode").toInt());
        trading.reset();
        return code;
    }
    std::optional<TStartStep> step(std::in_place, QStringLiteral("creating the main window (settings file \"%1\")").arg(StartSettingsFile()));
    auto form = std::make_unique<TKXMainForm>();
    // Closing the main window ends the program, whatever other windows are open: the
    // report windows have no parent and would keep the message loop running. Queued, so
    // that the main window is gone from the screen first; dropped with the window.
    QObject::connect(
        form.get(), &TKXMainForm::Closed, form.get(),
        [main = form.get()] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w != main && w->isVisible()) w->close();
            QCoreApplication::exit(0);
        },
        Qt::QueuedConnection);
    form->setAttribute(Qt::WA_QuitOnClose, true);
    step.emplace(QStringLiteral("showing the main window (settings file \"%1\")").arg(StartSettingsFile()));
    form->ShowAsLeft();
    step.reset();
    int code = 0;
    if (!form->ClosedDuringShow() && form->isVisible()) code = app->exec();
    code = std::max(code, form->ExitCode());
    form.reset();
    return code;
}

}  // namespace kx
