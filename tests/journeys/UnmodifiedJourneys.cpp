// An example project only looked at stays as it was read: every node of the data tree
// opened and closed again with the window it opens, every site of the overview entered
// with a double click; the title never says "(Modified)" and a close asks nothing about
// saving.
#include "app/ui/KXRibbon.h"
#include "diagram/GraphicalController.h"
#include "diagram/ui/DrawObjects.h"
#include "diagram/ui/GraphicalPresenterFrm.h"
#include "tests/journeys/Journey.h"
#include "tests/journeys/Steps.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeView>

#include <thread>

using namespace kx;
using namespace kx::journey;

namespace {

void OpenExample(TPerson& P, const QString& Name)
{
    AcceptDataProtection(P);
    P.Click(QStringLiteral("Open"));
    P.WaitToSee(QStringLiteral("File name"));
    P.TypeInto(QStringLiteral("File name"), ExampleCopy(P, Name));
    P.Press(QStringLiteral("Enter"));
    P.WaitToSee(QStringLiteral("Energy conversion units"));
    P.MaximiseFrontWindow();
}

// The main window's title as the person reads it.
QString MainTitle(TPerson& P)
{
    QString title;
    P.OnMain([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (qobject_cast<QMainWindow*>(top) && top->isVisible()) title = top->windowTitle();
    });
    return title;
}

void CheckUnmodified(TPerson& P, const QString& After)
{
    P.Settle();
    const QString title = MainTitle(P);
    if (title.contains(QStringLiteral("(Modified)")))
        P.Fail(QStringLiteral("the project is marked modified after %1: %2").arg(After, title));
}

void WaitUntilFront(TPerson& P, const QString& Title, bool Front)
{
    QElapsedTimer t;
    t.start();
    while (P.FrontWindowTitle().startsWith(Title) != Front) {
        if (t.elapsed() > 10000) P.Fail(QStringLiteral("the window \"%1\" %2").arg(Title, Front ? QStringLiteral("does not open") : QStringLiteral("stays open")));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// Where the shown diagram draws the symbol labelled Text, and a spot of bare canvas.
bool SymbolSpot(TPerson& P, const QString& Text, QPoint& At, QPoint& Canvas)
{
    bool found = false;
    P.OnMain([&] {
        for (QWidget* w : QApplication::allWidgets()) {
            auto* f = qobject_cast<TGraphicalPresenterForm*>(w);
            if (!f || !f->isVisible()) continue;
            Canvas = f->viewport()->mapToGlobal(f->viewport()->rect().bottomRight() - QPoint(30, 30));
            for (const TGraphicalComponent* c : f->Components()) {
                const TSolidWithText* s = f->ObjectOf(c);
                if (!s || s->Strings().value(0, c->Name()) != Text) continue;
                const QPoint mid = f->mapFromScene(s->mapToScene(QPointF(s->Width() / 2.0, s->Height() / 4.0)));
                At = f->viewport()->mapToGlobal(mid);
                found = true;
            }
        }
    });
    return found;
}

// The names of the items the shown grid lists with an "Edit" column, top rows only.
QStringList GridItems(TPerson& P)
{
    QStringList out;
    P.OnMain([&] {
        for (QWidget* w : QApplication::allWidgets()) {
            auto* v = qobject_cast<QTreeView*>(w);
            if (!v || !v->isVisible() || !v->model()) continue;
            QAbstractItemModel* m = v->model();
            int edit = -1, name = -1;
            for (int c = 0; c < m->columnCount(); ++c) {
                const QString h = m->headerData(c, Qt::Horizontal).toString();
                if (h == QStringLiteral("Edit")) edit = c;
                if (h == QStringLiteral("Name")) name = c;
            }
            if (edit < 0 || name < 0) continue;
            // A group row's "Edit" is a menu of what to add: its items are listed instead.
            for (int r = 0; r < m->rowCount(); ++r) {
                const QModelIndex i = m->index(r, name);
                if (v->isRowHidden(r, QModelIndex())) continue;
                if (!m->hasChildren(m->index(r, 0))) {
                    out << i.data().toString();
                    continue;
                }
                if (!v->isExpanded(m->index(r, 0))) continue;
                for (int k = 0; k < m->rowCount(m->index(r, 0)); ++k)
                    if (!m->hasChildren(m->index(k, 0, m->index(r, 0)))) out << m->index(k, name, m->index(r, 0)).data().toString();
            }
            return;
        }
    });
    return out;
}

// Each item of the shown grid opened from its "Edit" cell and its window cancelled.
void OpenAndCancelItems(TPerson& P, const QString& Node)
{
    for (const QString& item : GridItems(P)) {
        if (item.isEmpty()) continue;
        // The cell's button opens the item's menu, whose "Open" opens its window.
        P.ClickCell(item, QStringLiteral("Edit"));
        QStringList menu;
        QElapsedTimer opened;
        opened.start();
        while ((menu = P.PopupRows()).isEmpty() && !P.FrontWindowTitle().startsWith(item) && opened.elapsed() < 3000)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (menu.contains(QStringLiteral("Open"))) {
            P.ClickPopupRow(QStringLiteral("Open"));
        } else if (!menu.isEmpty()) {
            // An empty group: its menu only adds.
            P.Press(QStringLiteral("Escape"));
            continue;
        }
        QElapsedTimer t;
        t.start();
        while (!P.FrontWindowTitle().startsWith(item) && t.elapsed() < 5000)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!P.FrontWindowTitle().startsWith(item)) continue;
        CheckUnmodified(P, QStringLiteral("the window of \"%1\" was opened").arg(item));
        // The window is placed on the main window once shown: its buttons are clicked there.
        P.WaitForFrontWindowPlaced();
        P.Click(QStringLiteral("Cancel"));
        WaitUntilFront(P, item, false);
        CheckUnmodified(P, QStringLiteral("the window of \"%1\" was cancelled").arg(item));
        if (GridItems(P).isEmpty()) {
            P.ClickRow(Node);
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
    }
}

// The grid a data-tree node opens lies over the diagram until a click on the canvas.
void OpenAndCloseNodes(TPerson& P, const QStringList& Nodes)
{
    for (const QString& node : Nodes) {
        P.ClickRow(node);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        CheckUnmodified(P, QStringLiteral("a click on the node \"%1\"").arg(node));
        OpenAndCancelItems(P, node);
        QPoint at, canvas;
        SymbolSpot(P, QString(), at, canvas);
        P.ClickAt(canvas);
        CheckUnmodified(P, QStringLiteral("the grid of \"%1\" was closed").arg(node));
    }
}

void OpenAndCancelStrategy(TPerson& P)
{
    ClickTab(P, QStringLiteral("Project Setup"));
    ClickButton(P, QStringLiteral("Operation Strategy"));
    P.WaitForWindow(QStringLiteral("Operation strategy"));
    CheckUnmodified(P, QStringLiteral("the operation strategy was opened"));
    P.Click(QStringLiteral("Cancel"));
    WaitUntilFront(P, QStringLiteral("Operation strategy"), false);
    CheckUnmodified(P, QStringLiteral("the operation strategy was cancelled"));
    ClickTab(P, QStringLiteral("Home"));
}

// The texts of the symbols the shown diagram draws, sorted.
QStringList ShownSymbols(TPerson& P)
{
    QStringList out;
    P.OnMain([&] {
        for (QWidget* w : QApplication::allWidgets())
            if (auto* f = qobject_cast<TGraphicalPresenterForm*>(w); f && f->isVisible())
                for (const TGraphicalComponent* c : f->Components())
                    if (const TSolidWithText* s = f->ObjectOf(c)) out << s->Strings().value(0, c->Name());
    });
    out.sort();
    return out;
}

void WaitForOverview(TPerson& P, QStringList Sites)
{
    Sites.sort();
    QElapsedTimer t;
    t.start();
    while (ShownSymbols(P) != Sites) {
        if (t.elapsed() > 10000) P.Fail(QStringLiteral("the overview is not shown: ") + ShownSymbols(P).join(QStringLiteral(", ")));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// The ribbon's "Site Overview" clicked: in the diagram's tools group, or in its
// drop-down while the group is collapsed.
void ShowSiteOverview(TPerson& P)
{
    QPoint button, dropDown;
    P.OnMain([&] {
        for (QWidget* w : QApplication::allWidgets()) {
            auto* b = qobject_cast<QToolButton*>(w);
            if (!b || b->objectName() != QStringLiteral("showSiteOverviewBarButton") || !b->isVisible()) continue;
            const QPoint mid = b->mapToGlobal(b->rect().center());
            if (QWidget* at = QApplication::widgetAt(mid); at && (at == b || b->isAncestorOf(at))) button = mid;
        }
        for (QWidget* w : QApplication::allWidgets())
            if (auto* g = qobject_cast<TKXRibbonGroup*>(w);
                g && g->isVisible() && g->Caption() == QLatin1String("Interface Tools") && g->Size() == TRibbonGroupSize::DropDown)
                dropDown = g->DropDownButton()->mapToGlobal(g->DropDownButton()->rect().center());
    });
    if (!button.isNull()) {
        P.ClickAt(button);
        return;
    }
    if (dropDown.isNull()) P.Fail(QStringLiteral("the ribbon shows no \"Site Overview\""));
    P.ClickAt(dropDown);
    P.ClickPopupRow(QStringLiteral("Site Overview"));
}

// Each site entered from the overview with a double click, the overview shown again
// with the ribbon's "Site Overview".
void EnterSites(TPerson& P, const QStringList& Sites)
{
    for (const QString& site : Sites) {
        WaitForOverview(P, Sites);
        QPoint at, canvas;
        if (!SymbolSpot(P, site, at, canvas)) P.Fail(QStringLiteral("the overview shows no site \"%1\"").arg(site));
        P.ClickAt(at, 2);
        QElapsedTimer t;
        t.start();
        while (!ShownSymbols(P).contains(QStringLiteral("Spot market")) && t.elapsed() < 10000)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // The site's own window may open with its diagram: looked at and cancelled.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        if (P.FrontWindowTitle().startsWith(site)) {
            CheckUnmodified(P, QStringLiteral("the window of \"%1\" was opened").arg(site));
            P.Click(QStringLiteral("Cancel"));
            WaitUntilFront(P, site, false);
        }
        CheckUnmodified(P, QStringLiteral("a double click on \"%1\" in the overview").arg(site));
        ShowSiteOverview(P);
        WaitForOverview(P, Sites);
        CheckUnmodified(P, QStringLiteral("the overview was shown again after \"%1\"").arg(site));
    }
}

// The program closed with Alt+F4: its question whether to close answered, and no
// question about saving.
void CloseWithoutSaveQuestion(TPerson& P)
{
    QElapsedTimer t;
    t.start();
    try {
        P.Press(QStringLiteral("Alt+F4"));
        while (t.elapsed() < 30000) {
            if (P.Sees(QStringLiteral("Close Kalorimax?")))
                P.Click(QStringLiteral("Yes"));
            else if (P.FrontWindowText().contains(QStringLiteral("save"), Qt::CaseInsensitive))
                P.Fail(QStringLiteral("a close of a project only looked at asks: ") + P.FrontWindowText());
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    } catch (const TProgramEnded&) {
        return;
    }
}

const QStringList& DataTreeNodes()
{
    static const QStringList nodes = {
        QStringLiteral("External conditions"), QStringLiteral("Sites"),       QStringLiteral("Transmissions"),
        QStringLiteral("Resources"),           QStringLiteral("Demands"),     QStringLiteral("Energy conversion units"),
        QStringLiteral("Storages"),            QStringLiteral("Markets"),     QStringLiteral("Environment"),
        QStringLiteral("Economy"),             QStringLiteral("Investments"), QStringLiteral("Financing"),
        QStringLiteral("Taxation")};
    return nodes;
}

}  // namespace

KX_JOURNEY(TheTwoSiteExampleOnlyLookedAtStaysUnmodified)
{
    OpenExample(P, QStringLiteral("TwoSiteHeatLine.kxpx"));
    CheckUnmodified(P, QStringLiteral("it was opened"));
    OpenAndCloseNodes(P, DataTreeNodes());
    OpenAndCancelStrategy(P);
    EnterSites(P, {QStringLiteral("Site 1"), QStringLiteral("Site 2")});
    CloseWithoutSaveQuestion(P);
    EndProgram(P);
}

KX_JOURNEY(TheDistrictHeatingExampleOnlyLookedAtStaysUnmodified)
{
    OpenExample(P, QStringLiteral("DistrictHeating.kxpx"));
    CheckUnmodified(P, QStringLiteral("it was opened"));
    OpenAndCloseNodes(P, DataTreeNodes());
    OpenAndCancelStrategy(P);
    CloseWithoutSaveQuestion(P);
    EndProgram(P);
}

KX_JOURNEY(TheSolarHeatPumpExampleOnlyLookedAtStaysUnmodified)
{
    OpenExample(P, QStringLiteral("SolarHeatPump.kxpx"));
    CheckUnmodified(P, QStringLiteral("it was opened"));
    OpenAndCloseNodes(P, DataTreeNodes());
    OpenAndCancelStrategy(P);
    CloseWithoutSaveQuestion(P);
    EndProgram(P);
}
