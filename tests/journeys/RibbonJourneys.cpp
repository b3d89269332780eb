// The ribbon on the screens planners have: every tab fits the window without a scroll
// bar, every group's commands can be reached (a collapsed group's from its drop-down),
// and the diagram's tools stay usable once a site's diagram was shown.
#include "tests/journeys/Journey.h"
#include "tests/journeys/Steps.h"

#include "app/ui/KXRibbon.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtGui/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolButton>

#include <chrono>
#include <thread>

using namespace kx;
using namespace kx::journey;

namespace {

TKXRibbon* MainRibbon()
{
    for (QWidget* w : QApplication::allWidgets())
        if (auto* r = qobject_cast<TKXRibbon*>(w); r && r->objectName() == QLatin1String("ribbonMain") && r->isVisible())
            return r;
    return nullptr;
}

// Whether a person can click the widget: on screen, inside the ribbon's window, and not
// covered by another widget at its middle.
bool Clickable(QWidget* W)
{
    if (!W->isVisible()) return false;
    const QPoint mid = W->mapToGlobal(W->rect().center());
    if (!W->window()->frameGeometry().contains(mid)) return false;
    QWidget* at = QApplication::widgetAt(mid);
    return at && (at == W || W->isAncestorOf(at));
}

QString ItemName(QWidget* W)
{
    if (auto* b = qobject_cast<QToolButton*>(W)) return VisibleText(b->text());
    return W->objectName();
}

struct TGroupLook {
    QString Caption;
    QPoint DropDown;  // null while the group is not collapsed
    QStringList Covered;  // shown items a person cannot click
};

// The shown groups of the ribbon's shown tab; fails when the tab scrolls or a group
// reaches past the window's edge.
QList<TGroupLook> LookAtTab(TPerson& P, const QString& Tab)
{
    QList<TGroupLook> looks;
    QString fault;
    P.OnMain([&] {
        TKXRibbon* r = MainRibbon();
        if (!r) {
            fault = QStringLiteral("no ribbon is shown");
            return;
        }
        auto* scroll = qobject_cast<QScrollArea*>(r->currentWidget());
        if (scroll && scroll->horizontalScrollBar()->isVisible()) fault = QStringLiteral("the tab scrolls sideways");
        const int right = r->mapToGlobal(QPoint(r->width(), 0)).x();
        for (TKXRibbonGroup* g : r->Groups(Tab)) {
            if (!g->isVisible()) continue;
            TGroupLook look{g->Caption(), {}, {}};
            if (g->mapToGlobal(QPoint(g->width(), 0)).x() > right)
                fault = QStringLiteral("the group \"%1\" reaches past the window's edge").arg(g->Caption());
            if (g->Size() == TRibbonGroupSize::DropDown) {
                look.DropDown = g->DropDownButton()->mapToGlobal(g->DropDownButton()->rect().center());
                if (!Clickable(g->DropDownButton())) look.Covered << g->Caption();
            } else {
                for (QWidget* w : g->Items())
                    if (!w->isHidden() && !Clickable(w)) look.Covered << ItemName(w);
            }
            looks << look;
        }
    });
    if (!fault.isEmpty()) P.Fail(QStringLiteral("on the tab \"%1\": %2").arg(Tab, fault));
    return looks;
}

// Opens a collapsed group's drop-down with a click and checks that its menu holds every
// shown item of the group: each command as a row, each field where it can be clicked.
void OpenDropDown(TPerson& P, const QString& Tab, const TGroupLook& Look)
{
    P.ClickAt(Look.DropDown);
    QStringList missing;
    bool open = false;
    QElapsedTimer t;
    t.start();
    while (!open && t.elapsed() < 5000) {
        P.Settle();
        P.OnMain([&] {
            TKXRibbon* r = MainRibbon();
            TKXRibbonGroup* g = r ? r->FindGroup(Tab, Look.Caption) : nullptr;
            if (!g || !g->DropDownMenu()->isVisible()) return;
            open = true;
            missing.clear();
            const QList<QAction*> rows = g->DropDownMenu()->actions();
            for (QWidget* w : g->Items()) {
                if (w->isHidden()) continue;
                auto* b = qobject_cast<QToolButton*>(w);
                if (b && b->defaultAction()) {
                    bool listed = rows.contains(b->defaultAction());
                    for (QAction* a : rows) listed = listed || (a->menu() && a->menu() == b->menu());
                    if (!listed) missing << ItemName(w);
                } else if (!Clickable(w)) {
                    missing << ItemName(w);
                }
            }
        });
        if (!open) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!open) P.Fail(QStringLiteral("the drop-down of \"%1\" did not open").arg(Look.Caption));
    P.Press(QStringLiteral("Escape"));
    if (!missing.isEmpty())
        P.Fail(QStringLiteral("the drop-down of \"%1\" lacks %2").arg(Look.Caption, missing.join(QStringLiteral(", "))));
}

QStringList ShownTabs(TPerson& P)
{
    QStringList tabs;
    P.OnMain([&] {
        if (TKXRibbon* r = MainRibbon())
            for (int i = 0; i < r->count(); ++i)
                if (r->isTabVisible(i)) tabs << r->tabText(i);
    });
    return tabs;
}

// Every shown tab clicked: it fits, its groups' items can be clicked, its collapsed
// groups open their drop-downs with every item in them.
void WalkEveryTab(TPerson& P)
{
    for (const QString& tab : ShownTabs(P)) {
        ClickTab(P, tab);
        P.Settle();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        P.Settle();
        P.Screenshot(QStringLiteral("tab ") + tab);
        for (const TGroupLook& look : LookAtTab(P, tab)) {
            if (!look.Covered.isEmpty())
                P.Fail(QStringLiteral("on \"%1\", group \"%2\": cannot click %3")
                           .arg(tab, look.Caption, look.Covered.join(QStringLiteral(", "))));
            if (!look.DropDown.isNull()) OpenDropDown(P, tab, look);
        }
    }
    ClickTab(P, QStringLiteral("Home"));
}

}  // namespace

