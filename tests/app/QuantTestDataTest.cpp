/*
 * Checks the quant test writer by feeding it a fake project and reading back the two files it
 * leaves in one folder, the XML result and BottomLine.txt. Each writing test fills a
 * TFakeQuantSource, calls WriteQuantTestData, has xmllint confirm the XML is well formed, and then
 * compares the element tree that Python's parser sees. Both tools run as child processes, so
 * xmllint must be on the path. The number format settings are shared by the whole process, so a
 * test that changes them puts them back before it ends.
 */
#include "app/QuantTestData.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/SysUtils.h"
#include "tests/support/SystemPython.h"
#include "tests/support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>

#include <map>
#include <stdexcept>

namespace kx {
namespace {

// One fuel's figures, indexed by calculation year from 0. A list may be shorter than the number of
// years or empty; the missing years then read as 0.
struct TQtFuel {
    QString Name;
    std::vector<double> Demand, Con, Prod;
};

// A project's results as plain tables.
class TFakeQuantSource : public TQuantTestSource {
public:
    bool QuantTest = false;
    QString File = QStringLiteral("/plans/a/Plant 1.kxpx");
    bool Modified = false;
    int32_t Years = 2;
    std::vector<TQtFuel> Fuels;
    std::vector<double> Revenues{1000, 2000.26}, Opex{400, 500};
    QString NotMet;
    // Makes only YearRevenues throw, so fuel names, demands, consumption and production can still
    // be read before the failure.
    bool FailInEconomy = false;

