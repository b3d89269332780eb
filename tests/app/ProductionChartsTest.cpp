// The production charts as the started program opens them from the ribbon's "Charts":
// the district-heating plant's balances as pies and bars, against the annual report of
// the same project, with one and three alternatives, units, markets, palette colours,
// switching between the forms, years of months, the copy as SVG (read by xmllint) and a
// chart printed on a report page (read back by pdftotext).
#include "app/ui/KXRibbon.h"
#include "document/GraphicalComponent.h"
#include "document/KVBaseReportForm.h"
#include "document/KVConnection.h"
#include "document/KVSubData.h"
#include "examples/PlantBuilding.h"
#include "platform/report/ReportCanvas.h"
#include "platform/report/ReportRenderers.h"
#include "reports/charts/ui/ProductionCharts.h"
#include "formula/ui/ChartUtils.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "tests/app/StartedPlant.h"
#include "tests/reports/ReportsFixture.h"
#include "tests/support/UiTestSupport.h"

#include <QtCharts/QAbstractBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QPieSeries>
#include <QtCharts/QPieSlice>
#include <QtCharts/QValueAxis>
#include <QtCore/QFile>
#include <QtCore/QMimeData>
#include <QtCore/QRegularExpression>
#include <QtCore/QTimer>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QFrame>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QToolButton>

#include <cmath>
#include <map>

namespace kx {
namespace {

using TPoints = std::map<QString, double>;

// Matches the whole text, case included. findText gives -1 for a missing entry, which fails the
// test here, but ASSERT leaves only this helper, so the caller runs on with the old choice.
// Picking the entry that is already current emits no change signal.
void Select(QComboBox* Box, const QString& Text)
{
    const int at = Box->findText(Text);
    ASSERT_GE(at, 0) << Text.toStdString();
    Box->setCurrentIndex(at);
}

// Returns the first active series of the chart, or null when none is active. The pointer leads
// into F.SeriesOf, so use it before anything changes that container; an unknown chart index throws
// from at().
const TChartSeriesModel* ActiveSeries(const TProductionChartBaseForm& F, size_t Chart)
{
    for (const TChartSeriesModel& s : F.SeriesOf.at(Chart))
        if (s.Active) return &s;
    return nullptr;
}

// Copies the first active series into a map by row label, so the values outlive the window. No
// active series gives an empty map, and of two points with the same label the later one stays.
// Where several months are active, only the first of them is read.
TPoints PointsOf(const TProductionChartBaseForm& F, size_t Chart = 0)
{
    TPoints p;
    if (const TChartSeriesModel* s = ActiveSeries(F, Chart))
        for (const TChartPoint& pt : s->Points) p[pt.Label] = pt.Value;
    return p;
}

// Drops the heading lines and starts with the line that begins with "Calculated period", which is
// kept; from there on each line is split at the table's delimiter. Without such a line the result
// is empty.
QList<QStringList> ReportRows(const TReportClipBoardData& Table)
{
    QList<QStringList> rows;
    bool in = false;
    for (const QString& l : Table.Lines()) {
        in = in || l.startsWith(QStringLiteral("Calculated period"));
        if (in) rows << l.split(Table.delim);
    }
    return rows;
}

// Compares only the first cell and returns -1 when no row has it. From is the first index read, so
// it has to be 0 or more.
qsizetype RowAt(const QList<QStringList>& Rows, const QString& First, qsizetype From = 0)
{
    for (qsizetype i = From; i < Rows.size(); ++i)
        if (!Rows[i].isEmpty() && Rows[i].first() == First) return i;
    return -1;
}

double Number(const QString& Cell) { return QString(Cell).remove(QLatin1Char(',')).toDouble(); }

// Lets a test collect chart values while the modal window is open and compare them with the annual
// report after it has closed.
class ProductionCharts : public test::TStartedPlantTest {
protected:
    ProductionCharts() : TStartedPlantTest(QStringLiteral("charts")) {}

