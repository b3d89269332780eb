// The table-with-graph frame: clipboard paste and copy of the linear table and of the
// matrix under a comma-decimal locale, the row and column commands, the chart of the
// linear table and of the matrix, and the bilinear interpolation.
#include "overviews/ui/TableGraphicFrm.h"

#include "platform/rtl/FormatSettings.h"
#include "tests/support/UiTestSupport.h"
#include "timeseries/ExtCondWeather.h"

#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtTest/QTest>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableView>

#include <gtest/gtest.h>

namespace kx {
namespace {

using TRows = std::vector<std::pair<double, double>>;

// A comma-decimal locale for the test's time: "," decimal, "." thousands, ";" lists.
class CommaLocale : public ::testing::Test {
protected:
    void SetUp() override
    {
        FSaved = FormatSettings();
        SetFormatSettings(TFormatSettings::DaDK());
        FFrame.ChartCreate();
    }
    void TearDown() override { SetFormatSettings(FSaved); }
    TRows Displayed() const
    {
        TRows rows;
        for (const auto& r : FFrame.DisplayedRows()) rows.emplace_back(r[0].value_or(-999), r[1].value_or(-999));
        return rows;
    }
    void PasteTable(const QString& Text)
    {
        QGuiApplication::clipboard()->setText(Text);
        FFrame.Copyfromclipboard1Click();
    }
    void PasteMatrix(const QString& Text)
    {
        QGuiApplication::clipboard()->setText(Text);
        FFrame.btnPasteBandClick();
    }
    // The matrix in record order, empty cells as NaN.
    std::vector<std::vector<double>> MatrixCells() const
    {
        std::vector<std::vector<double>> m;
        for (const auto& r : FFrame.Matrix()->Records()) {
            m.emplace_back();
            for (const auto& c : r) m.back().push_back(c.value_or(std::nan("")));
        }
        return m;
    }
    void SetTable(const TRows& Rows)
    {
        std::vector<TNullableTableModel::TRecord> records;
        for (auto [in, out] : Rows) records.push_back({in, out, std::nullopt});
        FFrame.ConversionTable()->SetRecords(records);
    }

