// Chart printing into a report: the rectangle and fonts grown by the display scaling
// (from the sizes at creation, also when printed twice), the chart as vector text in a
// PDF read back by pdftotext and rendered by pdftoppm, and the copy to the clipboard as
// SVG (checked by xmllint) and PNG, which aborts the run.
#include "formula/ui/KxChartView.h"
#include "platform/report/ReportCanvas.h"
#include "platform/report/ReportDocument.h"
#include "platform/report/ReportRenderers.h"
#include "reports/ui/GenGraph.h"
#include "tests/support/TestSupport.h"

#include <QtCharts/QChart>
#include <QtCharts/QValueAxis>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMimeData>
#include <QtCore/QProcess>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>

#include <gtest/gtest.h>

#include <cmath>

namespace kx {
namespace {

// Adds 49 hourly points: h / 24.0 turns hours into fractions of a day, so h = 48 lands on 45660,
// the end of the bottom range set below. The titles and the series name are the very words the
// tests look for in the PDF and the SVG, so a change here must be made there too.
void FillChart(TGenGraphForm& G)
{
    TChartSeriesData d;
    for (int h = 0; h <= 48; ++h) d.Add(45658 + h / 24.0, 5 + 3 * std::sin(h / 5.0));
    G.Chart1->AddSeries(QStringLiteral("Boiler"), d);
    G.Chart1->SetLeftTitle(QStringLiteral("Heat output MW"));
    G.Chart1->SetBottomTitle(QStringLiteral("Time"));
    G.Chart1->SetBottomRange(45658, 45660);
    G.Chart1->chart()->setTitle(QStringLiteral("Production of the boiler"));
}

// Expects nothing itself, unlike the fixture's tool runner: the callers judge the returned output
// or the exit code. The wait ends after 60 seconds at the latest.
QString RunTool(const QString& Program, const QStringList& Args, int* Code = nullptr)
{
    QProcess p;
    p.start(Program, Args);
    p.waitForFinished(60000);
    if (Code) *Code = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST(PrintGraph, ScalingGrowsTheRectangleAndTheFontsFromTheirSizesAtCreation)
{
    TGenGraphForm g;
    FillChart(g);
    const double base = g.Chart1->LeftAxis()->labelsFont().pointSizeF();
    TReportCanvas canvas;
    canvas.BeginDocument();
    g.FScale = 1.25;
    g.PrintGraph(canvas, 20, 30, 120, 110, false);
    EXPECT_DOUBLE_EQ(g.LastRect.left(), 20);
    EXPECT_DOUBLE_EQ(g.LastRect.top(), 30);
    // The four numbers are left, top, right and bottom, so 100 by 80 is asked and 125 by 100
    // drawn. The left top corner stays and the growth goes right and down.
    EXPECT_NEAR(g.LastRect.width(), 125, 1e-9);
    EXPECT_NEAR(g.LastRect.height(), 100, 1e-9);
    // 125 / 25.4 * 96 * 1.05 is 496.06 and 100 / 25.4 * 96 * 1.05 is 396.85, each rounded to the
    // nearest pixel.
    EXPECT_EQ(g.LastPixelSize, QSize(496, 397));  // 96 dpi plus 5 %
    const double once = g.Chart1->LeftAxis()->labelsFont().pointSizeF();
    // Sizes go to whole points, ties to the even one: a base of 10 would give 12.5 and so 12.
    EXPECT_DOUBLE_EQ(once, std::nearbyint(base * 1.25));
    // Scaling the current size instead of the one at creation would compound here: 10, then 12,
    // then 15.
    g.PrintGraph(canvas, 20, 30, 120, 110, false);
    EXPECT_DOUBLE_EQ(g.Chart1->LeftAxis()->labelsFont().pointSizeF(), once);
    // Unscaled: nothing on the chart changes.
    TGenGraphForm plain;
    FillChart(plain);
    plain.FScale = 1;
    const QFont before = plain.Chart1->LeftAxis()->labelsFont();
    plain.PrintGraph(canvas, 20, 30, 120, 110, false);
    EXPECT_EQ(plain.Chart1->LeftAxis()->labelsFont(), before);
    EXPECT_NEAR(plain.LastRect.width(), 100, 1e-9);
}

TEST(PrintGraph, APageWithAChartIsVectorTextInThePdf)
{
    TGenGraphForm g;
    FillChart(g);
    g.FScale = 1;
    TReportCanvas canvas;
    canvas.BeginDocument();
    g.PrintGraph(canvas, canvas.SectionLeft(), canvas.SectionTop(), canvas.SectionLeft() + 160,
                 canvas.SectionTop() + 100, false);
    EXPECT_FALSE(canvas.Aborted());
    std::unique_ptr<TReportDocument> doc = canvas.TakeDocument();
    const QString dir = test::NewTempFolder("gengraph");
    const QString pdf = dir + "/chart.pdf";
    TReportPdfRenderer renderer;
    renderer.Render(*doc, pdf);
    ASSERT_TRUE(QFileInfo(pdf).size() > 0);
    // The dash sends the text to standard output. Words drawn as a picture or as outlines would
    // not be found in it.
    const QString text = RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("Production of the boiler"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Heat output MW"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Time")));
    EXPECT_TRUE(text.contains(QStringLiteral("Boiler")));
    int code = -1;
    RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"), pdf,
                                     dir + "/page"},
        &code);
    EXPECT_EQ(code, 0);
    // pdftoppm appends the page number to the given prefix, unpadded while the document has fewer
    // than ten pages.
    QImage page(dir + "/page-1.png");
    ASSERT_FALSE(page.isNull());
    // the chart's line is drawn: some pixels are neither white nor grey
    int coloured = 0;
    for (int y = 0; y < page.height(); y += 2)
        for (int x = 0; x < page.width(); x += 2) {
            const QColor c = page.pixelColor(x, y);
            // A grey such as (120, 120, 120) has equal channels and is not counted, so smoothed
            // black text cannot pass for the line; (200, 100, 100) is counted.
            if (std::abs(c.red() - c.green()) > 40 || std::abs(c.green() - c.blue()) > 40) ++coloured;
        }
    EXPECT_GT(coloured, 20);
}

TEST(PrintGraph, TheCopyIsValidSvgAndAbortsTheRun)
{
    TGenGraphForm g;
    FillChart(g);
    g.FScale = 1;
    TReportCanvas canvas;
    canvas.BeginDocument();
    g.PrintGraph(canvas, 10, 10, 110, 90, true);
    EXPECT_TRUE(canvas.Aborted());
    // The clipboard owns this object, so it is only read here.
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    const QByteArray svg = mime->data(QStringLiteral("image/svg+xml"));
    ASSERT_FALSE(svg.isEmpty());
    EXPECT_TRUE(svg.contains("Heat output MW"));
    EXPECT_TRUE(mime->hasImage());
    const QString file = test::NewTempFolder("gengraphsvg") + "/chart.svg";
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(svg);
    // Closing flushes the buffered bytes, which xmllint must find complete on disk.
    f.close();
    int code = -1;
    RunTool(QStringLiteral("xmllint"), {QStringLiteral("--noout"), file}, &code);
    EXPECT_EQ(code, 0);
}

}  // namespace
}  // namespace kx
