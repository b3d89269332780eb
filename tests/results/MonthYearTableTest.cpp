// The month/year table: its head lines, separators, sections and that its month
// values agree with the conversion export.
#include "tests/results/ResultsFixture.h"

#include <QtCore/QFile>

#include "results/ConversionExport.h"
#include "results/MonthYearTable.h"
#include "foundation/ReportClipBoardData.h"
#include "tests/support/TestSupport.h"

namespace kx::test {
namespace {

class MonthYearTableTest : public ResultsProject {
protected:
    static TMonthYearTableOptions TableOptions(TResolution Res, const QString& File)
    {
        TMonthYearTableOptions o;
        o.Format = TFormatSettings::DaDK();
        o.Resolution = Res;
        o.FileName = File;
        o.Destination = File.isEmpty() ? ddClipboard : ddFile;
        o.ProjectFile = QStringLiteral("/projects/plant.kxpx");
        return o;
    }
};

// The golden files hold the tables of the fixture: per month to a ";" file, per year
// as the clipboard's tab-separated text.
TEST_F(MonthYearTableTest, TablesEqualTheGoldenFiles)
{
    const QString file = NewTempFolder(QStringLiteral("monthyear")) + "/table.csv";
    ASSERT_TRUE(CopyMonthYearValues(TableOptions(rTSMonth, file)));
    QFile written(file), golden(DataFile("results/monthyear_month.csv"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), golden.readAll());

    SetClipboardTextHook(nullptr);  // the headless clipboard
    ASSERT_TRUE(CopyMonthYearValues(TableOptions(rTSYear, QString())));
    const QString tabs = HeadlessClipboardText();
    QFile goldenTabs(DataFile("results/monthyear_year.txt"));
    ASSERT_TRUE(goldenTabs.open(QIODevice::ReadOnly));
    EXPECT_EQ(tabs.toUtf8(), goldenTabs.readAll());
}

TEST_F(MonthYearTableTest, HeadLinesAndMonthValuesOfTheConversionExport)
{
    TMonthYearTableOptions o = TableOptions(rTSMonth, "t.csv");
    QStringList t = MonthYearTableLines(o);
    ASSERT_GT(t.size(), 5);
    EXPECT_EQ(t[0], "plant");  // the real extension goes, not four characters
    o.ProjectFile = "/p/plant.kxp";
    EXPECT_EQ(MonthYearTableLines(o)[0], "plant");
    EXPECT_EQ(t[1], "Calculated period: 07-2024 - 12-2025");
    EXPECT_EQ(t[3].count(';'), 19);
    EXPECT_TRUE(t[3].startsWith(";07-2024;08-2024;"));

    // The gas consumption of the boiler (the pair of lines of its fifth energy type) in
    // every month equals the month rows of the conversion export, to the table's decimal.
    QStringList gas;
    for (qsizetype i = 0; i + 1 < t.size(); ++i)
        if (t[i] == "Energy unit: Boiler" && t[i + 1].startsWith("consum. [MWh];") && !t[i + 1].startsWith("consum. [MWh];0,0"))
            gas = t[i + 1].split(';');
    ASSERT_EQ(gas.size(), 1 + 18 + 1);
    TConversionExportOptions eo;
    eo.Resolution = rMonth;
    eo.Destination = ddSL;
    const QStringList rows = TConversionExport(eo).Lines().mid(8);
    ASSERT_EQ(rows.size(), 18);
    for (int32_t k = 0; k < 18; ++k) {
        const double exported = rows[k].split(';')[3].toDouble();
        EXPECT_NEAR(QString(gas[k + 1]).replace(',', '.').toDouble(), exported, 0.05 + 1e-9) << k;
    }
}

}  // namespace
}  // namespace kx::test
