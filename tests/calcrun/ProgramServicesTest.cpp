// The calculation log's and timing logs' services of the program over a real project
// of alternatives: the time series' timing hook as the start-up installs it (a function
// series' entry says whether what it refers to is modified, looked up in the
// alternative that holds the series, never by switching the current alternative), and
// the summary's services that read the current alternative.
#include "calcrun/CalcSummary.h"
#include "calcrun/RunTimingLoggers.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/RootDataRegister.h"
#include "tests/support/TestSupport.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondData.h"
#include "timeseries/ExtCondServices.h"
#include "timeseries/ExtCondWeather.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

namespace kx {
namespace {

class CalcRunProject : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterSubDataClasses();
        RegisterExtCondClasses();
        SetCurrentKVMain(nullptr);
        KVMainList().Clear();
        ExtCondServices() = {};
        ClearRootDataCBs();
        RegisterProjectIDDataUnit();
        RegisterProjectIDCalcUnit();
        RegisterExtCondCalcUnit();
        FinalizeTimingLogs();
        RegisterTimingLogs();  // no settings service: the switch stays off until set
        SetTimingLogsEnabled(true);
    }
    void TearDown() override
    {
        FinalizeTimingLogs();
        SetTimingLogsEnabled(false);
        SetCurrentKVMain(nullptr);
        KVMainList().Clear();
        ClearRootDataCBs();
        ExtCondServices() = {};
    }
    struct TTimingAlt {
        TKVMain* Main = nullptr;
        TExtCondWeather* Outdoor = nullptr;
        TExtCondWeather* Fn = nullptr;
        TProjectID* PID = nullptr;
    };
    static TKVSubData& TimingNode(TKVSubData& Parent, const char* ClassName, const QString& Name)
    {
        auto& Sd = static_cast<TKVSubData&>(Parent.SubData().AddItem());
        Sd.SetDataClassName(QString::fromLatin1(ClassName));
        if (Sd.BaseData())
            Sd.BaseData()->SetDataName(Name);
        return Sd;
    }
    // An alternative with a plain series and a function series that uses it.
    static TTimingAlt AddTimingAlternative()
    {
        TTimingAlt A;
        A.Main = &KVMainList().Add();
        SetCurrentKVMain(A.Main);
        auto& Ext = static_cast<TKVSubData&>(A.Main->Root().AddItem());
        Ext.SetDataClassName(QStringLiteral("TExtCond"));
        Ext.SetBaseID(ridExtCondCalc);
        TKVSubData& Series = TimingNode(Ext, "TExtCondSubDataTimeSeries", "Time series");
        TKVSubData& Functions = TimingNode(Ext, "TExtCondSubDataTimeSeriesFunctions", "Time series functions");
        A.Outdoor = static_cast<TExtCondWeather*>(TimingNode(Series, "TExtCondWeather", "Outdoor").BaseData());
        A.Outdoor->SetSymbol("OUT");
        A.Fn = static_cast<TExtCondWeather*>(TimingNode(Functions, "TExtCondWeather", "Fn").BaseData());
        A.Fn->SetSymbol("FN");
        A.Fn->SetWeatherDataType(wdtTSFunctions);
        A.Fn->SetFuncFormular("OUT(_T)*2");
        auto& Pid = static_cast<TKVSubData&>(A.Main->Root().AddItem());
        Pid.SetDataClassName(QStringLiteral("TProjectID"));
        Pid.SetBaseID(ridProjectIDCalc);
        A.PID = static_cast<TProjectID*>(Pid.BaseData());
        A.Main->RootDataRegister().GetFromId(ridExtCondCalc)->UpdateInternalData(0, 0);
        A.Main->DataReferenceRegistry().AddReference(A.Fn);
        return A;
    }
};

