// The chart layer: the step function of a series between two times, the thinning of a
// long series to the plot's pixel columns, and the skin colours and editor guards.
#include "formula/KVCTimeValue.h"
#include "formula/ui/ChartUtils.h"
#include "formula/ui/KVCChartSeries.h"
#include "formula/ui/KxChartView.h"

#include <QtCharts/QChart>
#include <QtCharts/QLineSeries>
#include <QtCharts/QLegend>
#include <QtCharts/QValueAxis>
#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>
#include <QtWidgets/QGraphicsItem>
#include <QtWidgets/QGraphicsScene>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>

#include <algorithm>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace kx {
namespace {

constexpr double H = 1.0 / 24;

TTimeValue Series(std::initializer_list<std::pair<double, double>> Points)
{
    TTimeValue tv;
    for (const auto& [t, v] : Points) tv.InsertTimeValue(t, v);
    return tv;
}

// (x in hours, y; NaN for a gap)
using TPoints = std::vector<std::pair<double, double>>;
TPoints Drawn(const TChartSeriesData& D)
{
    TPoints out;
    for (int32_t i = 0; i < D.Count(); ++i) out.emplace_back(std::round(D.X[size_t(i)] / H * 1000) / 1000, D.Y[size_t(i)]);
    return out;
}

void ExpectPoints(const TPoints& Got, const TPoints& Want)
{
    ASSERT_EQ(Got.size(), Want.size());
    for (size_t i = 0; i < Got.size(); ++i) {
        EXPECT_DOUBLE_EQ(Got[i].first, Want[i].first) << "point " << i;
        if (std::isnan(Want[i].second))
            EXPECT_TRUE(std::isnan(Got[i].second)) << "point " << i;
        else
            EXPECT_DOUBLE_EQ(Got[i].second, Want[i].second) << "point " << i;
    }
}

TEST(TimeValueToChartSeries, DrawsTheStepsBetweenTheTwoTimes)
{
    const double nan = std::nan("");
    struct TCase {
        const char* What;
        TTimeValue TV;
        double Begin, End;
        bool Skip, Vertical;
        TPoints Want;
    };
    const double gapValue = 2147483647.0;
    std::vector<TCase> cases;
    cases.push_back({"corners", Series({{0, 1}, {H, 2}}), 0.0, 2 * H, false, true, {{0, 1}, {1, 1}, {1, 2}, {2, 2}}});
    cases.push_back({"no corners", Series({{0, 1}, {H, 2}}), 0.0, 2 * H, false, false, {{0, 1}, {1, 2}, {2, 2}}});
    cases.push_back({"one point spans the window", Series({{0, 5}}), 1 * H, 3 * H, false, true, {{1, 5}, {3, 5}}});
    cases.push_back({"no data is a gap", Series({{0, 1}, {H, gapValue}, {2 * H, 3}}), 0.0, 3 * H, true, false,
                     {{0, 1}, {1, nan}, {2, 3}, {3, 3}}});
    // The window ends inside the second step: the third step is not drawn.
    cases.push_back({"window ends inside a step", Series({{0, 1}, {H, 2}, {3 * H, 7}}), 0.0, 2 * H, false, true,
                     {{0, 1}, {1, 1}, {1, 2}, {2, 2}}});
    // Every point lies before the window: the last step covers all of it.
    cases.push_back({"all before the window", Series({{0, 1}, {H, 4}}), 5 * H, 8 * H, false, true, {{5, 4}, {8, 4}}});
    cases.push_back({"window begins inside a step", Series({{0, 1}, {2 * H, 2}}), H, 3 * H, false, false,
                     {{1, 1}, {2, 2}, {3, 2}}});
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TChartSeriesData d;
        TimeValueToChartSeries(&c.TV, d, c.Begin, c.End, c.Skip, gapValue, c.Vertical);
        ExpectPoints(Drawn(d), c.Want);
    }
    TChartSeriesData none;
    TTimeValue empty;
    TimeValueToChartSeries(&empty, none, 0, 1, false, 0, true);
    TimeValueToChartSeries(nullptr, none, 0, 1, false, 0, true);
    EXPECT_TRUE(none.Empty());
}

