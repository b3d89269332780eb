// The chart window base: window lengths from the span of the first chart, the push-back
// at the end of the data, one-day titles and hour labels, the heights of the charts,
// cursor lines on every chart, zoom kept equal on all charts, and the duration-curve
// scroll.
#include "formula/ui/KxChartView.h"
#include "results/ui/TimeSeries.h"
#include "tests/results_ui/ResultsUiFixture.h"

#include <QtGui/QMouseEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

namespace kx {
namespace {

// A chart window with charts of hourly points over a span of days.
class TTestChartWindow : public TTimeSeriesForm {
public:
    // Adds a chart with one sine series that starts at Start and ends at Start + Days. Days has to
    // be above zero, because the step is the smaller of Days and one hour and a step of zero would
    // never end the loop. A span shorter than an hour still gets its two end points.
    TKxChart* AddSpan(TDateTime Start, double Days)
    {
        TKxChart* c = AddOwnedChart(ChPanel);
        ChPanelLayout()->addWidget(c);
        TChartSeriesData d;
        // Adding 1/24 again and again builds up rounding error, so the limit has a small margin.
        // Without it the last point could be dropped, and the tests that expect an axis to end
        // exactly at the end of the data would fail.
        for (double x = 0; x <= Days + 1e-9; x += std::min(Days, 1.0 / 24)) d.Add(Start + x, std::sin(x));
        c->AddSeries(QStringLiteral("s"), d);
        ChartCount = OwnedChartCount();
        // The range is in whole days with the last one rounded up: 3.2 days from day N give N to N
        // + 4, and 20 days give N to N + 21.
        ScrollBar1->setRange(int(Start), int(Start + Days) + 1);
        return c;
    }
    double Days() const { return daysInWindowSpinEdit->value(); }
};

using ChartWindowBase = test::StartedChartWindows;

// Each row is a span in days, the button clicked and the window length expected. A length is
// capped by the span rounded up to whole days: 3.2 gives 4 for both week and month, 0.5 gives 1,
// while 40 leaves the month its full 31.
TEST_F(ChartWindowBase, WindowLengthButtonsFollowTheSpanOfTheFirstChart)
{
    // The start year matters for the last two rows: 2024 has 366 days, and together with 2025 that
    // makes 731.
    SetPeriod(EncodeDate(2024, 1, 1), EncodeDate(2026, 1, 1));  // two years from a leap year
    struct TCase {
        double Span;
        void (TTimeSeriesForm::*Button)();
        double Days;
    };
    const TCase cases[] = {
        {3.2, &TTimeSeriesForm::bbuWeekClick, 4},          {3.2, &TTimeSeriesForm::bbuMonthClick, 4},
        {0.5, &TTimeSeriesForm::bbuWeekClick, 1},          {40, &TTimeSeriesForm::bbuMonthClick, 31},
        {7, &TTimeSeriesForm::bbuWeekClick, 7},            {800, &TTimeSeriesForm::bbuYearClick, 366},
        {800, &TTimeSeriesForm::bbuYearPlusClick, 731},
    };
    for (const TCase& c : cases) {
        // A new window for each row keeps the length and the pressed button of one row out of the
        // next.
        TTestChartWindow w;
        w.AddSpan(EncodeDate(2024, 1, 1), c.Span);
        (w.*c.Button)();
        EXPECT_DOUBLE_EQ(w.Days(), c.Days) << "span " << c.Span;
        ASSERT_NE(w.DownWindowButton(), nullptr);
        EXPECT_NE(w.DownWindowButton(), w.bbu1Day);
    }
    // Without charts only the one-day button does something.
    TTestChartWindow empty;
    // The month click leaves the seven days that a new window starts with, so this also pins down
    // that default.
    empty.bbuMonthClick();
    EXPECT_DOUBLE_EQ(empty.Days(), 7);
    empty.bbu1DayClick();
    EXPECT_DOUBLE_EQ(empty.Days(), 1);
    EXPECT_EQ(empty.DownWindowButton(), empty.bbu1Day);
}

TEST_F(ChartWindowBase, TheWindowIsPushedBackAtTheEndOfTheData)
{
    const TDateTime start = EncodeDate(2025, 1, 1);
    TTestChartWindow w;
    TKxChart* a = w.AddSpan(start, 20);
    TKxChart* b = w.AddSpan(start, 20);
    w.daysInWindowSpinEdit->setValue(7);
    // Seven days from day 18 would reach day 25, but the data ends at day 20. The window therefore
    // moves back to days 13 to 20 and keeps its length.
    w.ScrollBar1Scroll(int(start) + 18);
    for (TKxChart* c : {a, b}) {
        EXPECT_DOUBLE_EQ(c->BottomMax(), start + 20);
        EXPECT_DOUBLE_EQ(c->BottomMin(), start + 13);
    }
    // Longer than the data: it starts at the first point and keeps its length.
    w.daysInWindowSpinEdit->setValue(30);
    EXPECT_DOUBLE_EQ(a->BottomMin(), start);
    EXPECT_DOUBLE_EQ(a->BottomMax(), start + 30);
    // A value below one day becomes one.
    w.daysInWindowSpinEdit->setValue(0.2);
    EXPECT_DOUBLE_EQ(w.Days(), 1);
}

TEST_F(ChartWindowBase, OneDayShowsHoursAndTheDateInTheTitles)
{
    const TDateTime start = EncodeDate(2025, 1, 6);
    TTestChartWindow w;
    TKxChart* a = w.AddSpan(start, 10);
    TKxChart* kept = w.AddSpan(start, 10);
    // A Tag of 1 keeps the window from writing the date over the chart's title. The other chart
    // keeps the Tag it was created with and shows the difference.
    kept->Tag = 1;
    kept->SetTitleText(QStringLiteral("own title"));
    w.ScrollBar1->setValue(int(start));
    w.bbu1DayClick();
    EXPECT_EQ(a->TitleText(), QStringLiteral("Mon 06-01-2025"));
    EXPECT_EQ(kept->TitleText(), QStringLiteral("own title"));
    EXPECT_EQ(a->BottomLabelFormat(), QStringLiteral("hh"));
    EXPECT_EQ(a->BottomLabels().value(0), QStringLiteral("00"));
    // Leaving the one-day view has to undo both changes: the date title is emptied and the labels
    // go back from hours to dates.
    w.daysInWindowSpinEdit->setValue(2);
    EXPECT_EQ(a->TitleText(), QString());
    EXPECT_EQ(a->BottomLabelFormat(), QStringLiteral("ddd dd/mm/yy"));
    EXPECT_EQ(a->BottomLabels().value(0), QStringLiteral("Mon 06/01/25"));
}

TEST_F(ChartWindowBase, VisibleChartsShareTheHeightOfTheChartArea)
{
    TTestChartWindow w;
    const TDateTime start = EncodeDate(2025, 1, 1);
    TKxChart* a = w.AddSpan(start, 3);
    TKxChart* b = w.AddSpan(start, 3);
    TKxChart* c = w.AddSpan(start, 3);
    // A hidden chart takes no share. The panel's 320 pixels go to two charts of 150 each, with 20
    // left over; counting all three would make them lower.
    c->hide();
    w.ChPanel->resize(600, 320);
    // Called directly because this window is never shown, and Qt holds back the resize events of
    // hidden widgets.
    w.FormResize();
    EXPECT_EQ(a->height(), 150);
    EXPECT_EQ(b->height(), 150);
}

TEST_F(ChartWindowBase, AClickPutsACursorLineOnEveryChartAndASecondRemovesThem)
{
    TTestChartWindow w;
    w.resize(800, 600);
    const TDateTime start = EncodeDate(2025, 1, 1);
    TKxChart* a = w.AddSpan(start, 7);
    TKxChart* b = w.AddSpan(start, 7);
    w.show();
    // The layout has to run before PlotRect is read, or the click below would be aimed at a plot
    // without its final size.
    test::ProcessEventsFor(50);
    w.ScrollBar1Scroll(int(start));
    const QPoint mid = a->PlotRect().center();
    QTest::mouseClick(a->viewport(), Qt::LeftButton, {}, mid);
    ASSERT_TRUE(a->HasCursor());
    ASSERT_TRUE(b->HasCursor());
    EXPECT_NEAR(a->CursorX(), a->ValueAt(mid).x(), 1e-9);
    EXPECT_DOUBLE_EQ(a->CursorX(), b->CursorX());
    EXPECT_EQ(w.ActiveChartNdx, 0);
    // moving over a chart moves every line
    const QPoint right = mid + QPoint(60, 0);
    // The move is built by hand with no button held, so that it can't be taken for a drag.
    // sendEvent delivers it before returning, and the lines can be checked at once.
    QMouseEvent move(QEvent::MouseMove, right, b->viewport()->mapToGlobal(right), Qt::NoButton, Qt::NoButton, {});
    QApplication::sendEvent(b->viewport(), &move);
    // The value is read from b and compared with the line on a, which works because both charts
    // show the same stretch of time.
    EXPECT_NEAR(a->CursorX(), b->ValueAt(right).x(), 1e-9);
    EXPECT_DOUBLE_EQ(a->CursorX(), b->CursorX());
    // The second click goes to the other chart on purpose: it clears the lines on both and still
    // makes b the active chart.
    QTest::mouseClick(b->viewport(), Qt::LeftButton, {}, mid);
    EXPECT_FALSE(a->HasCursor());
    EXPECT_FALSE(b->HasCursor());
    EXPECT_EQ(w.ActiveChartNdx, 1);
}

TEST_F(ChartWindowBase, ZoomingOneChartZoomsThemAll)
{
    TTestChartWindow w;
    w.resize(800, 600);
    const TDateTime start = EncodeDate(2025, 1, 1);
    TKxChart* a = w.AddSpan(start, 14);
    TKxChart* b = w.AddSpan(start, 14);
    w.show();
    test::ProcessEventsFor(50);
    w.ScrollBar1Scroll(int(start));
    const QRect plot = a->PlotRect();
    const QPoint from(plot.left() + plot.width() / 4, plot.center().y());
    const QPoint to(plot.left() + plot.width() / 2, plot.center().y());
    // Both values must be read before the drag, since the zoom changes what a pixel stands for.
    // With seven days shown, a drag from a quarter to half of the plot selects days 1.75 to 3.5.
    const double x0 = a->ValueAt(from).x(), x1 = a->ValueAt(to).x();
    QTest::mousePress(a->viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(a->viewport(), to);
    QTest::mouseRelease(a->viewport(), Qt::LeftButton, {}, to);
    EXPECT_NEAR(b->BottomMin(), x0, 1e-9);
    EXPECT_NEAR(b->BottomMax(), x1, 1e-9);
    // The tolerance is wider than for the axes because the spin box rounds its value to its number
    // of decimals.
    EXPECT_NEAR(w.Days(), x1 - x0, 1e-2);
    // a drag to the left lays the window over all charts again
    QTest::mousePress(a->viewport(), Qt::LeftButton, {}, to);
    QTest::mouseMove(a->viewport(), from);
    QTest::mouseRelease(a->viewport(), Qt::LeftButton, {}, from);
    EXPECT_DOUBLE_EQ(a->BottomMin(), b->BottomMin());
    EXPECT_DOUBLE_EQ(a->BottomMax(), b->BottomMax());
}

TEST_F(ChartWindowBase, DurationCurvesIgnoreTheScrollBar)
{
    TTestChartWindow w;
    TKxChart* a = w.AddOwnedChart(w.ChPanel);
    w.SetMyChartType(ctDurationCurve);
    TChartSeriesData d;
    for (int i = 0; i < 50; ++i) d.Add(i, 50 - i);
    // The x values here are the step numbers 0 to 49 and not dates, so the axis must not read them
    // as times.
    a->SetBottomDateTime(false);
    a->AddSeries(QStringLiteral("d"), d);
    w.ChartCount = 1;
    w.ScrollBar1->setRange(0, 100);
    // The bar is expected to jump back to 0 and the axis to keep showing all 50 points, from 0 to
    // 49.
    w.ScrollBar1->setValue(30);
    EXPECT_EQ(w.ScrollBar1->value(), 0);
    EXPECT_DOUBLE_EQ(a->BottomMin(), 0);
    EXPECT_DOUBLE_EQ(a->BottomMax(), 49);
}

}  // namespace
}  // namespace kx
