// A picture of the Sankey page drawing an export from a file, without a project:
//     kx_tests_compare --kx-child SankeyPageScreenshot <picture.png> [<export.csv>]
// (the export defaults to the page's own test fixture).
#ifdef KX_HAVE_WEBENGINE
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <cstdio>

#include "compare/ui/SankeyFrm.h"
#include "tests/app/StartedProgram.h"
#include "tests/compare/WebHostFixture.h"
#include "tests/support/TestSupport.h"

// Hands the host the CSV lines as a message before the page is attached, waits until the page's
// body state reads drawn or error, then grabs the widget into a PNG. The exit code is 1 when the
// CSV cannot be read, otherwise what ReportPicture makes of the result.
KX_TEST_CHILD(SankeyPageScreenshot)
{
    using namespace kx;
    test::SwitchOffSandboxAsRoot();
    const QString picture = args.value(0, QStringLiteral("/tmp/kx-sankey.png"));
    const QString csv = args.value(
        1, QDir(test::DataDir()).filePath(QStringLiteral("../../compare/WebElements/test/fixtures/plant.csv")));
    QFile f(csv);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(csv));
        return 1;
    }
    // Splits at CRLF only: text with bare LF would stay one line. The empty part after a final
    // line break is dropped.
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    const TWebTranslations texts = TSankeyForm::SankeyTranslations();
    TWebApplicationForm host(QStringLiteral("sankey/index.html"));
    host.SetUserDataFolder(test::NewTempFolder(QStringLiteral("shot")));
    host.SetTranslations(&texts);
    host.resize(1200, 700);
    host.SendMessage(QStringLiteral("sankey-data"), TSankeyForm::SankeyDataMessage(lines));
    host.AttachTo(nullptr);
    const QString state = test::EvalUntil(host, QStringLiteral("document.body.dataset.state"), [](const QVariant& V) {
                              return V.toString() == QLatin1String("drawn") || V.toString() == QLatin1String("error");
                          }).toString();
    // The state comes from the DOM, but grab() copies painted pixels, so painting gets time to
    // follow.
    test::ProcessEventsFor(1500);
    // Any state but drawn skips the grab, and no picture is written.
    const bool saved = state == QLatin1String("drawn") && host.grab().save(picture, "PNG");
    return test::ReportPicture(saved, picture);
}
#endif
