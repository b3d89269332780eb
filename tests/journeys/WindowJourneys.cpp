// Windows as a person arranges them: an editor or a report preview dragged larger opens at
// that size again, closing a large editor leaves the main window on the screen, the
// demand window offers one Cancel, and the classic interface opens the file named on its
// command line.
#include "tests/journeys/Journey.h"
#include "tests/journeys/Steps.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeView>

#include <thread>

using namespace kx::journey;

namespace {

void Linger(int Ms) { std::this_thread::sleep_for(std::chrono::milliseconds(Ms)); }

QSize FrontWindowSize(TPerson& P)
{
    QSize s;
    P.OnMain([&] {
        QWidget* w = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::activeWindow();
        if (w) s = w->size();
    });
    return s;
}

// The item's window opened from its row's "Edit" cell, as the grid offers it; the
// category's grid opened first from the data tree (Node), unless it is still shown.
void OpenItemWindow(TPerson& P, const QString& Node, const QString& Item)
{
    if (!Node.isEmpty()) {
        P.ClickRow(Node);
        Linger(500);
    }
    P.ClickCell(Item, QStringLiteral("Edit"));
    Linger(300);
    P.ClickPopupRow(QStringLiteral("Open"));
    P.WaitForWindow(Item);
    // The window is placed on the main window once shown.
    Linger(1000);
}

void OpenAnnualPreview(TPerson& P)
{
    ClickTab(P, QStringLiteral("Reports"));
    ClickButton(P, QStringLiteral("Annual"));
    P.WaitForWindow(QStringLiteral("Energy conversion, annual"), 10000);
    Linger(1000);
}

// The windows whose rows leave the screen (their client area; a maximised window's frame
// is the window manager's), with their sizes.
QStringList WindowsPastTheScreen(TPerson& P)
{
    QStringList outside;
    P.OnMain([&] {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && !screen.contains(top->geometry()))
                outside << QStringLiteral("%1 %2x%3").arg(top->windowTitle()).arg(top->width()).arg(top->height());
    });
    return outside;
}

QString SizeAsText(const QSize& S) { return QStringLiteral("%1x%2").arg(S.width()).arg(S.height()); }

}  // namespace

KX_JOURNEY(AnEditorAndAReportPreviewOpenAtTheSizeTheyWereGiven)
{
    OpenProject(P, ExampleCopy(P, QStringLiteral("DistrictHeating.kxpx")));

    OpenItemWindow(P, QStringLiteral("Energy conversion units"), QStringLiteral("Boiler"));
    const QSize first = FrontWindowSize(P);
    const QSize dragged = P.ResizeFrontWindowBy(200, 150);
    if (dragged.width() <= first.width() || dragged.height() <= first.height())
        P.Fail(QStringLiteral("the unit editor stayed at %1 after the drag").arg(SizeAsText(dragged)));
    P.Click(QStringLiteral("Cancel"));
    Linger(800);
    OpenItemWindow(P, QString(), QStringLiteral("Boiler"));
    P.Screenshot(QStringLiteral("unit-editor-again"));
    if (FrontWindowSize(P) != dragged)
        P.Fail(QStringLiteral("the unit editor opened at %1, not at the %2 it was given")
                   .arg(SizeAsText(FrontWindowSize(P)), SizeAsText(dragged)));
    P.Click(QStringLiteral("Cancel"));
    Linger(800);

    const QString notice = Calculate(P);
    if (!notice.isEmpty()) P.Fail(QStringLiteral("the calculation said: ") + notice);
    OpenAnnualPreview(P);
    const QSize report = P.ResizeFrontWindowBy(150, 120);
    CloseWindows(P, QStringLiteral("Energy conversion"));
    OpenAnnualPreview(P);
    P.Screenshot(QStringLiteral("preview-again"));
    if (FrontWindowSize(P) != report)
        P.Fail(QStringLiteral("the preview opened at %1, not at the %2 it was given").arg(SizeAsText(FrontWindowSize(P)), SizeAsText(report)));
    CloseWindows(P, QStringLiteral("Energy conversion"));
    CloseWindows(P, QStringLiteral("Production, graphic"));
    EndProgram(P);
}

KX_JOURNEY(TheDemandWindowHasOneCancelAndLeavesTheMainWindowOnTheScreen)
{
    OpenProject(P, ExampleCopy(P, QStringLiteral("DistrictHeating.kxpx")));
    // The town's demand is a time series: the large window with its table.
    OpenItemWindow(P, QStringLiteral("Demands"), QStringLiteral("Town"));
    P.Screenshot(QStringLiteral("demand"));
    int cancels = 0;
    P.OnMain([&] {
        if (QWidget* w = QApplication::activeModalWidget())
            for (auto* b : w->findChildren<QPushButton*>())
                if (b->isVisible() && VisibleText(b->text()) == QStringLiteral("Cancel")) ++cancels;
    });
    if (cancels != 1) P.Fail(QStringLiteral("the demand window shows %1 Cancel buttons").arg(cancels));
    P.Click(QStringLiteral("OK"));
    for (int i = 0; i < 50 && P.FrontWindowTitle().startsWith(QStringLiteral("Town")); ++i) Linger(100);
    // The window manager's answer to a grown window comes a moment later.
    Linger(1500);
    P.Screenshot(QStringLiteral("after-demand"));
    const QStringList outside = WindowsPastTheScreen(P);
    if (!outside.isEmpty()) P.Fail(QStringLiteral("windows past the screen: ") + outside.join(QStringLiteral(", ")));
    EndProgram(P);
}

KX_JOURNEY_STARTED(TheClassicInterfaceOpensTheFileNamedAfterItsSwitch)
{
    AcceptDataProtection(P);
    QElapsedTimer t;
    t.start();
    while (!P.FrontWindowTitle().contains(QStringLiteral("plan")) && t.elapsed() < 20000) Linger(100);
    if (!P.FrontWindowTitle().contains(QStringLiteral("plan")))
        P.Fail(QStringLiteral("the window shows \"%1\", not the project plan").arg(P.FrontWindowTitle()));
    // The classic interface's data tree: every category row has its label.
    QStringList rows;
    P.OnMain([&] {
        for (QWidget* w : QApplication::allWidgets())
            if (auto* v = qobject_cast<QTreeView*>(w);
                v && v->isVisible() && v->objectName() == QLatin1String("TreeView1") && v->model())
                for (int r = 0; r < v->model()->rowCount(); ++r) rows << v->model()->index(r, 0).data().toString();
    });
    P.Screenshot(QStringLiteral("classic"));
    if (rows.size() < 10 || rows.contains(QString()))
        P.Fail(QStringLiteral("the data tree's rows read [%1]").arg(rows.join(QStringLiteral(" | "))));
    EndProgram(P);
}
KX_JOURNEY_ARGS(TheClassicInterfaceOpensTheFileNamedAfterItsSwitch)
{
    // Opened from a shell as "kalorimax -OldUI plan.kxpx": the switch first.
    const QString plan = ExampleCopyIn(Out, QStringLiteral("DistrictHeating.kxpx"));
    const QString named = Out + QStringLiteral("/plan.kxpx");
    QFile::remove(named);
    QFile::rename(plan, named);
    return {QStringLiteral("-OldUI"), named};
}
