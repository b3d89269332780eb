// The compare overview of a project with three alternatives (one demand added in the
// first, one payment edited there, one demand deleted in the second and payments added
// there) and a fourth the person makes and changes in the program's windows, opened from
// the ribbon's "Compare overview" and from "Compare and synchronise".
#include "app/ui/KXMainFrm.h"
#include "examples/Examples.h"
#include "tests/compare/ThreeAlternatives.h"
#include "tests/journeys/Journey.h"
#include "tests/journeys/PlantComparison.h"
#include "tests/journeys/Steps.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>

#include <cstdio>
#include <thread>

using namespace kx::journey;

namespace {

void Linger(int Ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(Ms));
}

// Until the window in front is no longer titled Title.
void WaitUntilClosed(TPerson& P, const QString& Title)
{
    QElapsedTimer t;
    t.start();
    while (P.FrontWindowTitle().contains(Title) && t.elapsed() < 10000) Linger(100);
    if (P.FrontWindowTitle().contains(Title)) P.Fail(Title + QStringLiteral(" is still open"));
}

}  // namespace

// The journey's project, made in the program as its alternatives are made and saved by
// the main window's save as args[0].
KX_TEST_CHILD(SaveThreeAlternatives)
{
    if (args.isEmpty()) return 2;
    QString error;
    const int rc = kx::examples::RunWithMainWindow(
        [&](kx::TKXMainForm& Form) {
            kx::test::TThreeAlternatives project(Form);
            Form.SetCurrentFile(QFileInfo(args[0]).absoluteFilePath());
            return Form.SaveProject(false) ? 0 : 1;
        },
        error);
    if (!error.isEmpty()) std::fprintf(stderr, "%s\n", qPrintable(error));
    return rc;
}

KX_JOURNEY_STARTED(TheCompareOverviewListsWhatTheAlternativesChanged)
{
    AcceptDataProtection(P);
    QElapsedTimer t;
    t.start();
    while (!P.FrontWindowTitle().contains(QStringLiteral("compare")) && t.elapsed() < 20000) Linger(100);
    if (!P.FrontWindowTitle().contains(QStringLiteral("compare")))
        P.Fail(QStringLiteral("the window shows \"%1\", not the project compare").arg(P.FrontWindowTitle()));

    // A third alternative of the person's own: one demand deleted, one taken out of the
    // synchronisation with the reference, one copied.
    ClickTab(P, QStringLiteral("Home"));
    ClickButton(P, QStringLiteral("Create alternative"));
    P.WaitToSee(QStringLiteral("Alternative - 3"));
    P.Click(QStringLiteral("Demands"));
    P.ClickRow(QStringLiteral("Village"));
    ClickButton(P, QStringLiteral("Delete"));
    P.WaitToSee(QStringLiteral("Yes"));  // "Are you sure you want to delete Village?"
    P.Click(QStringLiteral("Yes"));
    for (int i = 0; i < 50 && P.Sees(QStringLiteral("Village")); ++i) Linger(100);
    P.ClickCell(QStringLiteral("Town"), QStringLiteral("Edit"));
    P.ClickPopupRow(QStringLiteral("Desynchronize from reference"));
    P.ClickCell(QStringLiteral("Town"), QStringLiteral("Edit"));
    P.ClickPopupRow(QStringLiteral("Copy"));
    P.WaitToSee(QStringLiteral("Town_Copy"));

    ClickTab(P, QStringLiteral("Home"));
    ClickButton(P, QStringLiteral("Compare overview"));
    P.WaitForWindow(QStringLiteral("COMPARE overview"));
    const struct {
        const char* Row;
        const char* Column;
        const char* State;
    } cells[] = {{"Village", "Alternative - 2", "Deleted"},   {"Village", "Alternative - 1", ""},
                 {"Village", "Alternative - 3", "Deleted"},   {"Suburb", "Alternative - 1", "Added"},
                 {"Suburb", "Alternative - 2", ""},           {"Town", "Alternative - 3", "Changed"},
                 {"Town_Copy", "Alternative - 3", "Added"},   {"Gas bill", "Alternative - 1", "Changed"},
                 {"Storage fee", "Alternative - 2", "Added"}, {"Storage fee", "Alternative - 3", ""}};
    for (const auto& c : cells) {
        const QString shown = P.CellText(QLatin1String(c.Row), QLatin1String(c.Column));
        if (shown != QLatin1String(c.State))
            P.Fail(QStringLiteral("%1 in %2 reads \"%3\", not \"%4\"")
                       .arg(QLatin1String(c.Row), QLatin1String(c.Column), shown, QLatin1String(c.State)));
    }
    int shown = 0;
    QRect frame;
    P.OnMain([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowTitle() == QLatin1String("COMPARE overview")) {
                ++shown;
                frame = FrameOnScreen(w);
            }
    });
    if (shown != 1) P.Fail(QStringLiteral("%1 compare overviews are open").arg(shown));
    // The picture in README: the window with its frame, once the window manager has
    // placed it.
    Linger(1000);
    P.OnMain([&] {
        QGuiApplication::primaryScreen()
            ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
            .save(P.OutputDir() + QStringLiteral("/compare-overview-window.png"));
    });
    P.Screenshot(QStringLiteral("compare-overview"));
    P.OnMain([] { QApplication::clipboard()->clear(); });
    P.Click(QStringLiteral("Copy as image"));
    QSize copied;
    for (int i = 0; i < 50 && copied.isEmpty(); ++i) {
        P.OnMain([&] { copied = QApplication::clipboard()->image().size(); });
        if (copied.isEmpty()) Linger(100);
    }
    if (copied.isEmpty()) P.Fail(QStringLiteral("\"Copy as image\" put no picture on the clipboard"));
    P.Click(QStringLiteral("OK"));
    WaitUntilClosed(P, QStringLiteral("COMPARE overview"));

    // The project set-up's "Compare and synchronise" opens the same window.
    ClickTab(P, QStringLiteral("Project Setup"));
    ClickButton(P, QStringLiteral("Compare and synchronise"));
    P.WaitForWindow(QStringLiteral("COMPARE overview"));
    P.WaitToSee(QStringLiteral("Storage fee"));
    P.Click(QStringLiteral("OK"));
    WaitUntilClosed(P, QStringLiteral("COMPARE overview"));
    EndProgram(P);
}
KX_JOURNEY_ARGS(TheCompareOverviewListsWhatTheAlternativesChanged)
{
    const QString file = Out + QStringLiteral("/compare.kxpx");
    QFile::remove(file);
    const QString error = SaveByDataItems("SaveThreeAlternatives", file);
    if (!error.isEmpty()) std::fprintf(stderr, "%s\n", qPrintable(error));
    return {file};
}