TEST(ThinSeriesForView, KeepsTheExtremesOfEveryPixelColumn)
{
    // A year of 15-minute steps with one spike up and one down.
    TChartSeriesData d;
    const int n = 35040;
    for (int i = 0; i < n; ++i) d.Add(i / 96.0, std::sin(i / 50.0) + (i == 12345 ? 10 : 0) - (i == 23456 ? 10 : 0));
    QList<QPointF> out;
    ThinSeriesForView(d, 0, 365, 500, out);
    EXPECT_LE(out.size(), 4 * 500 + 2);
    double lo = 1e9, hi = -1e9;
    for (const QPointF& p : out) {
        lo = std::min(lo, p.y());
        hi = std::max(hi, p.y());
    }
    EXPECT_DOUBLE_EQ(hi, d.Y[12345]);
    EXPECT_DOUBLE_EQ(lo, d.Y[23456]);
    for (qsizetype i = 1; i < out.size(); ++i) ASSERT_LE(out[i - 1].x(), out[i].x());
    // A short window shows every point, with the neighbours outside it.
    ThinSeriesForView(d, 10, 11, 500, out);
    EXPECT_EQ(out.size(), 96 + 1 + 2);
    EXPECT_LT(out.first().x(), 10);
    EXPECT_GT(out.last().x(), 11);
}

TEST(ThinSeriesForView, APointOnAColumnBorderThatRoundsPastItIsTakenAndTheThinningEnds)
{
    // A window of rounded date-times (as the chart editor hands back) where the border
    // of column 207 computes to exactly the point on it: the point still has to be taken.
    const double x0 = 45830.1764, x1 = 45832.1764;
    const int columns = 640;
    const double width = (x1 - x0) / columns;
    const double border = x0 + 207 * width;
    ASSERT_GE(border, x0 + (int((border - x0) / width) + 1) * width) << "the case rounds as described";
    TChartSeriesData d;
    for (int j = 0; j <= 8 * columns; ++j) {
        const double x = x0 + j * (x1 - x0) / (8 * columns);
        if (x > border && (d.X.empty() || d.X.back() < border)) d.Add(border, 5);
        if (x != border) d.Add(x, j % 7);
    }
    QList<QPointF> out;
    ThinSeriesForView(d, x0, x1, columns, out);
    EXPECT_LE(out.size(), 4 * columns + 4);
    EXPECT_TRUE(std::any_of(out.begin(), out.end(), [](const QPointF& p) { return p.y() == 5; }));
}

// A line series never ramps across a gap: the value is held to the gap, drops to 0 and
// rises from 0 at the next step's start.
TEST(GapsAsDropsToZero, AGapDropsToZeroAndTheNextStepRisesFromZero)
{
    const double nan = std::nan("");
    struct TCase {
        const char* Name;
        QList<QPointF> In, Want;
    } cases[] = {
        {"no gap", {{0, 1}, {1, 1}, {1, 2}, {2, 2}}, {{0, 1}, {1, 1}, {1, 2}, {2, 2}}},
        {"gap between steps",
         {{0, 3}, {1, 3}, {1, nan}, {5, 4}, {6, 4}},
         {{0, 3}, {1, 3}, {1, 3}, {1, 0}, {5, 0}, {5, 4}, {6, 4}}},
        {"gaps at both ends", {{0, nan}, {1, 2}, {2, 2}, {3, nan}}, {{1, 2}, {2, 2}, {3, 2}, {3, 0}}},
        {"two gaps in a row", {{0, 1}, {1, nan}, {2, nan}, {4, 1}}, {{0, 1}, {1, 1}, {1, 0}, {4, 0}, {4, 1}}},
        {"only gaps", {{0, nan}, {1, nan}}, {}},
    };
    for (TCase& c : cases) {
        GapsAsDropsToZero(c.In);
        EXPECT_EQ(c.In, c.Want) << c.Name;
    }
}

