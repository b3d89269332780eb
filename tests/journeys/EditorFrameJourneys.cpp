// The editors of new items, every kind the ribbon offers: at their default size their
// content lies inside the frame, and each opens as "New ..." alike.
#include "tests/journeys/Journey.h"
#include "tests/journeys/PlantComparison.h"
#include "tests/journeys/Steps.h"

#include <QtCore/QDate>
#include <QtCore/QRegularExpression>
#include <QtWidgets/QAbstractSpinBox>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QWidget>

#include <functional>

using namespace kx;
using namespace kx::journey;

namespace {

QWidget* FrontDialog()
{
    return QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::activeWindow();
}

// How far the front editor's content reaches past its frame, across and down (0 x 0: it
// shows whole).
QSize Overhang(TPerson& P)
{
    QSize over(-1, -1);
    P.OnMain([&] {
        QWidget* w = FrontDialog();
        auto* panel = w ? w->findChild<QScrollArea*>(QStringLiteral("Panel1")) : nullptr;
        if (panel && panel->isVisible())
            over = QSize(panel->horizontalScrollBar()->maximum(), panel->verticalScrollBar()->maximum());
    });
    return over;
}

// One kind of new item as a person makes it: the left menu's row, the ribbon's button,
// the row of its drop-down, and whether a resource is asked for first.
struct TNewKind {
    QString Row, Button, Popup;
    bool AsksResource = false;
};

std::vector<TNewKind> NewKinds(TPerson& P)
{
    std::vector<TNewKind> kinds = {{S("Storages"), S("Thermal store"), {}, false},
                                   {S("Demands"), S("Demand"), {}, true},
                                   {S("Storages"), S("Battery"), {}, false},
                                   {S("Resources"), S("Resource"), {}, false},
                                   {S("Markets"), S("Fixed tariff"), {}, true},
                                   {S("External conditions"), S("Time series"), {}, false},
                                   {S("Markets"), S("Day ahead"), {}, true},
                                   {S("Investments"), S("Investment"), {}, false}};
    P.ClickRow(S("Energy conversion units"));
    P.Click(S("Production unit"));
    const QStringList units = P.PopupRows();
    P.Press(S("Escape"));
    P.Settle();
    if (units.isEmpty()) P.Fail(S("\"Production unit\" offers no kinds"));
    for (const QString& u : units) kinds.push_back({S("Energy conversion units"), S("Production unit"), u, false});
    return kinds;
}

// Opens the editor of a new item of the kind, through the resource question where it asks.
void OpenNewKind(TPerson& P, const TNewKind& k)
{
    P.ClickRow(k.Row);
    P.Click(k.Button);
    if (!k.Popup.isEmpty()) P.ClickPopupRow(k.Popup);
    if (k.AsksResource) {
        P.WaitToSee(S("Please select a resource:"));
        P.Click(S("OK"));
    }
    P.WaitToSee(S("Cancel"));
}

// Opens the editor of a new item of each kind, runs At on it and cancels it.
void WalkNewKinds(TPerson& P, const std::function<void(const QString& Kind)>& At)
{
    QString last;
    for (const TNewKind& k : NewKinds(P)) {
        const QString kind = k.Popup.isEmpty() ? k.Button : k.Popup;
        // The menu's row of the item cancelled a moment ago is still its current one: a
        // person goes through another row to bring the row's ribbon tab back.
        if (k.Row == last) {
            P.ClickRow(k.Row == S("Sites") ? S("Demands") : S("Sites"));
            P.Settle();
        }
        last = k.Row;
        OpenNewKind(P, k);
        P.Settle();
        At(kind);
        P.Click(S("Cancel"));
        P.Settle();
    }
}

}  // namespace

// An imported series' values, the heat pump's fields, the fixed tariff's period table
// and every other new item's editor lie inside the frame at the editor's default size.
KX_JOURNEY(EveryNewItemsEditorShowsItsContentInsideTheFrame)
{
    BeginNewProject(P);
    P.Click(S("Project Setup"));
    const int year = RibbonFieldText(P, QStringLiteral("External Conditions"), S("From")).right(4).toInt();
    if (year < 2000) P.Fail(S("no planning period shown"));
    const QString csv = WriteSpotCsv(P.OutputDir(), std::vector<double>(size_t(QDate(year, 1, 1).daysInYear() * 24), 42.5), year);
    QStringList overhanging;
    auto check = [&](const QString& Kind) {
        const QSize over = Overhang(P);
        if (over != QSize(0, 0))
            overhanging << QStringLiteral("%1 (%2 x %3 px beyond)").arg(Kind).arg(over.width()).arg(over.height());
    };

    ImportSpotSeries(P, csv);
    P.Screenshot(S("imported-series"));
    check(S("imported series"));
    // The values are in sight without scrolling: the value column's first cell.
    if (!P.Sees(S("42.5000"))) overhanging << S("imported series (no value in sight)");
    P.Click(S("OK"));
    P.Settle();

    WalkNewKinds(P, [&](const QString& Kind) {
        check(Kind);
        if (Kind == S("Electric Heat Pump")) P.Screenshot(S("heat-pump"));
        if (Kind == S("Fixed tariff")) {
            P.Screenshot(S("fixed-tariff"));
            // The period table shows its columns whole, captions included.
            QStringList cut;
            P.OnMain([&] {
                QWidget* w = FrontDialog();
                auto* t = w ? w->findChild<QTableWidget*>(QStringLiteral("tvPeriods")) : nullptr;
                if (!t) {
                    cut << S("no period table");
                    return;
                }
                if (t->horizontalScrollBar()->maximum() > 0) cut << S("the period table scrolls");
                for (int c = 0; c < t->columnCount(); ++c) {
                    const QTableWidgetItem* h = t->horizontalHeaderItem(c);
                    if (t->isColumnHidden(c) || !h || h->text().isEmpty()) continue;
                    const int needs = t->horizontalHeader()->fontMetrics().horizontalAdvance(h->text());
                    if (t->columnWidth(c) < needs) cut << h->text();
                }
            });
            if (!cut.isEmpty()) overhanging << S("fixed tariff: ") + cut.join(S(", "));
        }
    });
    if (!overhanging.isEmpty()) P.Fail(S("content beyond the frame: ") + overhanging.join(S("; ")));
    EndProgram(P);
}