TEST_F(CalcRunProject, FunctionSeriesEntryLooksInItsOwnAlternative)
{
    TTimingAlt Ref = AddTimingAlternative();
    TTimingAlt Other = AddTimingAlternative();
    ASSERT_EQ(Ref.Main->DataReferenceRegistry().GetReferences(Ref.Fn), QList<TKVBaseData*>{Ref.Outdoor});
    Other.Outdoor->SetModifiedInAlternative(true);  // the other alternative's copy only

    // Each alternative's series updates in turn; the hook finds the current one's by
    // name, and its facts come from the registry of the alternative that holds it.
    SetCurrentKVMain(Ref.Main);
    const auto& Hook = ExtCondServices().TimingLog;
    ASSERT_TRUE(bool(Hook));
    Hook("WeatherTimeseries", "Fn", true);
    Hook("WeatherTimeseries", "Fn", false);
    SetCurrentKVMain(Other.Main);
    Hook("WeatherTimeseries", "Fn", true);
    Hook("WeatherTimeseries", "Fn", false);
    EXPECT_EQ(CurrentKVMain(), Other.Main);

    const QString Root = test::NewTempFolder("timing");
    WriteEntryJSONs(Root, "Plant.kxpx");
    QFile F(Root + "/Timer Logging/Plant/Timings_WeatherTimeseries.JSON");
    ASSERT_TRUE(F.open(QIODevice::ReadOnly));
    const QJsonObject Item = QJsonDocument::fromJson(F.readAll()).array()[0].toObject();
    EXPECT_EQ(Item["DataName"], "Fn");
    EXPECT_EQ(Item["FuncFormular"], "OUT(_T)*2");
    const QJsonArray Entries = Item["UpdateEntries"].toArray();
    ASSERT_EQ(Entries.size(), 2);
    EXPECT_EQ(Entries[0].toObject()["ModifiedInAlternative"], false);
    EXPECT_EQ(Entries[0].toObject()["ContainsModifiedChildren"], false);
    EXPECT_EQ(Entries[1].toObject()["ContainsModifiedChildren"], true);
}

TEST_F(CalcRunProject, SummaryServicesReadTheCurrentAlternative)
{
    TTimingAlt Ref = AddTimingAlternative();
    TTimingAlt Other = AddTimingAlternative();
    Other.Main->SetAltName("Variant");
    // Values half an hour apart do not fit the 60-minute step.
    Other.Outdoor->WeatherData().InsertTimeValue(EncodeDate(2025, 1, 1), 1);
    Other.Outdoor->WeatherData().InsertTimeValue(EncodeDateTime(2025, 1, 1, 0, 30, 0, 0), 2);
    const TCalcSummaryServices S = ProgramCalcSummaryServices();
    SetCurrentKVMain(Other.Main);
    GetProjectIDCalc()->UpdateInternalData(0, 0);
    EXPECT_EQ(S.ProjectID(), Other.PID);
    EXPECT_EQ(S.AltName(), "Variant");
    EXPECT_EQ(S.SiteCount(), 1);
    EXPECT_TRUE(S.ElectricityMarkets().empty());
    EXPECT_EQ(S.TimeStepOffendingItems(), QStringList{"Outdoor"});
    EXPECT_TRUE(Other.Outdoor->HasAsyncValues);

    // The check warns in the current alternative's project identification only.
    EXPECT_EQ(CheckTimeStepResolution(S), ">Outdoor");
    EXPECT_EQ(Other.PID->WarningList().size(), 1);
    EXPECT_TRUE(Ref.PID->WarningList().isEmpty());

    std::vector<TMilpCalcRes> List(1);
    List[0].DT = EncodeDate(2025, 1, 1);
    List[0].DTTo = EncodeDate(2025, 2, 1);
    TCalculationLog Log;
    RunCalculationSummary(List, 0, 0, ">Outdoor", true, Log, S);
    EXPECT_EQ(Other.PID->CalcLogSLGeneral().size(), 6);  // a run by priority has no objective line
    EXPECT_TRUE(Ref.PID->CalcLogSLGeneral().isEmpty());
    EXPECT_EQ(Other.PID->CalcLogSLGeneral()[2], "Solver:;None (Analytic method, dispatch by priority)");
}

}  // namespace
}  // namespace kx
