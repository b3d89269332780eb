// "kx_tests_app --kx-child ProjectReportEditorScreenshot <file.png>" starts the program
// with its main window on the district-heating plant over three years, adds a project
// report with the third year of the production graphs, the technical catalogue and the
// annual energy report, opens it in its editor with the first entry selected and saves
// a picture of the main window, for looking at it under a real (or virtual, Xvfb) X
// display; see docs/testing.md.
#include "app/Startup.h"
#include "app/ui/KXMainFrm.h"
#include "app/ui/ReportsRibbon.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ui/KVMainDataForms.h"
#include "examples/DistrictHeatingPlant.h"
#include "reports/projectreports/ui/ProjectReportForms.h"
#include "tests/app/StartedProgram.h"
#include "tests/support/TestSupport.h"
#include "timeseries/ExtCondCalc.h"

#include <QtWidgets/QListWidget>
#include <QtWidgets/QTreeWidget>

KX_TEST_CHILD(ProjectReportEditorScreenshot)
{
    using namespace kx;
    const QString file = args.value(0, QStringLiteral("/tmp/kx-project-report-editor.png"));
    std::unique_ptr<TStartup> startup;
    if (kx::test::StartProgramForPicture(startup, "shot") != 0) return 1;
    bool saved = false;
    {
        TKXMainForm form;
        form.resize(1280, 900);
        form.show();
        TKVMain& alt = *KVMainList().Items(0);
        examples::TDistrictHeatingOptions options;
        options.Years = 3;
        examples::BuildDistrictHeatingPlant(alt, options);
        SetCurrentKVMain(&alt);
        TExtCondCalc* ext = GetExtCondCalc();
        alt.UpdateReportTree(ext->CalcStartTime(), ext->CalcEndTime());
        TKVSubData* group = TRibbonProjectReportButton::ProjectReportGroupNode();
        if (!group) return 1;
        TKVBaseData* item = alt.NewData(group, 0, true, QStringLiteral("New"), QStringLiteral("Project report"),
                                        QStringLiteral("TProjectReportData"), QStringLiteral("TProjectReportForm"));
        if (!item) return 1;
        TKVSubData* node = alt.GetSubData(item);
        StartEdit(node, true);
        auto* f = dynamic_cast<TProjectReportForm*>(ActiveDataForm(alt));
        if (!f) return 1;
        auto top = [f](int i) { return f->reportsTreeView->topLevelItem(i); };
        for (int i = 0; i < f->reportsTreeView->topLevelItemCount(); ++i) {
            const QString t = top(i)->text(0);
            if (t == QLatin1String("Production, graphic") && top(i)->childCount() > 2) {
                f->reportsTreeViewDblClick(top(i)->child(2));
                top(i)->setExpanded(true);
            }
        }
        for (const char* name : {"Catalogue of technical assumptions", "Energy conversion, annual"})
            for (int i = 0; i < f->reportsTreeView->topLevelItemCount(); ++i)
                if (top(i)->text(0) == QLatin1String(name))
                    f->reportsTreeViewDblClick(top(i)->childCount() ? top(i)->child(0) : top(i));
        f->selRepTreeView->setCurrentRow(0);
        kx::test::ProcessEventsFor(1500);
        saved = form.grab().save(file, "PNG");
    }
    return kx::test::ReportPicture(saved, file);
}