// A new item of every kind opens as "New ..." without "(Modified)": the mark is for
// changes not calculated yet, and a fresh item has none the user made, whatever its kind
// marks at its birth.
KX_JOURNEY(EveryNewItemOpensAlikeWithoutModified)
{
    BeginNewProject(P);
    QStringList titles, marked;
    WalkNewKinds(P, [&](const QString& Kind) {
        const QString title = P.FrontWindowTitle();
        titles << title;
        if (title.contains(S("(Modified)"))) marked << Kind;
    });
    if (titles.size() < 10) P.Fail(S("too few kinds walked: ") + titles.join(S(" | ")));
    if (!marked.isEmpty()) P.Fail(S("new items opened \"(Modified)\": ") + marked.join(S(", ")));

    // A figure changed and kept marks the item: its editor opened again says so.
    P.ClickRow(S("Demands"));
    P.Click(S("Demand"));
    P.Click(S("OK"));
    P.WaitForWindow(S("New Demand"));
    P.TypeInto(S("Name"), S("Town"));
    P.TypeInto(S("Demand"), S("1000"));
    P.Click(S("OK"));
    P.Settle();
    P.DoubleClickRow(S("Town"));
    P.WaitForWindow(S("Town"));
    if (!P.FrontWindowTitle().contains(S("(Modified)")))
        P.Fail(S("a demand changed and kept opens as \"") + P.FrontWindowTitle() + S("\""));
    P.Click(S("Cancel"));
    EndProgram(P);
}

// A demand's restricted period, ticked on, shows the planning period's dates as the
// ribbon shows the period: one date format, the year in four digits.
KX_JOURNEY(ARestrictedPeriodShowsThePlanningPeriodInTheProgramsDateFormat)
{
    BeginNewProject(P);
    P.Click(S("Project Setup"));
    const QString from = RibbonFieldText(P, QStringLiteral("External Conditions"), S("From"));
    P.ClickRow(S("Demands"));
    P.Click(S("Demand"));
    P.Click(S("OK"));
    P.WaitForWindow(S("New Demand"));
    P.Click(S("Restricted period"));
    P.Settle();
    P.Screenshot(S("restricted-period"));
    QString shownFrom, shownTo;
    P.OnMain([&] {
        QWidget* w = FrontDialog();
        if (auto* e = w ? w->findChild<QAbstractSpinBox*>(QStringLiteral("deFrom")) : nullptr) shownFrom = e->text();
        if (auto* e = w ? w->findChild<QAbstractSpinBox*>(QStringLiteral("deTo")) : nullptr) shownTo = e->text();
    });
    if (shownFrom != from) P.Fail(QStringLiteral("the period starts \"%1\", the ribbon says \"%2\"").arg(shownFrom, from));
    if (!shownTo.contains(QRegularExpression(S("\\b(19|20)\\d\\d\\b"))))
        P.Fail(QStringLiteral("the period ends \"%1\"").arg(shownTo));
    P.Click(S("Cancel"));
    EndProgram(P);
}

// A hyphen typed into the name of a series, a unit, a market, a demand or a site is
// replaced by "_" in the field itself, as the message says, in the editor and in the
// sites grid alike.
KX_JOURNEY(AHyphenInANameIsReplacedInTheFieldAsTheMessageSays)
{
    BeginNewProject(P);
    const std::vector<TNewKind> kinds = {{S("External conditions"), S("Time series"), {}, false},
                                         {S("Energy conversion units"), S("Production unit"), S("Boiler"), false},
                                         {S("Markets"), S("Day ahead"), {}, true},
                                         {S("Demands"), S("Demand"), {}, true},
                                         {S("Storages"), S("Thermal store"), {}, false}};
    QStringList kept;
    auto answer = [&](const QString& Kind) {
        P.WaitForWindow(S("Information"));
        if (!P.FrontWindowText().contains(S("It will be replaced by _"))) P.Fail(Kind + S(": ") + P.FrontWindowText());
        P.Click(S("OK"));
        P.Settle();
    };
    for (const TNewKind& k : kinds) {
        const QString kind = k.Popup.isEmpty() ? k.Button : k.Popup;
        OpenNewKind(P, k);
        P.TypeInto(S("Name"), S("North-East"));
        P.Press(S("Tab"));
        answer(kind);
        const QString shown = P.FieldText(S("Name"));
        if (shown != S("North_East")) kept << QStringLiteral("%1 shows \"%2\"").arg(kind, shown);
        P.Click(S("Cancel"));
        P.Settle();
    }
    // The sites grid's name cell.
    P.ClickRow(S("Sites"));
    P.Click(S("Add Site"));
    P.DoubleClickCell(S("New Site"), S("Name"));
    P.Press(S("Ctrl+A"));
    P.Type(S("Site-2"));
    P.Press(S("Enter"));
    P.Settle();
    if (P.Sees(S("Apply"))) P.Click(S("Apply"));
    answer(S("site"));
    if (!P.Sees(S("Site_2"))) kept << S("the sites grid keeps \"Site-2\"");
    P.Screenshot(S("sites-grid"));
    if (!kept.isEmpty()) P.Fail(S("names kept as typed: ") + kept.join(S("; ")));
    EndProgram(P);
}