    bool QuantTestCMD() override { return QuantTest; }
    QString ProductVersion() override { return QStringLiteral("Kalorimax 5.1.0"); }
    double CalcDuration() override { return 12.34; }
    QString CurrentFile() override { return File; }
    bool DataIsModified() override { return Modified; }
    int32_t YearsInCalculation() override { return Years; }
    int32_t FuelCount() override { return int32_t(Fuels.size()); }
    // The index must lie in 0 to FuelCount() - 1; only the year is range checked, in At.
    QString FuelName(int32_t i) override { return Fuels[size_t(i)].Name; }
    double AnnualDemand(int32_t i, int32_t y) override { return At(Fuels[size_t(i)].Demand, y); }
    double AnnualFuelConsumption(int32_t i, int32_t y) override { return At(Fuels[size_t(i)].Con, y); }
    double AnnualFuelProduction(int32_t i, int32_t y) override { return At(Fuels[size_t(i)].Prod, y); }
    double YearRevenues(int32_t y) override
    {
        if (FailInEconomy) throw Exception(QStringLiteral("economy failed"));
        return At(Revenues, y);
    }
    double YearOperationExpenditures(int32_t y) override { return At(Opex, y); }
    QString DemandNotMetWarning() override { return NotMet; }

private:
    // A year past the end gives 0.0, and so does a negative one, because the cast to size_t turns
    // it into a huge index. An empty Demand list therefore reads as zero demand in every year.
    static double At(const std::vector<double>& v, int32_t y) { return size_t(y) < v.size() ? v[size_t(y)] : 0.0; }
};

QString QuantReadAll(const QString& Path)
{
    QFile f(Path);
    // Opened without the Text flag so that "\r\n" reaches the comparisons unchanged. A file that
    // cannot be opened gives an empty string, just as an empty file does.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The document as Python's ElementTree reads it: one line "path=text" per element in
// document order (text "" for none).
QStringList QuantElementTree(const QString& Path)
{
    // The script strips text only from elements that have children, where it is mere indentation.
    // Leaf text is printed untouched, so the leading space in " 1200.0 1234.6" stays part of what
    // is compared.
    QProcess py;
    py.start(test::Python3(),
             {"-c",
              "import sys, xml.etree.ElementTree as ET\n"
              "def walk(e, p):\n"
              "    p = p + '/' + e.tag\n"
              "    t = e.text or ''\n"
              "    print(p + '=' + (t.strip() if len(e) else t))\n"
              "    for c in e: walk(c, p)\n"
              "walk(ET.parse(sys.argv[1]).getroot(), '')\n",
              Path});
    // EXPECT and not ASSERT, since the fatal macros return without a value and cannot be used in a
    // function that returns a list. After a failure the caller still gets whatever was printed.
    EXPECT_TRUE(py.waitForFinished(test::WaitLimitMs));
    EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    return QString::fromUtf8(py.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

bool QuantXmllintAccepts(const QString& Path)
{
    QProcess lint;
    lint.start("xmllint", {"--noout", Path});
    // The exit code means something only after a normal exit, so a timeout, a failed start and a
    // crash are ruled out first; each counts as not accepted.
    return lint.waitForFinished(test::WaitLimitMs) && lint.exitStatus() == QProcess::NormalExit && lint.exitCode() == 0;
}

TEST(QuantTestData, ValueListAndFileName)
{
    EXPECT_EQ(QuantTestValueList({}), "");
    // Every value brings its own leading space and one decimal, which is why an empty list gives
    // an empty string and 1234.56 becomes " 1234.6".
    EXPECT_EQ(QuantTestValueList({1200, 1234.56, -12.34, 1e6}), " 1200.0 1234.6 -12.3 1000000.0");
    // "." and no thousands separator whatever the user's locale.
    const TFormatSettings saved = FormatSettings();
    // Danish settings use a comma for decimals and a dot for thousands, so a writer that followed
    // them would give itself away here.
    SetFormatSettings(TFormatSettings::DaDK());
    EXPECT_EQ(QuantTestValueList({1234567.26}), " 1234567.3");
    SetFormatSettings(saved);
    EXPECT_EQ(QuantTestFileName("/plans/a/Plant 1.kxpx"), "Plant 1.kxpx");
    EXPECT_EQ(QuantTestFileName("plan.kxpx"), "plan.kxpx");
    EXPECT_EQ(QuantTestFileName(""), "");
}

TEST(QuantTestData, TwoYearProjectCheckedWithXmllintAndElementTree)
{
    const QString dir = test::NewTempFolder("qt");
    const QString xml = dir + "/QuantTestResult.xml";
    TFakeQuantSource src;
    src.QuantTest = true;
    src.Modified = true;
    src.NotMet = QStringLiteral("Heat demand not met in 2025");
    // Power covers the mixed cases: one non-zero year is enough to be listed, with the zero year
    // printed too ("10.0 0.0"), while its all-zero consumption keeps it out of FuelCon.
    src.Fuels = {{"Gas", {}, {500, 600}, {}},                    // no demand: not under ADemands
                 {"District heat", {1200, 1234.56}, {}, {1300, 1400}},  // two words, only produced
                 {"Power", {10, 0}, {0, 0}, {5, 0}}};
    const TFormatSettings saved = FormatSettings();
    SetFormatSettings(TFormatSettings::DaDK());
    WriteQuantTestData(xml, 1, src);
    SetFormatSettings(saved);
    ASSERT_TRUE(QuantXmllintAccepts(xml));
    // The bottom line is revenues less expenditures per year: 1000 - 400 = 600.0 and 2000.26 - 500
    // = 1500.26, shown as 1500.3. The space in "District heat" becomes an underscore, as XML
    // element names cannot hold spaces.
    EXPECT_EQ(QuantElementTree(xml),
              (QStringList{"/kALOQuantTestData=",
                           "/kALOQuantTestData/kALOQuantTestDataItem=",
                           "/kALOQuantTestData/kALOQuantTestDataItem/KalorimaxVersion=Kalorimax 5.1.0",
                           "/kALOQuantTestData/kALOQuantTestDataItem/CalcDuration= 12.3",
                           "/kALOQuantTestData/kALOQuantTestDataItem/FileName=Plant 1.kxpx",
                           "/kALOQuantTestData/kALOQuantTestDataItem/DataIsModified=",
                           "/kALOQuantTestData/kALOQuantTestDataItem/YearInCalculation=2",
                           "/kALOQuantTestData/kALOQuantTestDataItem/Demands=",
                           "/kALOQuantTestData/kALOQuantTestDataItem/Demands/ADemands=",
                           "/kALOQuantTestData/kALOQuantTestDataItem/Demands/ADemands/District_heat= 1200.0 1234.6",
                           "/kALOQuantTestData/kALOQuantTestDataItem/Demands/ADemands/Power= 10.0 0.0",
                           "/kALOQuantTestData/kALOQuantTestDataItem/EnergyUnits=",
                           "/kALOQuantTestData/kALOQuantTestDataItem/EnergyUnits/FuelCon=",
                           "/kALOQuantTestData/kALOQuantTestDataItem/EnergyUnits/FuelCon/Gas= 500.0 600.0",
                           "/kALOQuantTestData/kALOQuantTestDataItem/EnergyUnits/FuelProd=",
                           "/kALOQuantTestData/kALOQuantTestDataItem/EnergyUnits/FuelProd/District_heat= 1300.0 1400.0",
                           "/kALOQuantTestData/kALOQuantTestDataItem/EnergyUnits/FuelProd/Power= 5.0 0.0",
                           "/kALOQuantTestData/kALOQuantTestDataItem/EconomyResults=",
                           "/kALOQuantTestData/kALOQuantTestDataItem/EconomyResults/ARevenues= 1000.0 2000.3",
                           "/kALOQuantTestData/kALOQuantTestDataItem/EconomyResults/AOperationExpenditures= 400.0 500.0",
                           "/kALOQuantTestData/kALOQuantTestDataItem/EconomyResults/ABottomLine= 600.0 1500.3",
                           "/kALOQuantTestData/kALOQuantTestDataItem/DemandNotMet=Heat demand not met in 2025"}));
    // The parsed tree shows neither the declaration nor the indentation, so these are checked on
    // the raw text.
    EXPECT_TRUE(QuantReadAll(xml).startsWith("<?xml version=\"1.0\"?>\n<kALOQuantTestData>\n  <kALOQuantTestDataItem>"));
    EXPECT_EQ(QuantReadAll(dir + "/BottomLine.txt"), "FileName:    Plant 1.kxpx\r\n\r\nBottomline:  600.0 1500.3\r\n");
}

TEST(QuantTestData, ZeroYearsAndNoQuantTestSwitch)
{
    const QString dir = test::NewTempFolder("qt");
    const QString xml = dir + "/QuantTestResult.txt";
    TFakeQuantSource src;
    src.Years = 0;
    // Gas has a value in each list, but with zero years none is read, so the group elements are
    // expected without any fuel below them.
    src.Fuels = {{"Gas", {5}, {5}, {5}}};
    WriteQuantTestData(xml, 1, src);
    ASSERT_TRUE(QuantXmllintAccepts(xml));
    const QString item = "/kALOQuantTestData/kALOQuantTestDataItem";
    // With QuantTest and Modified both false, the version, duration and modified elements are
    // absent, whereas DemandNotMet stays even when it has no text.
    EXPECT_EQ(QuantElementTree(xml),
              (QStringList{"/kALOQuantTestData=", item + "=", item + "/FileName=Plant 1.kxpx",
                           item + "/YearInCalculation=0", item + "/Demands=", item + "/Demands/ADemands=",
                           item + "/EnergyUnits=", item + "/EnergyUnits/FuelCon=", item + "/EnergyUnits/FuelProd=",
                           item + "/EconomyResults=", item + "/EconomyResults/ARevenues=",
                           item + "/EconomyResults/AOperationExpenditures=", item + "/EconomyResults/ABottomLine=",
                           item + "/DemandNotMet="}));
    EXPECT_EQ(QuantReadAll(dir + "/BottomLine.txt"), "FileName:    Plant 1.kxpx\r\n\r\nBottomline: \r\n");
}

TEST(QuantTestData, FailingSourceKeepsWhatWasBuiltAndWritingFailsLoudly)
{
    const QString dir = test::NewTempFolder("qt");
    const QString xml = dir + "/QuantTestResult.xml";
    // Ensures that the existence check further down can only find a file written by this test's
    // own call.
    QFile::remove(dir + "/BottomLine.txt");
    TFakeQuantSource src;
    src.Fuels = {{"Gas", {1, 2}, {}, {}}};
    src.FailInEconomy = true;
    // The exception must reach the caller, yet the XML built up to that point must already be on
    // disk and well formed.
    EXPECT_THROW(WriteQuantTestData(xml, 1, src), Exception);
    ASSERT_TRUE(QuantXmllintAccepts(xml));
    const QStringList tree = QuantElementTree(xml);
    EXPECT_TRUE(tree.contains("/kALOQuantTestData/kALOQuantTestDataItem/Demands/ADemands/Gas= 1.0 2.0"));
    EXPECT_FALSE(tree.join('\n').contains("EconomyResults"));
    EXPECT_FALSE(QFileInfo::exists(dir + "/BottomLine.txt"));  // only after a sound XML file

    // With the source working again, the missing folder is the only cause left for the throw.
    src.FailInEconomy = false;
    EXPECT_THROW(WriteQuantTestData(dir + "/missing/folder/QuantTestResult.xml", 1, src), EInOutError);
}

}  // namespace
}  // namespace kx
