// "kx_tests_app --kx-child BackstageScreenshot <file.png>" starts the program with its
// main window, opens the three example projects one after the other, closes them and
// saves a picture of the start page behind the "File" button with its recent files and
// the preview of the newest one, and the online pane showing a page served from
// 127.0.0.1, for looking at under a real (or virtual, Xvfb) X display; see docs/testing.md.
#include "app/Startup.h"
#include "app/ui/KXMainFrm.h"
#include "app/ui/KXRibbon.h"
#include "app/ui/KXBackstageViewFrm.h"
#include "foundation/QELVerRegDm.h"
#include "tests/app/LocalWebServer.h"
#include "tests/app/StartedProgram.h"
#include "tests/support/TestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtWidgets/QToolButton>

KX_TEST_CHILD(BackstageScreenshot)
{
    using namespace kx;
    const QString file = args.value(0, QStringLiteral("/tmp/kx-backstage.png"));
    std::unique_ptr<TStartup> startup;
    if (kx::test::StartProgramForPicture(startup, "shot") != 0) return 1;
    kx::test::TWebViewSwitch web(true);
    kx::test::TLocalWebServer server;
    server.Pages[QStringLiteral("/redirectUrl.php")] =
        "<html><head><title>Kalorimax online</title></head>"
        "<body style='font-family:sans-serif;background:#f4f7fb;color:#223;margin:24px'>"
        "<h2 style='color:#2b579a'>Kalorimax online</h2>"
        "<p>News, courses and the manual appear here when the program is online.</p>"
        "<h3>Courses</h3><ul><li>District heating with heat pumps</li><li>Operation strategies</li></ul>"
        "<p><a href='https://www.kalorimax.com/' target='_blank'>Open in your browser</a></p></body></html>";
    if (server.Listen())
        QELVerReg()->AXWriteString(QStringLiteral("UI"), QStringLiteral("OnlineInfoHost"), server.Root());
    const QString examples = QCoreApplication::applicationDirPath() + QStringLiteral("/" KX_EXAMPLES_RELATIVE_PATH);
    const QString dir = kx::test::NewTempFolder(QStringLiteral("recent"));
    bool saved = false;
    {
        TKXMainForm form;
        form.resize(1600, 900);
        form.show();
        for (const char* name : {"SolarHeatPump.kxpx", "TwoSiteHeatLine.kxpx", "DistrictHeating.kxpx"}) {
            const QString target = dir + QLatin1Char('/') + QString::fromLatin1(name);
            QFile::copy(examples + QLatin1Char('/') + QString::fromLatin1(name), target);
            form.LoadProject(target, false);
        }
        form.CreateNewProject();
        form.Ribbon()->ApplicationButton()->click();
        // The web engine takes its time for the first page.
        kx::test::ProcessEventsFor(TKXBackstageViewForm::HasWebView() ? 4000 : 800);
        saved = form.grab().save(file, "PNG");
    }
    return kx::test::ReportPicture(saved, file);
}