// The chart draws a step series of a unit that is off for a while (a gap) with
// horizontal and vertical segments only, and a title and colour per legend series.
TEST(KxChart, DrawsStepsWithoutRampsAndKeepsLegendColoursApart)
{
    TKxChart chart;
    chart.resize(800, 300);
    chart.SetBottomDateTime(false);
    TChartSeriesData d;
    d.Add(0, 5);
    d.Add(10, 5);
    d.AddNull(10);
    d.Add(90, 7);
    d.Add(100, 7);
    chart.AddSeries(QStringLiteral("Boiler"), d, TKxSeries::skLine, QColor(255, 0, 0));
    chart.SetBottomRange(0, 100);
    const QList<QPointF> pts = chart.Series(0)->Line()->points();
    ASSERT_GE(pts.size(), 2);
    for (qsizetype i = 1; i < pts.size(); ++i)
        EXPECT_TRUE(pts[i].x() == pts[i - 1].x() || pts[i].y() == pts[i - 1].y())
            << "a ramp from (" << pts[i - 1].x() << "," << pts[i - 1].y() << ") to (" << pts[i].x() << "," << pts[i].y() << ")";
    EXPECT_TRUE(pts.contains(QPointF(10, 0)) && pts.contains(QPointF(90, 0)));
    // Two units of one red: the second takes a colour of its own; an untitled helper
    // series keeps the colour it is given.
    chart.AddSeries(QStringLiteral("Heat pump"), d, TKxSeries::skBar, QColor(255, 0, 0));
    chart.AddSeries(QString(), d, TKxSeries::skLine, QColor(255, 0, 0));
    chart.AddSeries(QStringLiteral("Store"), d);
    chart.AddSeries(QStringLiteral("Total transmission losses"), d, TKxSeries::skLine, QColor(240, 16, 16));
    EXPECT_EQ(chart.Series(0)->Color(), QColor(255, 0, 0));
    EXPECT_NE(chart.Series(1)->Color(), QColor(255, 0, 0));
    EXPECT_EQ(chart.Series(2)->Color(), QColor(255, 0, 0));
    QList<QRgb> shown;
    for (int32_t i : {0, 1, 3, 4}) shown << chart.Series(i)->Color().rgb();
    EXPECT_NE(chart.Series(4)->Color(), QColor(240, 16, 16)) << "too near the first red";
    for (qsizetype i = 0; i < shown.size(); ++i) EXPECT_EQ(shown.count(shown[i]), 1) << "series " << i;
}

// A short chart (one of many in a window) keeps its value labels and its axis title
// whole: no text of the chart is elided to "...".
TEST(KxChart, AShortChartShowsItsValueLabelsAndAxisTitleWhole)
{
    TKxChart chart;
    chart.resize(1200, 220);
    chart.chart()->legend()->setVisible(true);
    chart.SetBottomDateTime(false);
    TChartSeriesData d;
    d.Add(0, 0);
    d.Add(50, 3.78);
    d.Add(100, 3.78);
    chart.AddSeries(QStringLiteral("CHP"), d);
    chart.SetLeftTitle(QStringLiteral("Electricity [MW]"));
    chart.SetBottomRange(0, 100);
    chart.show();
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    QStringList texts;
    for (QGraphicsItem* item : chart.scene()->items()) {
        if (!item->isVisible()) continue;
        if (auto* t = dynamic_cast<QGraphicsTextItem*>(item)) texts << t->toPlainText().simplified();
        if (auto* t = dynamic_cast<QGraphicsSimpleTextItem*>(item)) texts << t->text();
    }
    EXPECT_TRUE(texts.contains(QStringLiteral("Electricity [MW]"))) << texts.join(QStringLiteral(" | ")).toStdString();
    for (const QString& t : texts) EXPECT_FALSE(t.contains(QStringLiteral("..."))) << t.toStdString();
    EXPECT_EQ(chart.LeftTitle(), QStringLiteral("Electricity [MW]"));
}