KX_JOURNEY_ON_SCREEN(RibbonTabsFitAt1280, "1280x800x24")
{
    BeginNewProject(P);
    WalkEveryTab(P);
    // The picture of the main window in docs/images.
    P.Screenshot(QStringLiteral("main-window-1280"));
    EndProgram(P);
}

KX_JOURNEY(RibbonTabsFitAt1600)
{
    BeginNewProject(P);
    WalkEveryTab(P);
    P.Screenshot(QStringLiteral("main-window-1600"));
    EndProgram(P);
}

namespace {

// The diagram tools, from the group or, while it is collapsed, from its drop-down.
void ShowDiagramTools(TPerson& P)
{
    ClickTab(P, QStringLiteral("Home"));
    P.Settle();
    for (const TGroupLook& look : LookAtTab(P, QStringLiteral("Home")))
        if (look.Caption == QLatin1String("Interface Tools") && !look.DropDown.isNull()) {
            P.ClickAt(look.DropDown);
            P.Settle();
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
}

// Tool buttons of the diagram's group drawn over the command named Name.
QStringList CoveringButtons(TPerson& P, const QString& Name)
{
    QStringList over;
    P.OnMain([&] {
        TKXRibbon* r = MainRibbon();
        if (!r) return;
        QWidget* target = nullptr;
        for (QWidget* w : QApplication::allWidgets())
            if (w->objectName() == Name && w->isVisible() && qobject_cast<QToolButton*>(w)) target = w;
        if (!target) {
            over << QStringLiteral("(no shown \"%1\")").arg(Name);
            return;
        }
        const QRect rect(target->mapToGlobal(QPoint(0, 0)), target->size());
        for (QWidget* w : QApplication::allWidgets()) {
            auto* b = qobject_cast<QToolButton*>(w);
            if (!b || b == target || !b->isVisible() || b->window() != target->window()) continue;
            if (b->isAncestorOf(target) || target->isAncestorOf(b)) continue;
            const QRect other(b->mapToGlobal(QPoint(0, 0)), b->size());
            if (other.intersects(rect)) over << (b->objectName().isEmpty() ? b->text() : b->objectName());
        }
        if (!Clickable(target)) over << QStringLiteral("(covered at its middle)");
    });
    return over;
}

QString ShownSite(TPerson& P)
{
    QString text;
    P.OnMain([&] {
        for (QWidget* w : QApplication::allWidgets())
            if (w->objectName() == QLatin1String("cbSiteSelection"))
                if (auto* c = w->findChild<QComboBox*>()) text = c->currentText();
    });
    return text;
}

// A click into the site box's text opens its list.
void OpenSiteBox(TPerson& P)
{
    ShowDiagramTools(P);
    QPoint box;
    P.OnMain([&] {
        for (QWidget* w : QApplication::allWidgets())
            if (w->objectName() == QLatin1String("cbSiteSelection") && w->isVisible())
                if (auto* c = w->findChild<QComboBox*>())
                    box = c->mapToGlobal(QPoint(c->width() / 3, c->height() / 2));
    });
    if (box.isNull()) P.Fail(QStringLiteral("the site box is not shown"));
    P.ClickAt(box);
    QElapsedTimer t;
    t.start();
    while (P.PopupRows().isEmpty()) {
        if (t.elapsed() > 5000) P.Fail(QStringLiteral("a click into the site box opens no list"));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

void CheckDiagramToolsUncovered(TPerson& P)
{
    ShowDiagramTools(P);
    for (const QString& name : {QStringLiteral("autoArrangeBarButton"), QStringLiteral("zoomToFitBarButton")})
        if (const QStringList over = CoveringButtons(P, name); !over.isEmpty())
            P.Fail(QStringLiteral("\"%1\" is covered by %2").arg(name, over.join(QStringLiteral(", "))));
    P.Press(QStringLiteral("Escape"));
}

void ChooseSiteAndLook(TPerson& P)
{
    OpenProject(P, ExampleCopy(P, QStringLiteral("TwoSiteHeatLine.kxpx")));
    CheckDiagramToolsUncovered(P);
    OpenSiteBox(P);
    const QStringList rows = P.PopupRows();
    if (!rows.contains(QStringLiteral("Site 1")) || !rows.contains(QStringLiteral("Site 2")))
        P.Fail(QStringLiteral("the site box lists ") + rows.join(QStringLiteral(", ")));
    P.ClickPopupRow(QStringLiteral("Site 2"));
    QElapsedTimer t;
    t.start();
    while (ShownSite(P) != QLatin1String("Site 2")) {
        if (t.elapsed() > 10000) P.Fail(QStringLiteral("the site box shows ") + ShownSite(P));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    P.Settle();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    P.Screenshot(QStringLiteral("site-2"));
    // The site's diagram is shown now: its tools stand where they are, uncovered, and the
    // site box still opens.
    CheckDiagramToolsUncovered(P);
    OpenSiteBox(P);
    P.ClickPopupRow(QStringLiteral("Site 1"));
    t.restart();
    while (ShownSite(P) != QLatin1String("Site 1")) {
        if (t.elapsed() > 10000) P.Fail(QStringLiteral("the site box shows ") + ShownSite(P));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    CheckDiagramToolsUncovered(P);
    EndProgram(P);
}

}  // namespace

// The tools group collapsed to its drop-down (1600 px) and laid out in full (a wide screen).
KX_JOURNEY(DiagramToolsAfterASiteIsShown) { ChooseSiteAndLook(P); }
KX_JOURNEY_ON_SCREEN(DiagramToolsAfterASiteIsShownOnAWideScreen, "2560x1000x24") { ChooseSiteAndLook(P); }