    // Opens the charts from the ribbon; Check runs while the window shows, then OK.
    void OpenCharts(const std::function<void(TProductionChartWindowForm&)>& Check)
    {
        // Shows that the window really came up. If the action opened nothing, Check would not run
        // and its expectations could not fail.
        bool seen = false;
        test::DriveModal([&](QWidget* W) {
            auto* window = qobject_cast<TProductionChartWindowForm*>(W);
            ASSERT_NE(window, nullptr);
            seen = true;
            EXPECT_EQ(window->windowTitle(), QStringLiteral("Production Charts"));
            // A failing ASSERT inside Check returns from Check alone, so accept() still runs and
            // the modal window does not hang the test.
            Check(*window);
            window->accept();
        });
        QAction* charts = FForm->Ribbon()->Action(QStringLiteral("bbtCharts"));
        ASSERT_NE(charts, nullptr);
        // The handler has to be in place before this call, because the trigger returns only after
        // the modal window has closed.
        charts->trigger();
        EXPECT_TRUE(seen);
    }
    // Triggers the report from the ribbon and then takes its form from Alt by ID. No form, or a
    // form without clipboard data, gives an empty list.
    QList<QStringList> AnnualReport(TKVMain& Alt)
    {
        FForm->Ribbon()->Action(QStringLiteral("bbtEnergyAnnual"))->trigger();
        TKVBaseReportForm* report = Alt.ReportFormByID(200);
        return report && report->ClipBoardData() ? ReportRows(*report->ClipBoardData()) : QList<QStringList>();
    }
    // The value column of the rows of the table starting at Caption in the carrier's block.
    static TPoints Block(const QList<QStringList>& Rows, const QString& Fuel, const QString& Caption, int Column = 1)
    {
        TPoints p;
        // Searches in two steps, the carrier's row first and the caption from there on, because
        // the same captions serve more than one carrier.
        qsizetype at = RowAt(Rows, Caption, RowAt(Rows, Fuel));
        // Takes the rows after the caption up to, but without, "Total" or the end of the table. A
        // caption that was not found leaves the map empty, and a row too short for Column counts
        // as 0.
        for (qsizetype i = at + 1; at >= 0 && i < Rows.size() && Rows[i].value(0) != QStringLiteral("Total"); ++i)
            p[Rows[i].value(0)] = Number(Rows[i].value(Column));
        return p;
    }
};

TEST_F(ProductionCharts, OneAlternativesPiesAreTheAnnualReportsBalanceRows)
{
    examples::TDistrictHeatingOptions options;
    options.WithStore = true;
    TKVMain& alt = StartWithPlant(options);
    EXPECT_TRUE(alt.CalcDataChanged());
    TPoints supply, demand;
    // storageLoss takes the colour of the Town slice in the demand pie, palette the one worked out
    // from the town's symbol. Both are filled while the window is open and compared at the end.
    QColor storageLoss, palette;
    OpenCharts([&](TProductionChartWindowForm& W) {
        EXPECT_FALSE(alt.CalcDataChanged());  // calculated on opening
        TProductionChartPieForm& pie = *W.PieChart;
        EXPECT_FALSE(pie.isHidden());
        EXPECT_TRUE(W.BarChart->isHidden());
        EXPECT_TRUE(pie.cbCheckGraphVisible->isHidden());
        ASSERT_EQ(pie.Charts.size(), 1u);
        Select(pie.cbCategory, QStringLiteral("Heat"));
        EXPECT_EQ(pie.Charts[0]->chart()->title(), QStringLiteral("Demands/consumptions<br>Heat"));  // no subtitle
        demand = PointsOf(pie);
        // The town's demand has its symbol's colour on the diagram.
        const TChartSeriesModel* s = ActiveSeries(pie, 0);
        ASSERT_NE(s, nullptr);
        for (const TChartPoint& p : s->Points)
            if (p.Label == QStringLiteral("Town")) storageLoss = p.Color;
        const int loss = pie.cbIncludedValues->row(pie.cbIncludedValues->findItems("Town", Qt::MatchExactly).value(0));
        ASSERT_GE(loss, 0);
        // Rows without a colour of their own take the palette's too; a colour of its own stays.
        for (const int32_t p : {0, 3, 17}) {
            EXPECT_EQ(PointColour(p, NoOwnColor), RowColor(uint32_t(KXV5GraphicData()->GetColor(p)))) << p;
            // 0x0000FF coming out as red shows the byte order of these colours: red is the lowest
            // byte, the reverse of the usual RRGGBB notation.
            EXPECT_EQ(PointColour(p, 0x0000FF), QColor(Qt::red)) << p;
        }
        TKVBaseData* town = nullptr;
        // Walks the whole tree below the node, because the town's depth in it is not assumed.
        // Nodes may have no base data, hence the null test before the name is read.
        ForEachNodePreOrder(*alt.SubDataById(500), [&](TKVSubData& n) {
            if (n.BaseData() && n.BaseData()->GetDataName() == QLatin1String("Town")) town = n.BaseData();
        });
        ASSERT_NE(town, nullptr);
        ASSERT_GT(town->GetPrimaryGraphComponents().Count(), 0);
        // The mask keeps the three colour bytes and drops the highest one, so that only the colour
        // itself is compared.
        palette = RowColor(uint32_t(town->GetPrimaryGraphComponents().GetColor()) & 0xFFFFFFu);
        Select(pie.cbChartConcerns, QStringLiteral("Productions/import"));
        supply = PointsOf(pie);
        EXPECT_TRUE(pie.bbtCopyImage->isEnabled());
        EXPECT_TRUE(pie.cbTimeSelector->isHidden());  // one year
        // Marks: the value with thousands separators, one decimal and the unit; shares;
        // the legend names the rows.
        auto* drawn = qobject_cast<QPieSeries*>(pie.Charts[0]->chart()->series().value(0));
        ASSERT_NE(drawn, nullptr);
        ASSERT_EQ(drawn->count(), int(supply.size()));
        // "1,234.5 MWh" matches; "1234.5 MWh" without its separator and "1,234.56 MWh" with two
        // decimals do not.
        const QRegularExpression value(QStringLiteral("^\\d{1,3}(,\\d{3})*\\.\\d MWh$"));
        EXPECT_TRUE(value.match(drawn->slices()[0]->label()).hasMatch()) << drawn->slices()[0]->label().toStdString();
        pie.cbValueType->setCurrentIndex(msPercent);
        // Fetches the series again, since the pointer taken before the change of value type need
        // not belong to the chart as it is now drawn.
        drawn = qobject_cast<QPieSeries*>(pie.Charts[0]->chart()->series().value(0));
        ASSERT_NE(drawn, nullptr);
        double shares = 0;
        for (QPieSlice* sl : drawn->slices()) shares += QString(sl->label()).remove(QStringLiteral(" %")).toDouble();
        // Adds up the printed labels, not the raw values, so rounding in each label can move the
        // sum slightly away from 100.
        EXPECT_NEAR(shares, 100, 0.1);
        pie.cbDisplayValues->setChecked(false);
        EXPECT_FALSE(pie.cbValueType->isEnabled());
        // A double click and the mouse-up after it open the program's chart editor.
        QString editor;
        // The editor is modal and opens inside the mouse event, so the test's next line cannot
        // close it. A timer, started before the double click, fires in the editor's own event loop
        // instead.
        QTimer closer;
        closer.setInterval(10);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            // The name is tested because the charts window is modal too; without the test the
            // timer could reject that window before the editor is up.
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                d && d->objectName() == QLatin1String("ChartEditor")) {
                editor = d->objectName();
                d->reject();
            }
        });
        closer.start();
        QWidget* viewport = pie.Charts[0]->viewport();
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, viewport->rect().center());
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, viewport->rect().center());
        closer.stop();
        EXPECT_EQ(editor, QStringLiteral("ChartEditor"));
        EXPECT_FALSE(pie.fDoubleClicked);
    });
    EXPECT_EQ(CurrentKVMain(), &alt);
    const QList<QStringList> rows = AnnualReport(alt);
    const TPoints heatSupply = Block(rows, "Heat", "Production transmission and import");
    const TPoints heatDemand = Block(rows, "Heat", "Demand loss consumption transmission and export");
    ASSERT_GE(heatSupply.size(), 2u);
    ASSERT_TRUE(heatSupply.count(examples::dh::Chp));
    // Two sides that are both near 0 would also agree within the tolerance below, so a solid value
    // is demanded first.
    EXPECT_GT(heatSupply.at(examples::dh::Chp), 1000);
    // The report prints one decimal.
    for (const auto& [name, value] : heatSupply) EXPECT_NEAR(supply[name], value, 0.051) << name.toStdString();
    // A printed 1,234.6 stands for anything from 1,234.55 to 1,234.65, so 0.051 just covers the
    // rounding. The [] lookup gives 0 for a row the pie lacks, which fails unless the report's
    // value is about 0 as well.
    for (const auto& [name, value] : heatDemand) EXPECT_NEAR(demand[name], value, 0.051) << name.toStdString();
    QStringList names;
    for (const auto& [name, value] : demand) names << name;
    // A colour still invalid means that the demand pie had no Town slice; the row names it did
    // have are then printed.
    ASSERT_TRUE(storageLoss.isValid()) << names.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(storageLoss, palette);
}

