// The example projects opened as a newcomer opens them: the start page's "Open" and the
// file dialog. What the person then sees: the site diagrams with no symbol over another
// and every line drawn, each unit in its own editor with its figures, and the production
// chart with its lines.
#include "diagram/GraphicalController.h"
#include "diagram/ui/DiagramScene.h"
#include "diagram/ui/DrawLines.h"
#include "diagram/ui/DrawObjects.h"
#include "diagram/ui/GraphicalPresenterFrm.h"
#include "formula/ui/ChartUtils.h"
#include "tests/journeys/Journey.h"
#include "tests/journeys/Steps.h"

#include <QtCharts/QAbstractSeries>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QAbstractBarSeries>
#include <QtCharts/QAreaSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QLineSeries>
#include <QtCharts/QPieSeries>
#include <QtCharts/QXYSeries>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtGui/QImage>
#include <QtWidgets/QApplication>
#include <QtWidgets/QToolButton>

#include <cmath>
#include <cstdio>
#include <thread>

using namespace kx;
using namespace kx::journey;

namespace {

// A symbol as the diagram draws it: its label's first line, its place on the scene (the
// label below included) and where on the screen its middle is.
struct TSymbolSeen {
    QString Text;
    QRectF Rect;
    QPoint Global;
    bool OnScreen = false;
};

// What the shown diagram draws: its symbols, and its lines that lack a drawing or an end.
struct TDiagramSeen {
    QList<TSymbolSeen> Symbols;
    int Lines = 0;
    QStringList Faults;
    // A spot of bare canvas, low right in the window.
    QPoint Canvas;
};

// The diagram windows on the screen (main thread).
QList<TGraphicalPresenterForm*> ShownDiagrams()
{
    QList<TGraphicalPresenterForm*> out;
    for (QWidget* w : QApplication::allWidgets())
        if (auto* f = qobject_cast<TGraphicalPresenterForm*>(w); f && f->isVisible()) out << f;
    return out;
}

TDiagramSeen ReadDiagram(TGraphicalPresenterForm* F)
{
    TDiagramSeen d;
    F->Scene().ApplyPendingResizes();
    const QRect port = F->viewport()->rect();
    d.Canvas = F->viewport()->mapToGlobal(port.bottomRight() - QPoint(30, 30));
    for (const TGraphicalComponent* c : F->Components()) {
        const TSolidWithText* s = F->ObjectOf(c);
        if (!s) {
            d.Faults << QStringLiteral("%1 has no symbol").arg(c->Name());
            continue;
        }
        TSymbolSeen seen;
        seen.Text = s->Strings().value(0, c->Name());
        seen.Rect = s->sceneBoundingRect();
        // The middle of the picture: the symbol without its label.
        const QPoint mid = F->mapFromScene(s->mapToScene(QPointF(s->Width() / 2.0, s->Height() / 4.0)));
        seen.Global = F->viewport()->mapToGlobal(mid);
        // Shown and not covered by a panel or window over the diagram.
        seen.OnScreen = s->isVisible() && port.contains(mid) && QApplication::widgetAt(seen.Global) == F->viewport();
        d.Symbols << seen;
        if (!s->isVisible()) d.Faults << QStringLiteral("%1 is hidden").arg(seen.Text);
    }
    for (const TGraphicalConnection* c : F->ConnectionList()) {
        ++d.Lines;
        const TConnector* l = F->ObjectOf(c);
        if (!l) d.Faults << QStringLiteral("a line is not drawn");
        else if (!l->isVisible() || !l->Connection1() || !l->Connection2() || l->BoundsRect().isEmpty())
            d.Faults << QStringLiteral("a line is drawn without its ends");
    }
    return d;
}

// The symbols of the one diagram on the screen; a failure when none or several are shown.
TDiagramSeen ShownDiagram(TPerson& P)
{
    TDiagramSeen d;
    int shown = 0;
    P.OnMain([&] {
        const QList<TGraphicalPresenterForm*> fs = ShownDiagrams();
        shown = int(fs.size());
        if (shown == 1) d = ReadDiagram(fs.first());
    });
    if (shown != 1) P.Fail(QStringLiteral("%1 diagrams are on the screen").arg(shown));
    return d;
}

// Every symbol in the window and no symbol (label included) over another; lines, each
// drawn between two symbols.
void CheckDiagramLaidOut(TPerson& P, const TDiagramSeen& D, const QString& Where)
{
    if (D.Symbols.isEmpty()) P.Fail(Where + QStringLiteral(": the diagram shows nothing"));
    if (!D.Faults.isEmpty()) P.Fail(Where + QStringLiteral(": ") + D.Faults.join(QStringLiteral("; ")));
    if (D.Symbols.size() > 1 && D.Lines == 0) P.Fail(Where + QStringLiteral(": the diagram draws no line"));
    for (const TSymbolSeen& s : D.Symbols)
        if (!s.OnScreen) P.Fail(QStringLiteral("%1: \"%2\" is not in sight").arg(Where, s.Text));
    for (qsizetype i = 0; i < D.Symbols.size(); ++i)
        for (qsizetype k = i + 1; k < D.Symbols.size(); ++k)
            if (D.Symbols[i].Rect.intersects(D.Symbols[k].Rect))
                P.Fail(QStringLiteral("%1: \"%2\" covers \"%3\"").arg(Where, D.Symbols[i].Text, D.Symbols[k].Text));
}

// What a person reads in a unit's editor: a field's number, a power-curve cell's number.
struct TFieldShown {
    QString Label;
    double Value;
};
struct TCellShown {
    QString Row, Column;
    double Value;
};
struct TUnitShown {
    QString Name;
    QList<TFieldShown> Fields;
    QList<TCellShown> Cells;
};
// An example: its file, the sites a person walks through from the overview (none: the
// project's one site is shown at once) and its units with what their editors show.
struct TExampleShown {
    QString File;
    QStringList Sites;
    QList<TUnitShown> Units;
};

const QList<TExampleShown>& ExamplesShown()
{
    static const QList<TExampleShown> examples = {
        {QStringLiteral("DistrictHeating.kxpx"),
         {},
         {{QStringLiteral("Boiler"), {}, {{QStringLiteral("Linear"), QStringLiteral("Heat output"), 12}}},
          {QStringLiteral("CHP"),
           {},
           {{QStringLiteral("Linear"), QStringLiteral("Heat output"), 4},
            {QStringLiteral("Linear"), QStringLiteral("Electricity output"), 3.6}}}}},
        {QStringLiteral("TwoSiteHeatLine.kxpx"),
         {QStringLiteral("Site 1"), QStringLiteral("Site 2")},
         {{QStringLiteral("Heat pump"), {{QStringLiteral("Heat pump COP"), 3}}, {}},
          {QStringLiteral("Boiler 1"), {}, {{QStringLiteral("Linear"), QStringLiteral("Heat output"), 10}}},
          {QStringLiteral("Boiler 2"), {}, {{QStringLiteral("Linear"), QStringLiteral("Heat output"), 8}}},
          {QStringLiteral("Electric boiler"), {}, {{QStringLiteral("Linear"), QStringLiteral("Heat output"), 4}}}}},
        {QStringLiteral("SolarHeatPump.kxpx"),
         {},
         {{QStringLiteral("Heat pump"),
           {{QStringLiteral("Heat pump COP"), 3.2},
            {QStringLiteral("Electrical Capacity"), 0.6},
            {QStringLiteral("Heated from"), 40},
            {QStringLiteral("Heated to"), 70},
            {QStringLiteral("Cooled from"), 7},
            {QStringLiteral("Cooled down to"), 3}},
           {}},
          {QStringLiteral("Solar collector"),
           {{QStringLiteral("Total area of collectors"), 1500},
            {QStringLiteral("Start efficiency (η0)"), 0.8},
            {QStringLiteral("Loss coefficient (a1)"), 3.5},
            {QStringLiteral("Loss coefficient (a2)"), 0.015}},
           {}},
          {QStringLiteral("Backup boiler"), {}, {{QStringLiteral("Linear"), QStringLiteral("Heat output"), 2.5}}}}},
    };
    return examples;
}

// A shown number: the field's or cell's text up to its unit ("0.60 MW" is 0.6).
bool ShowsNumber(const QString& Text, double Value)
{
    bool ok = false;
    const double v = Text.section(QLatin1Char(' '), 0, 0).toDouble(&ok);
    return ok && std::abs(v - Value) <= 1e-9 + 1e-6 * std::abs(Value);
}

// The unit's symbol double-clicked, its editor read and cancelled.
void CheckUnitEditor(TPerson& P, const TSymbolSeen& Symbol, const TUnitShown& U)
{
    if (!Symbol.OnScreen) P.Fail(QStringLiteral("the symbol of %1 is outside the window").arg(U.Name));
    P.ClickAt(Symbol.Global, 2);
    P.WaitForWindow(U.Name);
    P.WaitToSee(QStringLiteral("Cancel"));
    if (P.FieldText(QStringLiteral("Name")) != U.Name)
        P.Fail(QStringLiteral("%1 opens an editor named \"%2\"").arg(U.Name, P.FieldText(QStringLiteral("Name"))));
    for (const TFieldShown& f : U.Fields) {
        const QString shown = P.FieldText(f.Label);
        if (!ShowsNumber(shown, f.Value))
            P.Fail(QStringLiteral("%1: \"%2\" shows \"%3\", not %4").arg(U.Name, f.Label, shown).arg(f.Value));
    }
    for (const TCellShown& c : U.Cells) {
        const QString shown = P.CellText(c.Row, c.Column);
        if (!ShowsNumber(shown, c.Value))
            P.Fail(QStringLiteral("%1: the cell %2 / %3 shows \"%4\", not %5").arg(U.Name, c.Row, c.Column, shown).arg(c.Value));
    }
    P.Screenshot(QStringLiteral("editor-") + U.Name);
    P.Click(QStringLiteral("Cancel"));
    QElapsedTimer t;
    t.start();
    while (P.FrontWindowTitle().startsWith(U.Name)) {
        if (t.elapsed() > 10000) P.Fail(QStringLiteral("the editor of %1 stays open after Cancel").arg(U.Name));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

const TSymbolSeen* SymbolOf(const TDiagramSeen& D, const QString& Text)
{
    for (const TSymbolSeen& s : D.Symbols)
        if (s.Text == Text) return &s;
    return nullptr;
}

// Waits until the shown diagram is another one than From; its symbols.
TDiagramSeen WaitForOtherDiagram(TPerson& P, const TDiagramSeen& From, const QString& Wanted)
{
    QStringList before;
    for (const TSymbolSeen& x : From.Symbols) before << x.Text;
    QElapsedTimer t;
    t.start();
    for (;;) {
        TDiagramSeen d = ShownDiagram(P);
        QStringList now;
        for (const TSymbolSeen& x : d.Symbols) now << x.Text;
        if (now != before) return d;
        if (t.elapsed() > 10000) P.Fail(QStringLiteral("the diagram of %1 is not shown").arg(Wanted));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// Double-clicks the symbol Text and waits until the shown diagram is another one, whose
// symbols it gives.
TDiagramSeen OpenSymbolsDiagram(TPerson& P, const TDiagramSeen& From, const QString& Text, const QString& Where)
{
    const TSymbolSeen* s = SymbolOf(From, Text);
    if (!s || !s->OnScreen) P.Fail(QStringLiteral("%1 shows no symbol \"%2\"").arg(Where, Text));
    P.ClickAt(s->Global, 2);
    return WaitForOtherDiagram(P, From, Text);
}

// The charts of the front window: for each, its series with their numbers of points;
// whether any visible series has points, and the names of all series.
QStringList ChartsShown(bool& AnyPoints, QStringList& Drawn)
{
    QStringList out;
    AnyPoints = false;
    Drawn.clear();
    QWidget* front = QApplication::activeWindow();
    if (!front) return out;
    for (QChartView* v : front->findChildren<QChartView*>()) {
        if (!v->isVisible() || !v->chart()) continue;
        QStringList series;
        for (QAbstractSeries* s : v->chart()->series()) {
            qsizetype points = 0;
            if (auto* xy = qobject_cast<QXYSeries*>(s)) points = xy->count();
            else if (auto* area = qobject_cast<QAreaSeries*>(s)) points = area->upperSeries() ? area->upperSeries()->count() : 0;
            else if (auto* bars = qobject_cast<QAbstractBarSeries*>(s))
                for (QBarSet* b : bars->barSets()) points += b->count();
            else if (auto* pie = qobject_cast<QPieSeries*>(s)) points = pie->count();
            if (points > 0 && s->isVisible()) AnyPoints = true;
            Drawn << s->name();
            series << QStringLiteral("%1 (%2)").arg(s->name()).arg(points);
        }
        out << series.join(QStringLiteral(", "));
    }
    return out;
}

// The priorities chart of the front window (its value axis "Priorities ..."): whether it
// is shown, and the series in it that have points.
bool PrioritiesShown(QStringList& Lines)
{
    Lines.clear();
    QWidget* front = QApplication::activeWindow();
    if (!front) return false;
    for (QChartView* v : front->findChildren<QChartView*>()) {
        if (!v->isVisible() || !v->chart()) continue;
        const QList<QAbstractAxis*> axes = v->chart()->axes(Qt::Vertical);
        if (axes.isEmpty() || !axes.first()->titleText().contains(QStringLiteral("Priorities"))) continue;
        for (QAbstractSeries* s : v->chart()->series())
            if (auto* xy = qobject_cast<QXYSeries*>(s); xy && xy->count() > 0 && s->isVisible()) Lines << s->name();
        return true;
    }
    return false;
}

// "Production, graphic" from the ribbon's Home tab: a window of charts with lines and a
// series of each unit (one that does not run in the week shown has no points); the
// examples dispatch by priority, and the priorities chart draws the units' priorities.
void CheckProductionChart(TPerson& P, const QList<TUnitShown>& Units)
{
    P.Click(QStringLiteral("Home"));
    P.Click(QStringLiteral("Production, graphic"));
    P.WaitForWindow(QStringLiteral("Production, graphic"), 120000);
    QElapsedTimer t;
    t.start();
    QStringList charts;
    QStringList drawn;
    bool points = false;
    while (!points && t.elapsed() < 60000) {
        P.OnMain([&] { charts = ChartsShown(points, drawn); });
        if (!points) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    P.Screenshot(QStringLiteral("production-graphic"));
    if (!points)
        P.Fail(QStringLiteral("\"Production, graphic\" draws no line; its charts: [%1]").arg(charts.join(QStringLiteral("] ["))));
    for (const TUnitShown& u : Units)
        if (!drawn.contains(u.Name))
            P.Fail(QStringLiteral("\"Production, graphic\" shows no series of %1; its charts: [%2]")
                       .arg(u.Name, charts.join(QStringLiteral("] ["))));
    {
        QStringList lines;
        bool shown = false;
        P.OnMain([&] { shown = PrioritiesShown(lines); });
        if (!shown) P.Fail(QStringLiteral("\"Production, graphic\" shows no priorities chart; its charts: [%1]")
                               .arg(charts.join(QStringLiteral("] ["))));
        if (lines.isEmpty()) P.Fail(QStringLiteral("the priorities chart draws no unit's priority"));
        for (const QString& l : lines)
            if (drawn.count(l) < 2)
                P.Fail(QStringLiteral("the priorities chart draws \"%1\", which no other chart shows").arg(l));
    }
    // The report's window closed as a person closes it.
    P.Press(QStringLiteral("Alt+F4"));
    t.restart();
    while (P.FrontWindowTitle().startsWith(QStringLiteral("Production, graphic"))) {
        if (t.elapsed() > 10000) P.Fail(QStringLiteral("\"Production, graphic\" stays open after Alt+F4"));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

void WalkExample(TPerson& P, const TExampleShown& E)
{
    OpenProject(P, ExampleCopy(P, E.File));
    P.Screenshot(QStringLiteral("opened"));
    QList<QString> unitsSeen;
    const auto walkSite = [&](const TDiagramSeen& D, const QString& Where) {
        CheckDiagramLaidOut(P, D, Where);
        for (const TUnitShown& u : E.Units)
            if (const TSymbolSeen* s = SymbolOf(D, u.Name)) {
                CheckUnitEditor(P, *s, u);
                unitsSeen << u.Name;
            }
    };
    TDiagramSeen d = ShownDiagram(P);
    if (E.Sites.isEmpty()) {
        walkSite(d, QStringLiteral("the site"));
    } else {
        CheckDiagramLaidOut(P, d, QStringLiteral("the overview"));
        // From the overview into the first site; the next ones by the sites grid's "Goto"
        // (the data tree's "Sites").
        for (const QString& site : E.Sites) {
            if (site == E.Sites.first()) {
                d = OpenSymbolsDiagram(P, d, site, QStringLiteral("the overview"));
            } else {
                P.ClickRow(QStringLiteral("Sites"));
                P.ClickCell(site, QStringLiteral("Goto"));
                d = WaitForOtherDiagram(P, d, site);
                // The grid lies over the diagram until a click on the canvas.
                P.ClickAt(d.Canvas);
                d = ShownDiagram(P);
            }
            P.Screenshot(site);
            walkSite(d, site);
            // Each site shows the sites it exchanges heat with.
            for (const QString& other : E.Sites)
                if (other != site && !SymbolOf(d, other)) P.Fail(QStringLiteral("%1 shows no symbol of %2").arg(site, other));
        }
    }
    for (const TUnitShown& u : E.Units)
        if (!unitsSeen.contains(u.Name)) P.Fail(QStringLiteral("no diagram shows the unit %1").arg(u.Name));
    // Only looked at: clicks on symbols and cancelled editors change nothing.
    P.ClickAt(d.Canvas);
    if (P.FrontWindowTitle().contains(QStringLiteral("(Modified)")))
        P.Fail(QStringLiteral("the project is marked modified after it was only looked at: ") + P.FrontWindowTitle());
    CheckProductionChart(P, E.Units);
    EndProgram(P);
}

// The editor's title as the person reads it while the editor is in front.
QString EditorTitle(TPerson& P, const QString& Name)
{
    P.Settle();
    const QString title = P.FrontWindowTitle();
    if (!title.startsWith(Name)) P.Fail(QStringLiteral("the editor of %1 is not in front: \"%2\"").arg(Name, title));
    return title;
}

}  // namespace

// A project just opened is unchanged: its unit's editor, opened from the diagram, says
// so in its title; once a figure of the unit was changed (and kept with OK) the editor
// opens as "(Modified)".
KX_JOURNEY(AnEditorSaysModifiedOnlyAfterAChange)
{
    OpenProject(P, ExampleCopy(P, QStringLiteral("DistrictHeating.kxpx")));
    const auto openBoiler = [&] {
        const TDiagramSeen d = ShownDiagram(P);
        const TSymbolSeen* boiler = SymbolOf(d, QStringLiteral("Boiler"));
        if (!boiler || !boiler->OnScreen) P.Fail(QStringLiteral("the site shows no symbol \"Boiler\""));
        P.ClickAt(boiler->Global, 2);
        P.WaitForWindow(QStringLiteral("Boiler"));
        P.WaitToSee(QStringLiteral("Cancel"));
        return EditorTitle(P, QStringLiteral("Boiler"));
    };
    const QString opened = openBoiler();
    if (opened != QStringLiteral("Boiler")) P.Fail(QStringLiteral("the unchanged boiler's editor is titled \"%1\"").arg(opened));
    P.ClickCell(QStringLiteral("Linear"), QStringLiteral("Heat output"));
    P.Type(QStringLiteral("13"));
    P.Press(QStringLiteral("Enter"));
    P.Click(QStringLiteral("OK"));
    for (int i = 0; i < 50 && P.FrontWindowTitle().startsWith(QStringLiteral("Boiler")); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const QString changed = openBoiler();
    P.Screenshot(QStringLiteral("editor-changed"));
    if (changed != QStringLiteral("Boiler (Modified)"))
        P.Fail(QStringLiteral("the boiler's editor is titled \"%1\" after its heat output was changed").arg(changed));
    if (P.CellText(QStringLiteral("Linear"), QStringLiteral("Heat output")).section(QLatin1Char(' '), 0, 0).toDouble() != 13)
        P.Fail(QStringLiteral("the boiler's heat output was not kept: ") + P.CellText(QStringLiteral("Linear"), QStringLiteral("Heat output")));
    P.Click(QStringLiteral("Cancel"));
    EndProgram(P);
}

// Where the production chart's window lies on the screen (client area and frame), when
// it is shown and not minimised.
bool ChartWindowPlace(TPerson& P, QRect& Client, QRect& Frame)
{
    bool shown = false;
    P.OnMain([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && !top->isMinimized() &&
                top->windowTitle().startsWith(QStringLiteral("Production, graphic"))) {
                Client = top->geometry();
                Frame = FrameOnScreen(top);
                shown = true;
            }
    });
    return shown;
}

// What the screen shows of the chart window: the pixels of its series' strong red (the
// CHP's), which a blank or missing window does not have.
int RedPixelsOnScreen(TPerson& P, const QString& Shot)
{
    QRect client, frame;
    if (!ChartWindowPlace(P, client, frame)) return 0;
    const QImage screen(P.Screenshot(Shot));
    int red = 0;
    for (int y = std::max(0, client.top()); y <= std::min(screen.height() - 1, client.bottom()); y += 2)
        for (int x = std::max(0, client.left()); x <= std::min(screen.width() - 1, client.right()); x += 2) {
            const QColor c = screen.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 60 && c.blue() < 60) ++red;
        }
    return red;
}

void ExpectChartDrawn(TPerson& P, const QString& After)
{
    int red = 0;
    QElapsedTimer t;
    t.start();
    while ((red = RedPixelsOnScreen(P, S("chart-") + After)) < 2000 && t.elapsed() < 10000)
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    if (red < 2000)
        P.Fail(QStringLiteral("\"Production, graphic\" shows no drawn chart %1 (%2 red pixels)").arg(After).arg(red));
}

// The production chart asked for again from the ribbon comes back drawn: after it was
// minimised at its title bar and after another report covered it.
KX_JOURNEY(TheProductionChartComesBackDrawn)
{
    OpenProject(P, ExampleCopy(P, QStringLiteral("DistrictHeating.kxpx")));
    const QString notice = Calculate(P);
    if (!notice.isEmpty()) P.Fail(S("the run reported: ") + notice);
    ExpectChartDrawn(P, S("calculated"));
    QRect client, frame;
    ChartWindowPlace(P, client, frame);
    // The title bar's minimise button: the first of the three at its right end.
    P.ClickAt(QPoint(frame.right() - 47, (frame.top() + client.top()) / 2));
    for (int i = 0; i < 50 && ChartWindowPlace(P, client, frame); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (ChartWindowPlace(P, client, frame)) P.Fail(S("the chart window is not minimised by its title bar's button"));
    ClickTab(P, S("Reports"));
    ClickButton(P, S("Production, graphic"));
    ExpectChartDrawn(P, S("restored"));
    ClickButton(P, S("Sankey diagram"));
    P.WaitForWindow(S("SankeyForm"), 60000);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ClickButton(P, S("Production, graphic"));
    ExpectChartDrawn(P, S("raised"));
    CloseWindows(P, S("Production, graphic"));
    CloseWindows(P, S("SankeyForm"));
    EndProgram(P);
}

// Calculates the open project by a click, sees "Production, graphic" drawn and gives its
// window's title (the open windows' list names it so).
QString CalculateToTheProductionChart(TPerson& P)
{
    const QString notice = Calculate(P);
    if (!notice.isEmpty()) P.Fail(S("the run reported: ") + notice);
    ExpectChartDrawn(P, S("calculated"));
    QString title;
    P.OnMain([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && top->windowTitle().startsWith(QStringLiteral("Production, graphic"))) title = top->windowTitle();
    });
    return title;
}

// "Duration Curves" from the Reports tab after a calculation opens its window with its
// curves drawn, over the production chart, which keeps its chart: raised again, it is
// drawn (it was emptied and pushed behind the main window).
KX_JOURNEY(DurationCurvesOpenBesideAProductionChartThatStaysDrawn)
{
    OpenProject(P, ExampleCopy(P, QStringLiteral("DistrictHeating.kxpx")));
    CalculateToTheProductionChart(P);
    ClickTab(P, S("Reports"));
    ClickButton(P, S("Duration Curves"));
    int points = 0;
    QString title;
    QElapsedTimer t;
    t.start();
    while (points == 0 && t.elapsed() < 60000) {
        P.OnMain([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->isVisible() && top->inherits("kx::TDurationCurveForm")) {
                    title = top->windowTitle();
                    for (QChartView* v : top->findChildren<QChartView*>())
                        if (v->isVisible())
                            for (QAbstractSeries* a : v->chart()->series())
                                if (auto* xy = qobject_cast<QXYSeries*>(a)) points += int(xy->count());
                }
        });
        if (points == 0) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    if (points == 0) P.Fail(S("no duration curve window with curves") + (title.isEmpty() ? S("") : S(": ") + title));
    if (title != S("Duration Curves")) P.Fail(S("the duration curve window is titled ") + title);
    P.Settle();
    P.Screenshot(S("duration-curves"));
    if (!P.FrontWindowTitle().startsWith(title)) P.Fail(S("in front: ") + P.FrontWindowTitle() + S(", not ") + title);
    ClickTab(P, S("Reports"));
    ClickButton(P, S("Production, graphic"));
    ExpectChartDrawn(P, S("after-duration-curves"));
    CloseWindows(P, S("Production, graphic"));
    CloseWindows(P, title);
    EndProgram(P);
}

// The same, the chart asked for from the Reports tab's "Already Open Reports" ->
// "Graphical Windows", after it was minimised and after another report covered it.
KX_JOURNEY(TheProductionChartRaisedFromTheOpenWindowsListComesBackDrawn)
{
    OpenProject(P, ExampleCopy(P, QStringLiteral("DistrictHeating.kxpx")));
    const QString title = CalculateToTheProductionChart(P);
    QRect client, frame;
    ChartWindowPlace(P, client, frame);
    P.ClickAt(QPoint(frame.right() - 47, (frame.top() + client.top()) / 2));
    for (int i = 0; i < 50 && ChartWindowPlace(P, client, frame); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ClickTab(P, S("Reports"));
    ClickButton(P, S("Graphical Windows"));
    P.ClickPopupRow(title);
    ExpectChartDrawn(P, S("from-the-list"));
    // Maximised at its title bar, then covered by the annual report's preview.
    ChartWindowPlace(P, client, frame);
    P.ClickAt(QPoint(frame.right() - 30, (frame.top() + client.top()) / 2));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ClickTab(P, S("Reports"));
    ClickButton(P, S("Annual"));
    std::this_thread::sleep_for(std::chrono::seconds(3));
    P.Press(S("Alt+Tab"));
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    ClickTab(P, S("Reports"));
    ClickButton(P, S("Graphical Windows"));
    P.ClickPopupRow(title);
    ExpectChartDrawn(P, S("raised-from-the-list"));
    CloseWindows(P, S("Production, graphic"));
    EndProgram(P);
}

// The charts of every shown window as the screen shows them: the texts they cut to "..."
// (titles, legend entries, labels), each named with its window.
QStringList CutChartTexts(TPerson& P)
{
    QStringList cut;
    P.OnMain([&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible() || top->isMinimized()) continue;
            for (QChartView* v : top->findChildren<QChartView*>())
                if (v->isVisible() && v->height() >= 150)
                    for (const QString& t : ElidedChartTexts(v->chart())) cut << top->windowTitle() + QStringLiteral(": ") + t;
        }
    });
    return cut;
}

// The same with other windows opened after the chart: the alternatives' charts, the
// Sankey diagram and the duration curves; the list's entry raises the very window it
// names, drawn, whatever was opened or closed since the list was made. Every chart on
// the screen shows its titles, legend entries and labels whole.
KX_JOURNEY(TheProductionChartRaisedFromTheListAfterOtherWindowsOpenedIsDrawn)
{
    OpenProject(P, ExampleCopy(P, QStringLiteral("DistrictHeating.kxpx")));
    ClickTab(P, S("Home"));
    ClickButton(P, S("Create alternative"));
    P.WaitToSee(S("Alternative - 1"), 60000);
    P.Settle();
    const QString title = CalculateToTheProductionChart(P);
    ClickTab(P, S("Reports"));
    for (const char* other : {"Sankey diagram", "Duration Curves", "Cash flow, graphic"}) {
        ClickButton(P, S(other));
        std::this_thread::sleep_for(std::chrono::seconds(2));
        P.Settle();
        ClickTab(P, S("Reports"));
        ClickButton(P, S("Graphical Windows"));
        const QStringList rows = P.PopupRows();
        if (!rows.contains(title)) P.Fail(S("the list does not name the chart: ") + rows.join(S(" | ")));
        P.ClickPopupRow(title);
        P.Settle();
        if (!P.FrontWindowTitle().startsWith(title)) P.Fail(S("the list raised ") + P.FrontWindowTitle() + S(", not ") + title);
        ExpectChartDrawn(P, S("after-") + QString::fromLatin1(other).replace(QLatin1Char(' '), QLatin1Char('-')).remove(QLatin1Char(',')));
        if (const QStringList cut = CutChartTexts(P); !cut.isEmpty()) P.Fail(S("charts show cut texts: ") + cut.join(S(" | ")));
    }
    CloseWindows(P, S("Production, graphic"));
    EndProgram(P);
}

// With the production chart open over the main window, each shown button of the ribbon's
// Reports tab is in sight at its middle (no window lies over it), and the one of its
// bottom row clicked at the first click opens its own report, not a neighbour's.
KX_JOURNEY(AReportWindowLeavesTheRibbonInSight)
{
    OpenProject(P, ExampleCopy(P, QStringLiteral("DistrictHeating.kxpx")));
    ClickTab(P, S("Reports"));
    const QString notice = Calculate(P);
    if (!notice.isEmpty()) P.Fail(S("the run reported: ") + notice);
    P.Settle();
    P.Screenshot(S("ribbon-under-chart"));
    QStringList covered;
    QPoint monthly;
    P.OnMain([&] {
        QWidget* ribbon = nullptr;
        for (QWidget* w : QApplication::allWidgets())
            if (w->objectName() == QLatin1String("ribbonMain") && w->isVisible()) ribbon = w;
        if (!ribbon) return;
        for (auto* b : ribbon->findChildren<QToolButton*>()) {
            if (!b->isVisible() || b->text().isEmpty() || b->width() < 4) continue;
            const QPoint mid = b->mapToGlobal(b->rect().center());
            QWidget* at = QApplication::widgetAt(mid);
            if (at != b && !(at && b->isAncestorOf(at))) covered << VisibleText(b->text());
            // The Environment group's monthly report, a button of the bottom row.
            else if (b->objectName() == QLatin1String("bbtEnvironmentMonthly")) monthly = mid;
        }
    });
    if (!covered.isEmpty()) P.Fail(S("the chart window covers the ribbon's ") + covered.join(S(", ")));
    if (monthly.isNull()) P.Fail(S("no \"Monthly\" of \"Environment\" in sight on the Reports tab"));
    P.ClickAt(monthly);
    QElapsedTimer t;
    t.start();
    while (P.FrontWindowTitle().startsWith(S("Production, graphic")) || P.FrontWindowTitle().startsWith(S("Kalorimax"))) {
        if (t.elapsed() > 30000) P.Fail(S("a click on \"Monthly\" opens nothing: ") + P.FrontWindowTitle());
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    P.Screenshot(S("monthly"));
    const QString opened = P.FrontWindowTitle();
    std::printf("  opened: %s\n", qPrintable(opened));
    if (!opened.startsWith(S("Environment")))
        P.Fail(S("the click on the Environment group's \"Monthly\" opened ") + opened);
    CloseWindows(P, opened);
    CloseWindows(P, S("Production, graphic"));
    EndProgram(P);
}

// The shown diagram after Gone was deleted: no symbol of it, every line drawn between two
// symbols of the diagram (none into the place where Gone stood) and none from an item to
// itself.
void CheckNothingLeftOf(TPerson& P, const TDiagramSeen& D, const QString& Gone, const QString& Where)
{
    if (SymbolOf(D, Gone)) P.Fail(Where + QStringLiteral(" still shows ") + Gone);
    if (!D.Faults.isEmpty()) P.Fail(Where + QStringLiteral(": ") + D.Faults.join(QStringLiteral("; ")));
    QStringList self, loose;
    P.OnMain([&] {
        for (TGraphicalPresenterForm* f : ShownDiagrams())
            for (const TGraphicalConnection* c : f->ConnectionList()) {
                TGraphicalComponent* a = c->StartComponent();
                TGraphicalComponent* b = c->EndComponent();
                if (!a || !b || !f->Components().contains(a) || !f->Components().contains(b))
                    loose << (a ? a->Name() : QStringLiteral("?")) + QStringLiteral(" > ") + (b ? b->Name() : QStringLiteral("?"));
                const TConnector* l = f->ObjectOf(c);
                if (a == b || (l && l->Connection1() == l->Connection2())) self << (a ? a->Name() : QStringLiteral("?"));
            }
    });
    if (!loose.isEmpty()) P.Fail(Where + QStringLiteral(": lines with an end on no symbol: ") + loose.join(QStringLiteral(", ")));
    if (!self.isEmpty()) P.Fail(Where + QStringLiteral(": lines from an item to itself: ") + self.join(QStringLiteral(", ")));
}

// The two-site example's market deleted on site 1's diagram (a click on its symbol, the
// Delete key, "Yes"): no diagram of either site shows its symbol or a line of it, and
// every line left is drawn between two symbols, no symbol joined to itself.
KX_JOURNEY(ADeletedMarketLeavesNoLineOnAnySitesDiagram)
{
    OpenProject(P, ExampleCopy(P, QStringLiteral("TwoSiteHeatLine.kxpx")));
    const QString market = QStringLiteral("Spot market");
    const auto check = [&](const TDiagramSeen& D, const QString& Where) { CheckNothingLeftOf(P, D, market, Where); };
    TDiagramSeen d = OpenSymbolsDiagram(P, ShownDiagram(P), QStringLiteral("Site 1"), QStringLiteral("the overview"));
    const TSymbolSeen* m = SymbolOf(d, market);
    if (!m || !m->OnScreen) P.Fail(QStringLiteral("site 1 shows no market symbol"));
    const int before = d.Lines;
    P.ClickAt(m->Global);
    P.Press(QStringLiteral("Delete"));
    P.WaitToSee(QStringLiteral("Yes"));
    P.Click(QStringLiteral("Yes"));
    QElapsedTimer t;
    t.start();
    while (SymbolOf(d = ShownDiagram(P), market) && t.elapsed() < 60000) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    P.Settle();
    d = ShownDiagram(P);
    P.Screenshot(QStringLiteral("site-1-without-market"));
    check(d, QStringLiteral("site 1"));
    if (d.Lines >= before) P.Fail(QStringLiteral("site 1 kept its %1 lines").arg(d.Lines));
    P.ClickRow(QStringLiteral("Sites"));
    P.ClickCell(QStringLiteral("Site 2"), QStringLiteral("Goto"));
    d = WaitForOtherDiagram(P, d, QStringLiteral("Site 2"));
    P.ClickAt(d.Canvas);
    d = ShownDiagram(P);
    P.Screenshot(QStringLiteral("site-2-without-market"));
    check(d, QStringLiteral("site 2"));
    EndProgram(P);
}

// The two-site example with a second market of electricity, a fixed tariff added from the
// markets' grid: the spot market, which trades with it, deleted in the grid ("Delete",
// "Yes"). Neither site's diagram shows it or a line into its place, and the tariff is
// joined to no item of its own (`site-1-after-grid-delete.png`).
KX_JOURNEY(AMarketDeletedInItsGridLeavesNoLineOnAnySitesDiagram)
{
    OpenProject(P, ExampleCopy(P, QStringLiteral("TwoSiteHeatLine.kxpx")));
    const QString market = QStringLiteral("Spot market");
    P.ClickRow(QStringLiteral("Markets"));
    P.Click(QStringLiteral("Fixed tariff"));
    P.Choose(QStringLiteral("Please select a resource"), QStringLiteral("Electricity"));
    P.Click(QStringLiteral("OK"));
    P.WaitForWindow(QStringLiteral("Fixed tariff market"));
    P.TypeInto(QStringLiteral("Name"), QStringLiteral("Tariff"));
    P.Click(QStringLiteral("OK"));
    P.WaitToSee(QStringLiteral("Tariff"));
    P.Settle();
    P.ClickRow(market);
    ClickButton(P, QStringLiteral("Delete"));
    const QString asked = Answer(P, QStringLiteral("Yes"));
    if (!asked.endsWith(QStringLiteral("Are you sure you want to delete Spot market?"))) P.Fail(QStringLiteral("the delete asked: ") + asked);
    P.Settle();
    if (P.Sees(market)) P.Fail(QStringLiteral("\"Yes\" kept the market"));
    // The grid closed with its row, the overview's site 1 opened.
    P.ClickRow(QStringLiteral("Markets"));
    P.Settle();
    TDiagramSeen d = OpenSymbolsDiagram(P, ShownDiagram(P), QStringLiteral("Site 1"), QStringLiteral("the overview"));
    P.Settle();
    d = ShownDiagram(P);
    P.Screenshot(QStringLiteral("site-1-after-grid-delete"));
    if (!SymbolOf(d, QStringLiteral("Tariff"))) P.Fail(QStringLiteral("site 1 shows no tariff"));
    CheckNothingLeftOf(P, d, market, QStringLiteral("site 1"));
    P.ClickRow(QStringLiteral("Sites"));
    P.ClickCell(QStringLiteral("Site 2"), QStringLiteral("Goto"));
    d = WaitForOtherDiagram(P, d, QStringLiteral("Site 2"));
    P.ClickAt(d.Canvas);
    d = ShownDiagram(P);
    P.Screenshot(QStringLiteral("site-2-after-grid-delete"));
    CheckNothingLeftOf(P, d, market, QStringLiteral("site 2"));
    EndProgram(P);
}

KX_JOURNEY(TheDistrictHeatingExampleShowsItsPlant) { WalkExample(P, ExamplesShown()[0]); }
KX_JOURNEY(TheTwoSiteExampleShowsItsPlant) { WalkExample(P, ExamplesShown()[1]); }
KX_JOURNEY(TheSolarHeatPumpExampleShowsItsPlant) { WalkExample(P, ExamplesShown()[2]); }