// The report charts' legends and axis titles at the charts' own sizes: a row of legend
// entries too long for the chart breaks its entries onto two lines and then takes a
// smaller font, a title too long for its axis does the same; no text is cut to "...".
// The charts of our own (TKxChart) and plain Qt charts the windows keep whole alike.
TEST(ChartTexts, LegendsAndAxisTitlesOfTheReportChartsStayWholeAtTheirSizes)
{
    const QStringList plant = {QStringLiteral("Solar field"),   QStringLiteral("Heat storage"),
                               QStringLiteral("Gas boiler"),    QStringLiteral("Gas engine"),
                               QStringLiteral("Storage loss"),  QStringLiteral("Weather dependent heat demand")};
    struct TCase {
        const char* Name;
        bool OwnChart;
        int Width, Height, Entries;
        const char* LeftTitle;
    } cases[] = {
        {"production chart", false, 850, 370, 6, "Energy [MWh]"},
        {"production graphic", true, 1000, 220, 6, "Net production cost [EUR/MWh]"},
        {"printed graph", true, 560, 280, 6, "Internal Rate of Return (IRR) [%]"},
        {"strategy chart", true, 700, 240, 4, "Net production cost [EUR/MWh]"},
        {"a narrow window", false, 420, 300, 5, "Net production cost [EUR/MWh]"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::unique_ptr<QChartView> view;
        if (c.OwnChart) {
            auto chart = std::make_unique<TKxChart>();
            chart->SetBottomDateTime(false);
            for (int i = 0; i < c.Entries; ++i) {
                TChartSeriesData d;
                d.Add(0, i);
                d.Add(100, i + 1);
                chart->AddSeries(plant[i], d);
            }
            chart->SetLeftTitle(QString::fromLatin1(c.LeftTitle));
            chart->SetBottomRange(0, 100);
            view = std::move(chart);
        } else {
            view = std::make_unique<QChartView>(new QChart());
            QChart* q = view->chart();
            for (int i = 0; i < c.Entries; ++i) {
                auto* s = new QLineSeries(q);
                s->setName(plant[i]);
                s->append(0, i);
                s->append(1, i + 1);
                q->addSeries(s);
            }
            q->createDefaultAxes();
            q->axes(Qt::Vertical).value(0)->setTitleText(QString::fromLatin1(c.LeftTitle));
            q->legend()->setAlignment(Qt::AlignBottom);
            KeepChartTextsWhole(q);
        }
        view->resize(c.Width, c.Height);
        view->show();
        for (int i = 0; i < 8; ++i) QCoreApplication::processEvents();
        EXPECT_EQ(ElidedChartTexts(view->chart()), QStringList());
        // Every entry is still there, whole, on one line or two.
        QStringList shown;
        for (QGraphicsItem* item : view->scene()->items())
            if (auto* t = dynamic_cast<QGraphicsTextItem*>(item); t && t->isVisible()) shown << t->toPlainText().simplified();
        for (int i = 0; i < c.Entries; ++i) EXPECT_TRUE(shown.contains(plant[i])) << plant[i].toStdString();
        EXPECT_TRUE(shown.contains(QString::fromLatin1(c.LeftTitle))) << shown.join(QStringLiteral(" | ")).toStdString();
        if (const QString keep = qEnvironmentVariable("KX_TEST_ACTUAL_DIR"); !keep.isEmpty())
            view->grab().save(keep + QStringLiteral("/chart_texts_") + QString::fromLatin1(c.Name).replace(QLatin1Char(' '), QLatin1Char('_')) + ".png");
    }
}

TEST(RoundAxisScale, StepsOnOneTwoTwoAndAHalfOrFiveTimesAPowerOfTen)
{
    struct {
        double Min, Max;
        double Step, AxisMin, AxisMax;
        int Decimals;
    } cases[] = {
        {0, 22158.99, 5000, 0, 25000, 0},   // the bars' 21103.8 with its 5 % room
        {0, 16619.3, 2500, 0, 17500, 0},     // 2.5 x 10^3 keeps whole labels
        {0, 100, 20, 0, 100, 0},            // a stack to 100 %
        {0, 1, 0.2, 0, 1, 1},               // an empty chart's axis
        {0, 0.84, 0.2, 0, 1, 1},            // 0.1 would need nine intervals
        {0, 1.9, 0.25, 0, 2, 2},            // 2.5 x 10^-1 needs two decimals
        {0, 0.3, 0.05, 0, 0.3, 2},          // 0.3 / 0.05 in binary is no seventh interval
        {-730, 1260, 500, -1000, 1500, 0},  // both signs: the ends are multiples too
        {5, 5, 0.1, 5, 5.5, 1},             // no span: some room above the value
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Min << ".." << c.Max);
        const TRoundAxisScale s = RoundAxisScale(c.Min, c.Max);
        EXPECT_DOUBLE_EQ(s.Step, c.Step);
        EXPECT_DOUBLE_EQ(s.Min, c.AxisMin);
        EXPECT_DOUBLE_EQ(s.Max, c.AxisMax);
        EXPECT_EQ(s.Decimals, c.Decimals);
        EXPECT_LE((s.Max - s.Min) / s.Step, 8 + 1e-9);
    }
    // On the axis: its range, ticks from the lower end and labels of those decimals.
    QValueAxis axis;
    ApplyRoundAxisScale(&axis, 0, 22158.99);
    EXPECT_EQ(axis.max(), 25000);
    EXPECT_EQ(axis.tickType(), QValueAxis::TicksDynamic);
    EXPECT_EQ(axis.tickInterval(), 5000);
    EXPECT_EQ(axis.tickAnchor(), 0);
    EXPECT_EQ(axis.labelFormat(), QStringLiteral("%.0f"));
}

