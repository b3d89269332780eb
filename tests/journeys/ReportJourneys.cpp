// The main window's Print and Copy on the report the person looks at, and the quick
// guide with its pictures of the program.
#include "app/ui/KXMainFrm.h"
#include "tests/journeys/Journey.h"
#include "tests/journeys/Steps.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtGui/QClipboard>
#include <QtGui/QImage>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

#include <thread>

using namespace kx;
using namespace kx::journey;

namespace {

// Alt+Tab until the main window is the active one, as a person goes back to it.
void BackToMainWindow(TPerson& P)
{
    for (int round = 0; round < 6; ++round) {
        bool front = false;
        P.OnMain([&] { front = dynamic_cast<TKXMainForm*>(QApplication::activeWindow()) != nullptr; });
        if (front) return;
        P.Press(QStringLiteral("Alt+Tab"));
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
    }
    P.Fail(QStringLiteral("the main window does not come to the front"));
}

// The shown top-level window whose class is ClassName (nullptr: none), main thread.
QWidget* ShownWindowOf(const char* ClassName)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->inherits(ClassName)) return w;
    return nullptr;
}

QString PdfText(TPerson& P, const QString& Pdf)
{
    QProcess tool;
    tool.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), Pdf, QStringLiteral("-")});
    if (!tool.waitForFinished(30000) || tool.exitCode() != 0) P.Fail(QStringLiteral("pdftotext cannot read ") + Pdf);
    return QString::fromUtf8(tool.readAllStandardOutput());
}

}  // namespace

// "Production, graphic" stands over the main window: the main window's Copy puts its
// picture on the clipboard, its Print previews the printed page, which the person saves
// as PDF. Then the annual report: the main window's Copy gives the rows its preview's
// "Copy as Data" gives.
KX_JOURNEY(TheMainWindowPrintsAndCopiesTheShownReport)
{
    OpenProject(P, ExampleCopy(P, QStringLiteral("DistrictHeating.kxpx")));
    ClickTab(P, QStringLiteral("Home"));
    P.Click(QStringLiteral("Production, graphic"));
    P.WaitForWindow(QStringLiteral("Production, graphic"), 120000);
    std::this_thread::sleep_for(std::chrono::seconds(2));

    BackToMainWindow(P);
    P.Click(QStringLiteral("Copy"));
    P.Settle();
    QSize chart, copied;
    P.OnMain([&] {
        if (QWidget* w = ShownWindowOf("kx::TTimeSeriesResultForm")) chart = w->size();
        copied = QApplication::clipboard()->image().size();
    });
    if (chart.isEmpty()) P.Fail(QStringLiteral("\"Production, graphic\" is not shown any more"));
    if (copied != chart)
        P.Fail(QStringLiteral("Copy put a picture of %1 x %2 on the clipboard, the chart window is %3 x %4")
                   .arg(copied.width()).arg(copied.height()).arg(chart.width()).arg(chart.height()));

    ClickTab(P, QStringLiteral("Project Setup"));
    P.Click(QStringLiteral("Print"));
    P.WaitForWindow(QStringLiteral("Production, graphic 20"), 60000);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    P.Screenshot(QStringLiteral("printed-chart"));
    const QString pdf = P.OutputDir() + QStringLiteral("/production-graphic.pdf");
    QFile::remove(pdf);
    P.Click(QStringLiteral("File"));
    P.ClickPopupRow(QStringLiteral("Save..."));
    P.WaitToSee(QStringLiteral("File name"));
    P.TypeInto(QStringLiteral("File name"), pdf);
    P.Press(QStringLiteral("Enter"));
    // The PDF's resolution and fonts, as they are.
    P.WaitForWindow(QStringLiteral("Render setup"));
    P.Click(QStringLiteral("Ok"));
    for (int i = 0; i < 100 && QFileInfo(pdf).size() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const QString text = PdfText(P, pdf);
    if (!text.contains(QStringLiteral("Production, graphic 20")))
        P.Fail(QStringLiteral("the printed page does not carry its title: ") + text.left(400));
    P.Press(QStringLiteral("Alt+F4"));
    CloseWindows(P, QStringLiteral("Production, graphic"));

    ClickTab(P, QStringLiteral("Reports"));
    ClickButton(P, QStringLiteral("Annual"));
    std::this_thread::sleep_for(std::chrono::seconds(3));
    BackToMainWindow(P);
    ClickTab(P, QStringLiteral("Home"));
    P.OnMain([] { QApplication::clipboard()->clear(); });
    P.Click(QStringLiteral("Copy"));
    P.Settle();
    QString fromMain;
    P.OnMain([&] { fromMain = QApplication::clipboard()->text(); });
    if (!fromMain.contains(QStringLiteral("Heat")))
        P.Fail(QStringLiteral("Copy put no annual report on the clipboard: ") + fromMain.left(300));
    P.Press(QStringLiteral("Alt+Tab"));
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    P.Click(QStringLiteral("Edit"));
    P.ClickPopupRow(QStringLiteral("Copy as Data"));
    QString fromPreview;
    P.OnMain([&] { fromPreview = QApplication::clipboard()->text(); });
    if (fromPreview != fromMain)
        P.Fail(QStringLiteral("the main window's Copy and the preview's \"Copy as Data\" differ:\n%1\n---\n%2")
                   .arg(fromMain.left(300), fromPreview.left(300)));
    P.Press(QStringLiteral("Alt+F4"));
    EndProgram(P);
}

// Help > "Quick Guide": the start page and the steps show pictures of the program, the
// side-menu steps one of the menu beside one of the category.
KX_JOURNEY(TheQuickGuideShowsPicturesOfTheProgram)
{
    BeginNewProject(P);
    ClickTab(P, QStringLiteral("Help"));
    ClickButton(P, QStringLiteral("Quick Guide"));
    P.WaitForWindow(QStringLiteral("Quick Guide"));
    const auto pictures = [&P] {
        int n = 0;
        P.OnMain([&] {
            if (QWidget* guide = ShownWindowOf("kx::TQuickGuideForm"))
                for (QLabel* l : guide->findChildren<QLabel*>())
                    if (l->isVisible() && !l->pixmap().isNull() && l->pixmap().width() > 50) ++n;
        });
        return n;
    };
    if (pictures() != 1) P.Fail(QStringLiteral("the quick guide's start page shows %1 pictures, not one").arg(pictures()));
    P.Click(QStringLiteral("Start Quick Guide"));
    P.WaitToSee(S("Step 1/11: Meta information and modules"));
    if (pictures() != 1) P.Fail(QStringLiteral("step 1 shows %1 pictures, not one").arg(pictures()));
    for (int step = 2; step <= 5; ++step) P.Click(S("\u2192"));
    P.WaitToSee(S("Step 5/11: Import time series"));
    if (pictures() != 2) P.Fail(QStringLiteral("step 5 shows %1 pictures, not the side menu and the grid").arg(pictures()));
    // The window as the person sees it, for the README's pictures.
    P.OnMain([&] {
        if (QWidget* guide = ShownWindowOf("kx::TQuickGuideForm"))
            guide->grab().save(P.OutputDir() + QStringLiteral("/quick-guide.png"));
    });
    P.Screenshot(QStringLiteral("quick-guide-step5"));
    CloseWindows(P, QStringLiteral("Quick Guide"));
    EndProgram(P);
}