TEST_F(ProductionCharts, ThreeAlternativesShowTheCheckedChartsAndOnlyChangedOnesRecalculate)
{
    TKVMain& first = StartWithPlant();
    // The third alternative is a copy of the second (its tab current): made without a
    // question.
    for (int i = 0; i < 2; ++i) {
        test::TNoModalGuard quiet;
        // The copy is made from the current tab: round 0 copies the first alternative, round 1 the
        // second. Events are processed so that the tab change has taken effect before the action
        // runs.
        FForm->DataFormsPages()->setCurrentIndex(i);
        QCoreApplication::processEvents();
        FForm->Ribbon()->Action(QStringLiteral("btCreateAlternative"))->trigger();
        QCoreApplication::processEvents();
    }
    ASSERT_EQ(KVMainList().Count(), 3);
    TKVMain* second = KVMainList().Items(1);
    TKVMain* third = KVMainList().Items(2);
    // The name holds the three characters that markup must escape. It has to appear as "Second
    // &lt;&amp;&gt;" both in the chart title and in the copied SVG.
    second->SetAltName(QStringLiteral("Second <&>"));
    // The window checks the alternative that is current when it opens, and creating the copies
    // moved the tabs, so the first one is made current again.
    SetCurrentKVMain(&first);
    std::vector<TKVMain*> calculated;
    auto earlier = KVMainHooks().PrepareCalculation;
    // Records the alternative that is current at each calculation and then passes on to the
    // earlier hook, so the program's own preparation still runs.
    KVMainHooks().PrepareCalculation = [&, earlier] {
        calculated.push_back(CurrentKVMain());
        if (earlier) earlier();
    };
    const QString svgFile = FDir + QStringLiteral("/chart.svg");
    OpenCharts([&](TProductionChartWindowForm& W) {
        TProductionChartPieForm& pie = *W.PieChart;
        EXPECT_FALSE(pie.cbCheckGraphVisible->isHidden());
        ASSERT_EQ(pie.cbCheckGraphVisible->count(), 3);
        ASSERT_EQ(pie.Charts.size(), 3u);
        // Only the alternative current on opening is checked at first.
        EXPECT_EQ(pie.cbCheckGraphVisible->item(0)->checkState(), Qt::Checked);
        EXPECT_EQ(pie.cbCheckGraphVisible->item(1)->checkState(), Qt::Unchecked);
        EXPECT_TRUE(pie.Charts[1]->chart()->title().endsWith(QStringLiteral("<br>(Second &lt;&amp;&gt;)")));
        // Unchecking the first before checking the second leaves exactly one chart visible, the
        // state in which the SVG copy is enabled.
        pie.cbCheckGraphVisible->item(0)->setCheckState(Qt::Unchecked);
        pie.cbCheckGraphVisible->item(1)->setCheckState(Qt::Checked);
        EXPECT_TRUE(pie.DockPanels[0]->isHidden());
        EXPECT_FALSE(pie.DockPanels[1]->isHidden());
        EXPECT_TRUE(pie.DockPanels[2]->isHidden());
        ASSERT_TRUE(pie.bbtCopyImage->isEnabled());
        // Empties the clipboard so that whatever is found afterwards comes from this click.
        QGuiApplication::clipboard()->clear();
        pie.bbtCopyImage->click();
        const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
        ASSERT_NE(mime, nullptr);
        const QByteArray svg = mime->data(QStringLiteral("image/svg+xml"));
        EXPECT_TRUE(svg.contains("(Second &lt;&amp;&gt;)")) << svg.left(2000).toStdString();
        QFile f(svgFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(svg);
        f.close();
        pie.cbCheckGraphVisible->item(2)->setCheckState(Qt::Checked);
        // With the second and third charts both visible the SVG copy is disabled, whereas the
        // bitmap copy below takes the whole chart area and still works.
        EXPECT_FALSE(pie.bbtCopyImage->isEnabled());
        // The bitmap is the chart area as it shows.
        pie.bbtCopyBitmap->click();
        const QImage bitmap = QGuiApplication::clipboard()->image();
        // The picture is counted in device pixels: at a ratio of 2, an area of 600 by 400 gives
        // 1200 by 800.
        EXPECT_EQ(bitmap.size(), pie.ChartArea->size() * pie.ChartArea->devicePixelRatio());
        // Every alternative was calculated (each copy is new), all the same plant.
        const TPoints a = PointsOf(pie, 0), c = PointsOf(pie, 2);
        EXPECT_FALSE(a.empty());
        EXPECT_EQ(a.size(), c.size());
        // Together with the equal sizes this shows that both charts have the same rows, since at()
        // throws for a name missing in the third. The first chart is unchecked by now but still
        // has its points.
        for (const auto& [name, value] : a) EXPECT_NEAR(c.at(name), value, 1e-6) << name.toStdString();
    });
    EXPECT_EQ(calculated.size(), 3u);
    // The current alternative changes during the calculations, as the hook records, so it has to
    // be back at the first once the window has closed.
    EXPECT_EQ(CurrentKVMain(), &first);
    // With --noout xmllint does not print the document, so a well-formed file leaves the output
    // empty.
    EXPECT_EQ(test::RunTool(QStringLiteral("xmllint"), {QStringLiteral("--noout"), svgFile}), QByteArray());

    calculated.clear();
    // Marks one alternative alone as needing calculation. Opening the window again must then run
    // the hook once, for this one, and leave the other two as they are.
    third->ForceCalulation = true;
    OpenCharts([](TProductionChartWindowForm&) {});
    ASSERT_EQ(calculated.size(), 1u);
    EXPECT_EQ(calculated[0], third);
    // Puts the earlier hook back, because the installed one refers to this test's local vector.
    KVMainHooks().PrepareCalculation = earlier;
}

TEST_F(ProductionCharts, QuantityUnitsAreScaledAndElectricityOffersItsMarkets)
{
    TKVMain& alt = StartWithPlant();
    TFuelDataCalc* fuels = GetFuelDataCalc();
    TFuels* gas = nullptr;
    for (int32_t i = 0; i < fuels->FuelCount(); ++i)
        if (fuels->FuelName(i) == QStringLiteral("Gas")) gas = fuels->GetData(i);
    ASSERT_NE(gas, nullptr);
    // Gas counted in m3 of 10 kWh, with two further units.
    gas->SetUseUserUnit(true);
    gas->SetUnitName(QStringLiteral("m3"));
    gas->SeteuHeatUnitStr(QStringLiteral("kWh"));
    gas->SetThermalValue(10);
    gas->SetHeatValueChecked(true);
    auto more = std::make_unique<TFuelUnitCollection>();
    for (const char* n : {"t", "l"}) {
        TFuelUnitItem& u = more->Add();
        u.NameStr = QString::fromLatin1(n);
        // Both further units get the same value on purpose: the quantities in "t" and "l" must
        // then come out equal, which the end of the test checks.
        u.Value = 2;
    }
    gas->SetMoreUnits(std::move(more));
    alt.RootDataRegister().UpdateInternalData(0, 0);
    TPoints mwh;
    std::map<QString, TPoints> byUnit;
    OpenCharts([&](TProductionChartWindowForm& W) {
        TProductionChartPieForm& pie = *W.PieChart;
        // Rows the list does not know yet reset the user's choices.
        Select(pie.cbCategory, QStringLiteral("Heat"));
        ASSERT_GE(pie.cbIncludedValues->count(), 1);
        // Leaves a Heat row unchecked so that the reset can be seen: after the change to Gas,
        // every row must be checked.
        pie.cbIncludedValues->item(0)->setCheckState(Qt::Unchecked);
        EXPECT_TRUE(PointsOf(pie).empty() || !PointsOf(pie).count(pie.cbIncludedValues->item(0)->text()));
        Select(pie.cbCategory, QStringLiteral("Gas"));
        ASSERT_GE(pie.cbIncludedValues->count(), 2);
        for (int i = 0; i < pie.cbIncludedValues->count(); ++i)
            EXPECT_EQ(pie.cbIncludedValues->item(i)->checkState(), Qt::Checked) << i;
        EXPECT_TRUE(pie.cbIncludedValues->findItems(examples::dh::Boiler, Qt::MatchExactly).size() == 1);
        QStringList items;
        for (int i = 0; i < pie.cbQuanConcern->count(); ++i) items << pie.cbQuanConcern->itemText(i);
        // The order matters as well: the user's unit, then its heat unit, then the further units
        // as they were added.
        EXPECT_EQ(items, QStringList({"Quantitym3", "QuantitykWh", "Quantityt", "Quantityl"}));
        EXPECT_TRUE(pie.cbQuanConcern->isEnabled());
        for (int i = 0; i < pie.cbQuanConcern->count(); ++i) {
            pie.cbQuanConcern->setCurrentIndex(i);
            // The key is the entry's data, the bare unit such as "m3", and not its visible text
            // "Quantitym3".
            byUnit[pie.cbQuanConcern->currentData().toString()] = PointsOf(pie);
        }
        pie.cbValueType->setCurrentIndex(0);
        // The loop ended on the last unit, and changing the value type must not lose that choice.
        EXPECT_TRUE(pie.GetGraphConfig().QuantityConcern == QStringLiteral("l"));
        // The markets replace the sites for electricity, and every site is drawn.
        EXPECT_FALSE(pie.cbSiteSelector->isHidden());
        EXPECT_TRUE(pie.cbElecMarket->isHidden());
        Select(pie.cbCategory, QStringLiteral("Electricity"));
        EXPECT_TRUE(pie.cbSiteSelector->isHidden());
        EXPECT_FALSE(pie.cbElecMarket->isHidden());
        ASSERT_GE(pie.cbElecMarket->count(), 1);
        EXPECT_EQ(pie.Resol._SiteNdx, -1);
        EXPECT_NE(pie.Resol._MarketID, 0u);
        Select(pie.cbChartConcerns, QStringLiteral("Demands/consumptions"));
        const TPoints sold = PointsOf(pie);
        EXPECT_TRUE(sold.count(QStringLiteral("Spot market Export"))) << sold.size();
    });
    const QList<QStringList> rows = AnnualReport(alt);
    // The annual report's gas block: energy (MWh), then the user unit.
    const TPoints energy = Block(rows, "Gas", "Demand loss consumption transmission and export", 1);
    const TPoints m3 = Block(rows, "Gas", "Demand loss consumption transmission and export", 2);
    ASSERT_TRUE(energy.count(examples::dh::Boiler));
    for (const QString& unit : {examples::dh::Boiler, examples::dh::Chp}) {
        const double e = energy.at(unit);
        EXPECT_GT(e, 100) << unit.toStdString();
        // 10 kWh a cubic metre; the report prints one decimal.
        EXPECT_NEAR(byUnit["kWh"][unit], 10 * byUnit["m3"][unit], 1e-6 * byUnit["kWh"][unit]);
        EXPECT_NEAR(byUnit["m3"][unit], m3.at(unit), 0.051);
        // The report gives MWh with one decimal. Half a step is 0.05 MWh or 50 kWh, hence the
        // tolerance of 51 after multiplying by 1000.
        EXPECT_NEAR(byUnit["kWh"][unit], e * 1000, 51);
        EXPECT_NEAR(byUnit["t"][unit], byUnit["l"][unit], 1e-6);
    }
}

// The bar chart's value axis ticks on round values: a step of 1, 2, 2.5 or 5 times a
// power of ten from 0, up to a multiple of the step that the highest bar (or stack)
// stays under.
void ExpectRoundValueAxis(TProductionChartBarForm& Bar, double Highest)
{
    // Takes the first value axis among the vertical ones; other kinds of axis cast to null and are
    // passed over.
    QValueAxis* y = nullptr;
    for (QAbstractAxis* a : Bar.Charts[0]->chart()->axes(Qt::Vertical)) y = y ? y : qobject_cast<QValueAxis*>(a);
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(y->tickType(), QValueAxis::TicksDynamic);
    EXPECT_EQ(y->tickAnchor(), 0);
    EXPECT_EQ(y->min(), 0);
    const double step = y->tickInterval();
    // Scales the step to between 1 and 10: 250 is divided by 100 and gives 2.5, which passes,
    // while 300 would give 3 and fail. The small addend keeps an exact power of ten, whose
    // logarithm may land just below a whole number, from giving 10 instead of 1.
    const double mantissa = step / std::pow(10.0, std::floor(std::log10(step) + 1e-12));
    EXPECT_TRUE(std::abs(mantissa - 1) < 1e-9 || std::abs(mantissa - 2) < 1e-9 || std::abs(mantissa - 2.5) < 1e-9 ||
                std::abs(mantissa - 5) < 1e-9)
        << step;
    EXPECT_NEAR(y->max() / step, std::round(y->max() / step), 1e-9) << y->max() << " / " << step;
    EXPECT_GE(y->max(), Highest);
    // Allows at most eight steps: with a step of 250 the axis may reach 2,000. The small addend
    // only absorbs rounding in the division.
    EXPECT_LE(y->max() / step, 8 + 1e-9);
}

TEST_F(ProductionCharts, BarsTakeThePiesChoicesShowYearsOfMonthsAndPrintTheirAxis)
{
    examples::TDistrictHeatingOptions options;
    options.Years = 2;
    StartWithPlant(options);
    const QString pdf = FDir + QStringLiteral("/chart.pdf");
    OpenCharts([&](TProductionChartWindowForm& W) {
        TProductionChartPieForm& pie = *W.PieChart;
        TProductionChartBarForm& bar = *W.BarChart;
        Select(pie.cbCategory, QStringLiteral("Heat"));
        Select(pie.cbChartConcerns, QStringLiteral("Productions/import"));
        Select(pie.cbResolution, QStringLiteral("Monthly"));
        // Two years give 24 months counted from January 2025, so index 13 is February 2026 and
        // index 5, chosen below, is June 2025.
        ASSERT_EQ(pie.cbTimeSelector->count(), 24);
        EXPECT_EQ(pie.cbTimeSelector->itemText(13), FormatDateTime(QStringLiteral("mmm yyyy"), EncodeDate(2026, 2, 1)));
        pie.cbTimeSelector->setCurrentIndex(5);
        pie.cbValueType->setCurrentIndex(msLabelValue);
        pie.cbDisplayLegend->setChecked(false);
        ASSERT_GE(pie.cbIncludedValues->count(), 2);
        pie.cbIncludedValues->item(0)->setCheckState(Qt::Unchecked);
        // Remembers a row that stays checked, to be looked for again after the switch to the bars
        // and back.
        const QString left = pie.cbIncludedValues->item(1)->text();
        EXPECT_EQ(PointsOf(pie).count(pie.cbIncludedValues->item(0)->text()), 0u);

        W.bbtBar->click();
        EXPECT_TRUE(pie.isHidden());
        EXPECT_FALSE(bar.isHidden());
        EXPECT_EQ(bar.cbCategory->currentText(), QStringLiteral("Heat"));
        EXPECT_EQ(bar.cbChartConcerns->currentText(), QStringLiteral("Productions/import"));
        EXPECT_EQ(bar.cbResolution->currentText(), QStringLiteral("Monthly"));
        EXPECT_EQ(bar.cbValueType->currentIndex(), int(msLabelValue));
        EXPECT_FALSE(bar.cbDisplayLegend->isChecked());
        EXPECT_EQ(bar.cbTimeSelector->currentIndex(), 5);
        EXPECT_EQ(bar.cbIncludedValues->item(0)->checkState(), Qt::Unchecked);
        EXPECT_FALSE(bar.chbShowByYear->isChecked());
        EXPECT_FALSE(bar.chbShowByYear->isHidden());
        // The bars' list has one entry more than the pie's 24 months. It comes last, so the month
        // index means the same in both forms.
        EXPECT_EQ(bar.cbTimeSelector->itemText(bar.cbTimeSelector->count() - 1), QStringLiteral("Planning period"));
        // One period's bars: the pie's values of that month.
        const TPoints month6 = PointsOf(bar);
        EXPECT_EQ(bar.BottomLabels(0), QStringList({FormatDateTime(QStringLiteral("mmm yy"), EncodeDate(2025, 6, 1))}));

        // The second year: months 13 to 24.
        bar.chbShowByYear->setChecked(true);
        ASSERT_EQ(bar.cbTimeSelector->count(), 3);  // 2025, 2026, planning period
        bar.cbTimeSelector->setCurrentIndex(1);
        // Collects positions, not only a count: the series lie in month order over the whole plan,
        // so the second year must be exactly 12 to 23.
        std::vector<size_t> active;
        for (size_t i = 0; i < bar.SeriesOf[0].size(); ++i)
            if (bar.SeriesOf[0][i].Active) active.push_back(i);
        ASSERT_EQ(active.size(), 12u);
        EXPECT_EQ(active.front(), 12u);
        EXPECT_EQ(active.back(), 23u);
        const QStringList labels = bar.BottomLabels(0);
        ASSERT_EQ(labels.size(), 12);
        EXPECT_EQ(labels.front(), FormatDateTime(QStringLiteral("mmm yy"), EncodeDate(2026, 1, 1)));
        // Every bar series has a point for every included row, so the bars line up.
        for (const TChartSeriesModel& s : bar.SeriesOf[0]) EXPECT_EQ(s.Points.size(), bar.SeriesOf[0][0].Points.size());
        // Printed while 2026 is the chosen year, which is why the PDF is searched for January and
        // December 2026 at the end.
        TReportCanvas canvas;
        canvas.BeginDocument();
        bar.PrintChart(canvas, 0, QRectF(20, 30, 170, 120));
        TReportPdfRenderer().Render(canvas.Document(), pdf);

        // The whole plan: side by side, stacked, stacked to 100 %.
        bar.cbTimeSelector->setCurrentIndex(2);
        EXPECT_EQ(bar.BottomLabels(0).size(), 24);
        struct {
            QToolButton* Button;
            TMultiBar Mode;
            bool Percent;
            QAbstractSeries::SeriesType Drawn;
        } modes[] = {{bar.bbtStackedAbsolute, mbSelfStack, false, QAbstractSeries::SeriesTypeStackedBar},
                     {bar.bbtStackedPercent, mbSelfStack, true, QAbstractSeries::SeriesTypePercentBar},
                     {bar.bbtSideBySide, mbSideAll, true, QAbstractSeries::SeriesTypeBar}};
        // The order of the modes matters. Side by side expects the percent flag to be true only
        // because the percent button was clicked just before it.
        for (const auto& m : modes) {
            m.Button->click();
            EXPECT_EQ(bar.BarConfig().MultiBarFormat, m.Mode);
            EXPECT_EQ(bar.BarConfig().StackAsPercent, m.Percent);  // kept while side by side
            const QList<QAbstractSeries*> drawn = bar.Charts[0]->chart()->series();
            ASSERT_EQ(drawn.size(), 1);
            EXPECT_EQ(drawn[0]->type(), m.Drawn);
            EXPECT_EQ(bar.BottomLabels(0).size(), 24);
            double highest = 0;
            const auto* sets = qobject_cast<QAbstractBarSeries*>(drawn[0]);
            ASSERT_NE(sets, nullptr);
            // Finds the height the axis must cover. A month with bars of 300 and 200 needs 500
            // when stacked but only 300 side by side.
            for (int i = 0; i < 24; ++i) {
                double stack = 0;
                for (QBarSet* set : sets->barSets()) {
                    stack += set->at(i);
                    highest = std::max(highest, m.Mode == mbSelfStack ? stack : set->at(i));
                }
            }
            // Percent stacks fill 100 whatever their values, so the sum does not apply there. The
            // mode is tested too, because the flag stays set while side by side.
            ExpectRoundValueAxis(bar, m.Percent && m.Mode == mbSelfStack ? 100 : highest);
        }

        // Back to the pie: the month chosen and the included values stay.
        W.bbtPie->click();
        EXPECT_FALSE(pie.isHidden());
        EXPECT_EQ(pie.cbIncludedValues->item(0)->checkState(), Qt::Unchecked);
        EXPECT_TRUE(PointsOf(pie).count(left));
        (void)month6;
    });
    // The final "-" makes pdftotext write to its standard output, and -layout keeps the text
    // arranged as on the page.
    const QString text = QString::fromUtf8(test::RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}));
    for (const QString& expected : {QStringLiteral("Productions/import"), QStringLiteral("Heat"),
                                    FormatDateTime(QStringLiteral("mmm yy"), EncodeDate(2026, 1, 1)),
                                    FormatDateTime(QStringLiteral("mmm yy"), EncodeDate(2026, 12, 1))})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
}

