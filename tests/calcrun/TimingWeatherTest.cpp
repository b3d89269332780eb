// The time series' timing hook as the start-up installs it, over a real project of
// two alternatives: a function series' entry says whether what it refers to is
// modified, looked up in the alternative that holds the series (never by switching the
// current alternative).
#include "calcrun/RunTimingLoggers.h"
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

class TimingWeatherProject : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterSubDataClasses();
        RegisterExtCondClasses();
        SetCurrentKVMain(nullptr);
        KVMainList().Clear();
        ExtCondServices() = {};
        ClearRootDataCBs();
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
        A.Main->RootDataRegister().GetFromId(ridExtCondCalc)->UpdateInternalData(0, 0);
        A.Main->DataReferenceRegistry().AddReference(A.Fn);
        return A;
    }
};

TEST_F(TimingWeatherProject, FunctionSeriesEntryLooksInItsOwnAlternative)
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

}  // namespace
}  // namespace kx
