// "kx_tests_app --kx-child MainWindowScreenshot <file.png>" starts the program's units
// and its main window on a settings file of its own and saves a picture of the window,
// for looking at it under a real (or virtual, Xvfb) X display; see docs/testing.md.
#include "app/Startup.h"
#include "app/ui/KXMainFrm.h"
#include "app/ui/KXRibbon.h"
#include "app/ui/ProgramEntry.h"
#include "program/ProgramStart.h"
#include "foundation/QELVerRegDm.h"
#include "platform/registry/RegistryStore.h"
#include "platform/rtl/SysUtils.h"
#include "tests/app/StartedProgram.h"
#include "tests/support/TestSupport.h"

#include <QtCore/QElapsedTimer>
#include <QtWidgets/QApplication>

#include <cstdio>

KX_TEST_CHILD(MainWindowScreenshot)
{
    const QString file = args.value(0, QStringLiteral("/tmp/kx-main-window.png"));
    std::unique_ptr<kx::TStartup> startup;
    if (kx::test::StartProgramForPicture(startup, "shot") != 0) return 1;
    bool saved = false;
    {
        kx::TKXMainForm form;
        form.resize(1100, 700);
        form.show();
        form.Ribbon()->ActivateTab(QStringLiteral("Home"));
        kx::test::ProcessEventsFor(1500);
        saved = form.grab().save(file, "PNG");
    }
    return kx::test::ReportPicture(saved, file);
}