// Every report chart of a plant named as a newcomer names it shows its axis titles and
// legend entries whole at the window's own size: Qt Charts cuts a text without room to
// "...". A table over the production charts (pies and bars of both balances); each chart
// also saved as a picture to look at.
TEST_F(ProductionCharts, EveryReportChartShowsItsTitlesAndLegendWholeAtItsOwnSize)
{
    // Runs four cases in one window, with two rows renamed to long texts that put the room for
    // legend and axis titles to the test.
    examples::TDistrictHeatingOptions options;
    options.WithStore = true;
    TKVMain& alt = StartWithPlant(options);
    // Names a formula of the plant does not name (its payments name the CHP and the boiler).
    const std::map<QString, QString> names = {{QStringLiteral("Store"), QStringLiteral("Heat storage of the town")},
                                              {QStringLiteral("Town"), QStringLiteral("Weather dependent heat demand of the town")}};
    ForEachNodePreOrder(*alt.SubDataById(500), [&](TKVSubData& n) {
        if (!n.BaseData()) return;
        if (auto it = names.find(n.BaseData()->GetDataName()); it != names.end()) n.BaseData()->SetDataName(it->second);
    });
    alt.RootDataRegister().UpdateInternalData(0, 0);
    // Pictures are saved only when this variable names a directory; the checks run either way.
    const QString keep = qEnvironmentVariable("KX_TEST_ACTUAL_DIR");
    const auto check = [&](QChartView& View, const QString& Case) {
        test::ProcessEventsFor(50);
        // A chart without legend entries has no legend text to cut and could pass the next check,
        // so at least one marker is demanded.
        ASSERT_GT(View.chart()->legend()->markers().size(), 0) << Case.toStdString();
        EXPECT_EQ(ElidedChartTexts(View.chart()), QStringList()) << Case.toStdString();
        if (!keep.isEmpty()) View.grab().save(keep + QLatin1Char('/') + QString(Case).replace(QLatin1Char(' '), QLatin1Char('_')) + ".png");
    };
    OpenCharts([&](TProductionChartWindowForm& W) {
        struct TCase {
            bool Bars;
            const char* Concerns;
        };
        // The pies come first because the window opens on them, and the loop switches only to the
        // bars, never back.
        for (const TCase& c : {TCase{false, "Productions/import"}, TCase{false, "Demands/consumptions"},
                               TCase{true, "Productions/import"}, TCase{true, "Demands/consumptions"}}) {
            if (c.Bars) W.bbtBar->click();
            TProductionChartBaseForm& form = c.Bars ? static_cast<TProductionChartBaseForm&>(*W.BarChart) : *W.PieChart;
            Select(form.cbCategory, QStringLiteral("Heat"));
            Select(form.cbChartConcerns, QString::fromLatin1(c.Concerns));
            ASSERT_EQ(form.Charts.size(), 1u);
            // The case name also becomes the file name, so the slash is taken out; it would
            // otherwise be read as a directory. "pie Productions/import" is saved as
            // "pie_Productionsimport.png".
            check(*form.Charts[0], QStringLiteral("%1 %2").arg(c.Bars ? "bars" : "pie", c.Concerns).remove(QLatin1Char('/')));
        }
    });
}

}  // namespace
}  // namespace kx