    TFormatSettings FSaved;
    TTableGraphicFrm FFrame;
};

TEST_F(CommaLocale, PastingTheLinearTable)
{
    struct TCase {
        const char* Name;
        QString Text;
        TRows Rows;
    };
    const std::vector<TCase> cases = {
        {"heading skipped, thousands in the output", "Wind speed;Power\r\n3;0,5\r\n4;1.200,5\r\n", {{3, 0.5}, {4, 1200.5}}},
        {"a missing output repeats the previous one", "1;5\n2;n/a\n3\t7\n", {{1, 5}, {2, 5}, {3, 7}}},
        {"the first output missing is 0", "2;x\n", {{2, 0}}},
        // A dot in the Input is a decimal mark, in the Output a thousands separator.
        {"runs of separators, leading ones, a trailing decimal mark, dots", ";;7,;;\t2.5\n8.5;3,25\n", {{7, 25}, {8.5, 3.25}}},
        {"the first line that is no number ends it", "1;1\nTotal;2\n3;3\n", {{1, 1}}},
    };
    for (const TCase& c : cases) {
        SetTable({{100, 100}});
        FFrame.cChanged = false;
        PasteTable(c.Text);
        EXPECT_EQ(Displayed(), c.Rows) << c.Name;
        EXPECT_TRUE(FFrame.cChanged) << c.Name;
    }
    // Text without a single number keeps the table; no text does nothing.
    for (const QString& text : {QStringLiteral("only;words\nhere"), QString()}) {
        SetTable({{1, 2}});
        FFrame.cChanged = false;
        PasteTable(text);
        EXPECT_EQ(Displayed(), (TRows{{1, 2}})) << text.toStdString();
        EXPECT_FALSE(FFrame.cChanged);
    }
}

TEST_F(CommaLocale, CopyGivesTextThatPastesBackEqual)
{
    struct TCase {
        const char* Name;
        TFormatSettings Fs;
        QString Copied;
    };
    const std::vector<TCase> cases = {
        {"da-DK", TFormatSettings::DaDK(), QStringLiteral("3;0,5\r\n4;1200,5\r\n10,25;-2\r\n")},
        // "," is both the list and the thousands separator here.
        {"en-US", TFormatSettings::EnUS(), QStringLiteral("3,0.5\r\n4,1200.5\r\n10.25,-2\r\n")},
    };
    for (const TCase& c : cases) {
        SetFormatSettings(c.Fs);
        SetTable({{4, 1200.5}, {3, 0.5}, {10.25, -2}});
        FFrame.dxBarButton1Click();
        const QString text = QGuiApplication::clipboard()->text();
        EXPECT_EQ(text, c.Copied) << c.Name << ": display order, list separator, CR LF";
        SetTable({});
        PasteTable(text);
        EXPECT_EQ(Displayed(), (TRows{{3, 0.5}, {4, 1200.5}, {10.25, -2}})) << c.Name;
    }
    // A line with a TAB or ";" keeps "," as the thousands separator of its output.
    PasteTable(QStringLiteral("3\t1,200.5\r\n4;2,000\r\n"));
    EXPECT_EQ(Displayed(), (TRows{{3, 1200.5}, {4, 2000}}));
}

TEST_F(CommaLocale, PastingTheMatrix)
{
    PasteMatrix(QStringLiteral("Temperature;10;20;30\r\n1;1;2;3\r\n2,5;4;x;6\r\n\r\n1.000;7;8;9\r\n-1;1;2\r\n"));
    const auto m = MatrixCells();
    ASSERT_EQ(FFrame.Matrix()->columnCount(), 4) << "a column for each field from the third on";
    ASSERT_EQ(m.size(), 4u) << "the line with a word and the empty line are skipped";
    EXPECT_TRUE(std::isnan(m[0][0]));
    EXPECT_EQ(std::vector<double>(m[0].begin() + 1, m[0].end()), (std::vector<double>{10, 20, 30}));
    EXPECT_EQ(m[1], (std::vector<double>{1, 1, 2, 3}));
    EXPECT_EQ(m[2], (std::vector<double>{1000, 7, 8, 9})) << "thousands separators removed";
    EXPECT_EQ(m[3][0], -1);
    EXPECT_TRUE(std::isnan(m[3][3])) << "a short line leaves the last cell empty";
    EXPECT_TRUE(FFrame.cChanged);
    // Read back as a matrix: the corner and empty cells are 0.
    const std::unique_ptr<TDoubleMat> mat = FFrame.MatrixFromGrid();
    ASSERT_NE(mat, nullptr);
    EXPECT_EQ(mat->Rows(), 4u);
    EXPECT_EQ(mat->Cols(), 4u);
    EXPECT_EQ(mat->GetItem(0, 0), 0);
    EXPECT_EQ(mat->GetItem(0, 3), 30);
    EXPECT_EQ(mat->GetItem(3, 3), 0);
    EXPECT_EQ(TTableGraphicFrm().MatrixFromGrid(), nullptr) << "no records, no matrix";
}

TEST_F(CommaLocale, DeletesOfTheFirstRowAndColumnAreRefused)
{
    PasteMatrix(QStringLiteral("x;10;20\n1;1;2\n2;3;4\n"));
    FFrame.cChanged = false;
    FFrame.FocusMatrixCell(0, 1);
    FFrame.btnDeleteLineBandClick();
    EXPECT_EQ(FFrame.Matrix()->rowCount(), 3) << "row 0 holds the second parameter";
    FFrame.FocusMatrixCell(1, 0);
    FFrame.btbDeleteColumnBandClick();
    EXPECT_EQ(FFrame.Matrix()->columnCount(), 3) << "column 0 holds the first parameter";
    EXPECT_FALSE(FFrame.cChanged);
    FFrame.FocusMatrixCell(2, 2);
    FFrame.btbDeleteColumnBandClick();
    EXPECT_EQ(FFrame.Matrix()->columnCount(), 2);
    FFrame.FocusMatrixCell(2, 1);
    FFrame.btnDeleteLineBandClick();
    EXPECT_EQ(MatrixCells().size(), 2u);
    EXPECT_EQ(MatrixCells()[1], (std::vector<double>{1, 1}));
    EXPECT_TRUE(FFrame.cChanged);
    // Added lines and columns hold zeros; the first line of an empty grid gets the corner marker.
    FFrame.btnAddColumnClick();
    EXPECT_EQ(MatrixCells()[1], (std::vector<double>{1, 1, 0}));
    FFrame.btnAddLineBandedClick();
    EXPECT_EQ(MatrixCells()[2], (std::vector<double>{0, 0, 0}));
    TTableGraphicFrm empty;
    empty.btnAddLineBandedClick();
    EXPECT_EQ(empty.Matrix()->Value(0, 0), TTableGraphicFrm::CornerMarker);
    EXPECT_EQ(empty.Matrix()->data(empty.Matrix()->index(0, 0), Qt::DisplayRole).toString(), QString());
}

TEST_F(CommaLocale, LinearRowsAddedAndDeleted)
{
    SetTable({{5, 1}, {2, 3}});
    // Popup "Delete line" leaves the first record; the button deletes it.
    FFrame.FocusRecord(0);
    FFrame.buRemoveLineClick();
    EXPECT_EQ(FFrame.ConversionTable()->rowCount(), 2);
    FFrame.deleteLineButtonClick();
    EXPECT_EQ(Displayed(), (TRows{{2, 3}}));
    // Nothing focused: neither deletes.
    FFrame.FocusRecord(-1);
    FFrame.deleteLineButtonClick();
    EXPECT_EQ(FFrame.ConversionTable()->rowCount(), 1);
    // "Add line": the focused Input + 1; without focus the last displayed Input.
    FFrame.FocusRecord(0);
    FFrame.addLineButtonClick();
    EXPECT_EQ(Displayed(), (TRows{{2, 3}, {3, 0}}));
    EXPECT_EQ(FFrame.FocusedRecord(), 1);
    FFrame.FocusRecord(-1);
    FFrame.addLineButtonClick();
    EXPECT_EQ(Displayed(), (TRows{{2, 3}, {3, 0}, {3, 0}}));
    // Popup "Add line": after the focused record, the record before it + 1.
    SetTable({{1, 1}, {7, 7}});
    FFrame.FocusRecord(0);
    FFrame.buAddlineClick();
    ASSERT_EQ(FFrame.ConversionTable()->rowCount(), 3);
    EXPECT_EQ(FFrame.ConversionTable()->Value(1, 0), 2.0);
    EXPECT_EQ(FFrame.ConversionTable()->Value(2, 0), 7.0) << "the later records move down";
    EXPECT_EQ(FFrame.FocusedRecord(), 1);
    SetTable({});
    FFrame.buAddlineClick();
    EXPECT_EQ(Displayed(), (TRows{{0, 0}}));
}

TEST_F(CommaLocale, MaxOutAndTheChart)
{
    SetTable({});
    EXPECT_EQ(FFrame.MaxOut(), 0);
    SetTable({{1, -4}, {2, -1}});
    EXPECT_EQ(FFrame.MaxOut(), 0) << "only negative outputs";
    SetTable({{3, 10}, {1, 0}, {2, 30}});
    EXPECT_EQ(FFrame.MaxOut(), 30);
    auto* x = static_cast<QValueAxis*>(FFrame.chart1->axes(Qt::Horizontal).value(0));
    auto* y = static_cast<QValueAxis*>(FFrame.chart1->axes(Qt::Vertical).value(0));
    EXPECT_EQ(x->min(), 1);
    EXPECT_EQ(x->max(), 3);
    EXPECT_DOUBLE_EQ(y->min(), -1.5) << "5 % of the span below";
    EXPECT_DOUBLE_EQ(y->max(), 31.5);
    auto* s0 = static_cast<QLineSeries*>(FFrame.chart1->series()[0]);
    EXPECT_EQ(s0->points(), (QList<QPointF>{{1, 0}, {2, 30}, {3, 10}}));
    EXPECT_EQ(static_cast<QLineSeries*>(FFrame.chart1->series()[1])->count(), 0) << "no modified outputs";
    // A cell the user enters marks the frame changed and redraws; the Input may not be emptied.
    FFrame.cChanged = false;
    TNullableTableModel* t = FFrame.ConversionTable();
    EXPECT_TRUE(t->setData(t->index(0, 1), 40.0, Qt::EditRole));
    EXPECT_TRUE(FFrame.cChanged);
    EXPECT_DOUBLE_EQ(y->max(), 42);
    EXPECT_FALSE(t->setData(t->index(0, 0), QVariant(), Qt::EditRole));
    EXPECT_EQ(t->Value(0, 0), 3.0);
    SetTable({});
    EXPECT_EQ(x->min(), 0);
    EXPECT_EQ(x->max(), 0);
}

TEST_F(CommaLocale, ChartWindowsOpenModally)
{
    SetTable({{1, 2}, {2, 3}});
    // A double click on the chart opens its editor; OK takes the edits.
    test::DriveModal([](QWidget* Editor) {
        EXPECT_EQ(Editor->objectName(), QStringLiteral("ChartEditor"));
        Editor->findChild<QLineEdit*>(QStringLiteral("edTitle"))->setText(QStringLiteral("Power curve"));
        test::ClickButton(Editor, QStringLiteral("OK"));
    });
    QTest::mouseDClick(FFrame.chartView1->viewport(), Qt::LeftButton);
    EXPECT_EQ(FFrame.chart1->title(), QStringLiteral("Power curve"));
    // "Show as graphics" of the matrix.
    PasteMatrix(QStringLiteral("x;10\n1;5\n"));
    bool shown = false;
    test::DriveModal([&](QWidget* Window) {
        shown = Window->objectName() == QLatin1String("BilinearGraphics");
        Window->close();
    });
    FFrame.btnShowasGraphic->click();
    EXPECT_TRUE(shown);
}

TEST_F(CommaLocale, MatrixFromTheSeriesAndItsChart)
{
    TExtCondWeather series;
    series.SetDataName(QStringLiteral("COP"));
    TDoubleMat m(3, 3);
    const double cells[3][3] = {{0, 35, 55}, {-5, 2.5, 2}, {10, 4, 3}};
    for (uint32_t r = 0; r < 3; ++r)
        for (uint32_t c = 0; c < 3; ++c) m.SetItem(r, c, cells[r][c]);
    m.SetItem(0, 0, 99);  // the corner is never shown
    series.SetBiInterPolMat(m);
    FFrame.Data = &series;
    FFrame.PopulateTVBandedView();
    EXPECT_EQ(FFrame.BLI_Mat.GetItem(2, 1), 4);
    ASSERT_EQ(FFrame.Matrix()->columnCount(), 3);
    EXPECT_FALSE(FFrame.Matrix()->Value(0, 0).has_value());
    EXPECT_EQ(FFrame.Matrix()->Value(1, 2), 2.0);
    EXPECT_EQ(FFrame.Matrix()->data(FFrame.Matrix()->index(1, 1), Qt::DisplayRole).toString(), QStringLiteral("2,5000"));
    std::unique_ptr<QDialog> window = FFrame.ShowChartBilinearAsGraphics();
    EXPECT_EQ(window->size(), QSize(700, 700));
    QChart* chart = window->findChild<QChartView*>()->chart();
    EXPECT_EQ(chart->title(), QStringLiteral("COP"));
    EXPECT_EQ(chart->titleFont().pointSize(), 13);
    ASSERT_EQ(chart->series().size(), 2);
    EXPECT_EQ(chart->series()[0]->name(), QStringLiteral("35"));
    EXPECT_EQ(chart->series()[1]->name(), QStringLiteral("55"));
    EXPECT_EQ(static_cast<QLineSeries*>(chart->series()[1])->points(), (QList<QPointF>{{-5, 2}, {10, 3}}));
}

TEST(BilinearInterpolation, CornersInsideAndDegenerateSpans)
{
    struct TCase {
        double x1, x2, y1, y2, x, y, Expected;
    };
    // Corners q11 = 1 (x1, y1), q12 = 2 (x1, y2), q21 = 3 (x2, y1), q22 = 5 (x2, y2).
    const std::vector<TCase> cases = {
        {0, 10, 0, 20, 0, 0, 1},        // at (x1, y1)
        {0, 10, 0, 20, 10, 20, 5},      // at (x2, y2)
        {0, 10, 0, 20, 0, 20, 2},       // at (x1, y2)
        {0, 10, 0, 20, 10, 0, 3},       // at (x2, y1)
        {0, 10, 0, 20, 5, 10, 2.75},    // the middle: the mean of the corners
        {0, 10, 0, 20, 2.5, 5, 1.8125}, // 1*0.75*0.75 + 3*0.25*0.75 + 2*0.75*0.25 + 5*0.25*0.25
        {4, 4, 7, 7, 100, -3, 1},       // no spans: q11
        {4, 4 + 1e-13, 0, 20, 4, 10, 1.5},  // no x span: along y from q11 to q12
        {0, 10, 7, 7, 5, 7, 2},         // no y span: along x from q11 to q21
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const TCase& c = cases[i];
        EXPECT_DOUBLE_EQ(BilinearInterpolation(1, 2, 3, 5, c.x1, c.x2, c.y1, c.y2, c.x, c.y), c.Expected) << i;
    }
}

}  // namespace
}  // namespace kx