TEST(ChartUtilities, MissingSkinColoursAreWhite)
{
    ChartUtilityHooks() = {};
    EXPECT_EQ(ChartSkinColor(QStringLiteral("GeneralText")), QColor(0xff, 0xff, 0xff));
    ChartUtilityHooks().SkinColor = [](const QString& Name) {
        return Name == QLatin1String("GeneralText") ? QColor(Qt::red) : QColor();
    };
    TKxChart chart;
    ApplySkinColorsToChart(chart.chart());
    EXPECT_EQ(chart.chart()->legend()->labelColor(), QColor(Qt::red));
    EXPECT_EQ(chart.LeftAxis()->labelsColor(), QColor(Qt::red));
    EXPECT_EQ(chart.chart()->legend()->color(), QColor(0xff, 0xff, 0xff));  // no "ContentColor"
    ChartUtilityHooks() = {};
}

TEST(ChartUtilities, TheEditorOpensOnceAndRestoresThePalette)
{
    QString palette = QStringLiteral("Dark");
    QStringList loaded;
    ChartUtilityHooks().ActiveColorPallet = [&] { return palette; };
    ChartUtilityHooks().LoadSkin = [&](const QString& Name) {
        loaded << Name;
        palette = Name;
    };
    TKxChart chart;
    TChartSeriesData d;
    d.Add(0, 1);
    d.Add(1, 2);
    chart.AddSeries(QStringLiteral("A"), d);
    bool toggleShown = false, nestedOpened = true;
    ChartEditorShownHook() = [&](TQelTeeChartEditorForm& Editor) {
        toggleShown = !Editor.btLightmodeToggle->isHidden();
        Editor.tblSeries->item(0, 0)->setCheckState(Qt::Unchecked);
        QTimer::singleShot(0, &Editor, [&] {
            // a second editor from within the first does nothing
            ShowChartEditor(&chart);
            nestedOpened = false;
            Editor.btLightmodeToggle->click();
            Editor.BClose->click();
        });
    };
    ShowChartEditor(&chart);
    EXPECT_TRUE(toggleShown);
    EXPECT_FALSE(nestedOpened);
    EXPECT_EQ(loaded, (QStringList{"Default", "Dark"}));
    EXPECT_EQ(palette, QStringLiteral("Dark"));
    EXPECT_FALSE(chart.Series(0)->Active());
    EXPECT_FALSE(ChartEditorOpen());
    ChartEditorShownHook() = nullptr;
    ChartUtilityHooks() = {};
}

// A time axis names the clock of its times (the program gives the grid's); a number axis
// and an untitled one are left as they are.
TEST(KxChart, ATimeAxisTitleNamesTheClock)
{
    TKxChart::DateTimeClockName() = [] { return QStringLiteral("standard time, UTC+01:00"); };
    TKxChart chart;
    const auto bottom = [&] { return chart.chart()->axes(Qt::Horizontal).first()->titleText(); };
    chart.SetBottomTitle(QStringLiteral("Time"));
    EXPECT_EQ(bottom(), QStringLiteral("Time (standard time, UTC+01:00)"));
    chart.SetBottomTitle(QString());
    EXPECT_EQ(bottom(), QString());
    chart.SetBottomDateTime(false);
    chart.SetBottomTitle(QStringLiteral("Angle"));
    EXPECT_EQ(bottom(), QStringLiteral("Angle"));
    TKxChart::DateTimeClockName() = nullptr;
}

}  // namespace
}  // namespace kx
