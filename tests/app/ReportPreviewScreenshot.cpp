// "kx_tests_app --kx-child ReportPreviewScreenshot <file.png>" starts the program with
// its main window, builds the district-heating plant in the new project, opens the
// monthly energy report from the ribbon (which calculates the plant first) and saves a
// picture of its preview, for looking at it under a real (or virtual, Xvfb) X display;
// see docs/testing.md.
#include "app/Startup.h"
#include "app/ui/KXMainFrm.h"
#include "app/ui/KXRibbon.h"
#include "document/KVMain.h"
#include "examples/DistrictHeatingPlant.h"
#include "foundation/QELVerRegDm.h"
#include "platform/registry/RegistryStore.h"
#include "platform/rtl/SysUtils.h"
#include "program/ProgramStart.h"
#include "reports/ui/AXPreviewForm.h"
#include "tests/app/StartedProgram.h"
#include "tests/support/TestSupport.h"

#include <QtCore/QElapsedTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QSpinBox>

#include <cstdio>

KX_TEST_CHILD(ReportPreviewScreenshot)
{
    using namespace kx;
    const QString file = args.value(0, QStringLiteral("/tmp/kx-report-preview.png"));
    std::unique_ptr<TStartup> startup;
    if (kx::test::StartProgramForPicture(startup, "shot") != 0) return 1;
    bool saved = false;
    {
        TKXMainForm form;
        form.resize(1280, 800);
        form.show();
        TKVMain& alt = *KVMainList().Items(0);
        examples::BuildDistrictHeatingPlant(alt, {});
        SetCurrentKVMain(&alt);
        QAction* monthly = form.Ribbon()->Action(QStringLiteral("bbtEnergyMonthly"));
        if (!monthly || !monthly->isEnabled()) return 1;
        monthly->trigger();
        const std::vector<TAXPreviewForm*> open = OpenReportPreviews();
        if (open.empty()) return 1;
        TAXPreviewForm* preview = open.front();
        preview->resize(1100, 760);
        preview->zoomSpinEdit->setValue(90);
        kx::test::ProcessEventsFor(1500);
        saved = preview->grab().save(file, "PNG");
    }
    return kx::test::ReportPicture(saved, file);
}
