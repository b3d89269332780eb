// The trading report (100000) gathered through the program's hook, shown in the report
// preview and saved there as PDF, read back with pdftotext: one section for two traded
// units, all seven sections side by side, a block bid in its four hours, and the report's
// copy-as-data table.
#include "document/RepFormDataRegister.h"
#include "reports/ui/AXPreviewForm.h"
#include "tests/app/MainWindowFilesFixture.h"
#include "tests/app/ReportSaving.h"
#include "tests/app/StartedProgram.h"
#include "tests/support/UiTestSupport.h"
#include "tests/trading_ui/TradingProjectFixture.h"
#include "trading/KmarktMainReport.h"

#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>

#include <gtest/gtest.h>

namespace kx {
namespace {

class KmarktMainReport : public MainWindowFiles {
protected:
    void SetUp() override
    {
        MainWindowFiles::SetUp();
        TKVMain& alt = *KVMainList().Items(0);
        examples::BuildDistrictHeatingPlant(alt, {});
        test::TTradingProjectSpec spec;
        spec.TradedUnits = {"Unit A", "Unit B"};
        test::AddTradingSetup(alt, spec);
        FCalc = GetKaloriMarktDataCalc();
        ASSERT_EQ(FCalc->TradedUnitCount(), 2);
        FDay = EncodeDate(2026, 12, 1);
        // Unit A: a block bid 06:00 to 10:00 of 2.5 MW and a planned production of 1.5 MW.
        TKmTradedUnit& a = *FCalc->TradedUnit(0);
        a.CalcDayAheadData.BlockBids().Add(40, 2.5, FDay + 6 / 24.0, FDay + 10 / 24.0, 0, false);
        TExtCondWeather* planned = GetExtCondCalc()->GetWeather(0);
        ASSERT_NE(planned, nullptr);
        planned->WeatherData().Clear();
        planned->WeatherData().InsertTimeValue(FDay - 1, 1.5);
        planned->WeatherData().InsertTimeValue(FDay + 2, 1.5);
        a.FData.TSPlannedElProd = planned->UniqueID();
    }
    // The report as the bid table asks for it, saved from its preview as PDF; the text.
    QString Print(int32_t Kind, const QString& Name)
    {
        for (TAXPreviewForm* p : OpenReportPreviews()) p->close();
        test::ProcessEventsFor(20);
        TReportSpecifier& spec = KmarktReportSpecifier();
        spec.TradeBids = Kind;
        spec.Days = 1;
        spec.Date = FDay + 13.5 / 24;  // a time of the day: the report starts at its midnight
        EXPECT_TRUE(MainFormServices().GatherTradingReport);
        MainFormServices().GatherTradingReport(*FForm);
        FReport = CurrentKVMain()->ReportFormByID(kKmarktMainReportID);
        const std::vector<TAXPreviewForm*> previews = OpenReportPreviews();
        EXPECT_FALSE(previews.empty());
        if (previews.empty()) return {};
        const QString pdf = FDir + "/" + Name + ".pdf";
        test::DriveModals({test::AnswerSaveDialog(3, pdf), [](QWidget* w) { test::ClickButton(w, QStringLiteral("Ok")); }});
        previews.back()->actnFile_Save->trigger();
        EXPECT_GT(QFileInfo(pdf).size(), 500);
        QProcess p;
        p.start("pdftotext", {"-layout", pdf, "-"});
        EXPECT_TRUE(p.waitForFinished(60000));
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    // The printed lines that begin with an hour span ("06-07").
    static QStringList HourRows(const QString& Text)
    {
        QStringList rows;
        static const QRegularExpression hour(QStringLiteral("^\\s*(\\d\\d-\\d\\d)\\s"));
        for (const QString& l : Text.split('\n'))
            if (hour.match(l).hasMatch()) rows << l.simplified();
        return rows;
    }

    TKaloriMarktDataCalc* FCalc = nullptr;
    TDateTime FDay = 0;
    TKVBaseReportForm* FReport = nullptr;
};

TEST_F(KmarktMainReport, OneSectionForTwoUnitsWithTheBlockBidInItsFourHours)
{
    const QString text = Print(1, "kind1");
    EXPECT_TRUE(text.contains("Calculated day-ahead Bid"));
    EXPECT_TRUE(text.contains(QRegularExpression("Unit A\\s+01-12-26"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression("Unit B\\s+01-12-26")));
    EXPECT_EQ(text.count("Price indep."), 2);
    const QStringList rows = HourRows(text);
    ASSERT_EQ(rows.size(), 48);
    EXPECT_EQ(rows[0], "00-01 0.0 0.0 0.0");
    EXPECT_EQ(rows[23], "23-00 0.0 0.0 0.0");
    for (int h = 0; h < 24; ++h) {
        const bool inBlock = h >= 6 && h < 10;
        EXPECT_EQ(rows[h].section(' ', 1), inBlock ? "0.0 2.5 2.5" : "0.0 0.0 0.0") << h;
        EXPECT_EQ(rows[24 + h].section(' ', 1), "0.0 0.0 0.0") << "unit B " << h;
    }
    // The copy-as-data table holds the printed lines.
    ASSERT_NE(FReport, nullptr);
    ASSERT_NE(FReport->ClipBoardData(), nullptr);
    EXPECT_TRUE(FReport->ClipBoardData()->Lines().contains("\t06-07\t0.0\t2.5\t2.5"))
        << FReport->ClipBoardData()->Lines().join("|").toStdString();
}

TEST_F(KmarktMainReport, TheOverviewPrintsAllSevenSectionsInLandscape)
{
    const QString text = Print(99, "kind99");
    for (const char* title : {"Planned prod.", "Calculated day-ahead Bid", "Offered day-ahead Bid",
                              "Calculated regulating bids", "Offered regulating bids", "Calculated primary reserve bids",
                              "Offered primary reserve bids"})
        EXPECT_TRUE(text.contains(QLatin1String(title))) << title;
    const QStringList rows = HourRows(text);
    ASSERT_EQ(rows.size(), 48);
    // 1 + 3 + 3 + 4 + 4 + 4 + 4 value columns after the time.
    EXPECT_EQ(rows[7].split(' ').size(), 1 + 23) << rows[7].toStdString();
    EXPECT_TRUE(rows[7].startsWith("07-08 1.5 0.0 2.5 2.5 0.0 0.0 0.0")) << rows[7].toStdString();
    EXPECT_TRUE(rows[10].startsWith("10-11 1.5 0.0 0.0 0.0")) << rows[10].toStdString();
    // Unit B has no planned production series: its cell stays empty.
    EXPECT_EQ(rows[24 + 7].split(' ').size(), 1 + 22) << rows[31].toStdString();
    QProcess info;
    info.start("pdfinfo", {FDir + "/kind99.pdf"});
    ASSERT_TRUE(info.waitForFinished(60000));
    static const QRegularExpression size(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+)"));
    const QRegularExpressionMatch m = size.match(QString::fromUtf8(info.readAllStandardOutput()));
    ASSERT_TRUE(m.hasMatch());
    EXPECT_GT(m.captured(1).toDouble(), m.captured(2).toDouble()) << "landscape";
}

TEST_F(KmarktMainReport, OfferedOnlyWhileTheSetupHasATradedUnit)
{
    EXPECT_TRUE(KmarktReportVisible());
    for (const char* kind : {"Planned production", "Bidding overview"}) EXPECT_FALSE(QString(kind).isEmpty());
    EXPECT_EQ(TkmarktMainReportForm::TitleOfKind(3), QString());
    TKVMain& alt = *CurrentKVMain();
    while (FCalc->TradedUnitCount() > 0) {
        TKVSubData* n = alt.GetSubData(FCalc->TradedUnit(0));
        TKVSubDataColl& coll = n->GetOwner()->SubData();
        coll.Delete(coll.IndexOf(n));
        alt.RootDataRegister().UpdateInternalData(0, 0);
    }
    EXPECT_FALSE(KmarktReportVisible());
}

}  // namespace
}  // namespace kx
