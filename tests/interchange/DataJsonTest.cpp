// JSON files of data items and time series in the started program: the ordered JSON
// core, the written texts as outside tools read them, round trips through a file, the
// older form, the alternatives, and damaged files that must leave the project as it was.
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ui/KVBaseForm.h"
#include "document/ui/KVMainDataForms.h"
#include "examples/PlantBuilding.h"
#include "foundation/KXJson.h"
#include "interchange/DataJson.h"
#include "interchange/TimeSeriesJson.h"
#include "app/ui/KXRibbon.h"
#include "platform/rtl/DateUtils.h"
#include "timeseries/AXTimezone.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondData.h"
#include "timeseries/ExtCondWeather.h"
#include "timeseries/ui/TimeSeriesUi.h"
#include "tests/app/MainWindowFilesFixture.h"

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTimeZone>

#include <cmath>
#include <limits>

namespace kx {
namespace {

// --- the ordered core -----------------------------------------------------------------------

TEST(OrderedJson, KeepsMemberOrderAndDuplicatesAndReadsBareNonFiniteNumbers)
{
    // "10" comes before "2" and both members named "2" are kept, so four members are expected.
    // Storing them in a map would reorder them or drop one.
    const TKxJsonValue v = TKxJsonValue::Parse(R"({"10": 1, "2": 2, "2": 3, "x": [NaN, -Infinity, 1e3]})");
    ASSERT_EQ(v.Members().size(), 4u);
    EXPECT_EQ(v.Members()[0].first, "10");
    EXPECT_EQ(v.Members()[1].first, "2");
    EXPECT_EQ(v.Member("2").AsDouble("2"), 2);  // the first of equal names
    const auto& x = v.Member("x").Elements();
    // NaN is unequal to itself, so an equality check could not pass here.
    EXPECT_TRUE(std::isnan(x[0].AsDouble("x")));
    EXPECT_EQ(x[1].AsDouble("x"), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(x[2].AsDouble("x"), 1000);
}

// The largest double is the "none" of a value: written so that it reads back as itself,
// and its fifteen-digit text (older files, other programs) read as it, not as infinity.
TEST(OrderedJson, TheLargestDoubleRoundTripsAndItsFifteenDigitsReadAsIt)
{
    // Seventeen digits are needed for this value to read back as itself, yet 0.1 must stay "0.1".
    // The writer therefore picks a text that is just long enough instead of a fixed number of
    // digits.
    constexpr double largest = std::numeric_limits<double>::max();
    EXPECT_EQ(TKxJsonTextWriter::FormatNumber(largest), "1.7976931348623157e+308");
    EXPECT_EQ(TKxJsonTextWriter::FormatNumber(-largest), "-1.7976931348623157e+308");
    EXPECT_EQ(TKxJsonTextWriter::FormatNumber(0.1), "0.1");
    // The fifteen-digit text is rounded up from ...623157 to ...6232, which lies above the largest
    // double, and plain conversion would overflow to infinity. The reader has to pull it back to
    // the largest value for either sign and either letter case of the exponent, while 2e308 still
    // overflows and 1e-400 falls below the smallest double and becomes 0.
    const TKxJsonValue v = TKxJsonValue::Parse(
        R"([1.7976931348623157e+308, 1.79769313486232e+308, -1.79769313486232E308, 2e308, 1e-400])");
    const auto& x = v.Elements();
    EXPECT_EQ(x[0].AsDouble("x"), largest);
    EXPECT_EQ(x[1].AsDouble("x"), largest);
    EXPECT_EQ(x[2].AsDouble("x"), -largest);
    EXPECT_EQ(x[3].AsDouble("x"), std::numeric_limits<double>::infinity()) << "beyond the largest's rounding";
    EXPECT_EQ(x[4].AsDouble("x"), 0);
}

TEST(OrderedJson, ABrokenTextNamesLineAndColumn)
{
    // Five ways to break a text: a missing colon, nothing at all, a keyword cut short, an array
    // left open, and more text after a complete value. Each must raise EKxJsonError, as an
    // exception of another type would pass the catch below and fail the test.
    for (const char* text : {"{\"a\": 1,\n  \"b\" 2}", "", "{\"a\": tru}", "[1, 2", "{} x"}) {
        try {
            TKxJsonValue::Parse(QString::fromUtf8(text));
            ADD_FAILURE() << text;
        } catch (const EKxJsonError& e) {
            EXPECT_TRUE(e.Message().startsWith("Invalid JSON at line ")) << e.Message().toStdString();
        }
    }
    // The loop above has already shown that this text throws, so only the position is checked. In
    // the second line two blanks take columns 1 and 2, "b" with its quotes 3 to 5 and a blank 6,
    // so the 2 found in place of the colon stands at column 7, counted from 1.
    try {
        TKxJsonValue::Parse("{\"a\": 1,\n  \"b\" 2}");
    } catch (const EKxJsonError& e) {
        EXPECT_TRUE(e.Message().contains("line 2, column 7")) << e.Message().toStdString();
    }
}

TEST(OrderedJson, FileBytesWithoutMarkAreUtf8OrElseWindows1252)
{
    // The byte order mark selects UTF-8 and is not part of the decoded text.
    EXPECT_EQ(DecodeJsonFileBytes("\xEF\xBB\xBF\"K\xC3\xB6ln\""), QString::fromUtf8("\"K\xC3\xB6ln\""));
    EXPECT_EQ(DecodeJsonFileBytes("\"K\xC3\xB6ln\""), QString::fromUtf8("\"K\xC3\xB6ln\""));
    // The byte F6 cannot begin a UTF-8 sequence, so the whole text is read as Windows-1252. There
    // 80 is the euro sign, whereas Latin-1 would give a control character, so this byte tells the
    // two encodings apart.
    EXPECT_EQ(DecodeJsonFileBytes("\"K\xF6ln \x80\""), QString::fromUtf8("\"K\xC3\xB6ln \xE2\x82\xAC\""));
}

TEST(OrderedJson, TheWriterWritesBareNonFiniteNumbersOnlyWhenAsked)
{
    // The default writer indents by two blanks and puts NaN in quotes as a string. The second one
    // indents by four and writes it bare, which strict JSON readers refuse.
    TKxJsonTextWriter solver, data(4, TKxJsonTextWriter::nfBare);
    for (TKxJsonTextWriter* w : {&solver, &data}) {
        w->StartObject();
        w->Key("a");
        w->Number(std::numeric_limits<double>::quiet_NaN());
        w->Key("b");
        w->StartObject();
        // Indentation is switched off after the inner object is opened and on again only after it
        // is closed. That keeps its member and both of its braces on one line, while the outer
        // closing brace gets a line of its own.
        w->SetIndented(false);
        w->Key("c");
        w->Number(0.1);
        w->EndObject();
        w->SetIndented(true);
        w->EndObject();
    }
    EXPECT_EQ(solver.Text(), "{\n  \"a\": \"NaN\",\n  \"b\": {\"c\":0.1}\n}");
    EXPECT_EQ(data.Text(), "{\n    \"a\": NaN,\n    \"b\": {\"c\":0.1}\n}");
}

// --- in the program -------------------------------------------------------------------------

// What an outside reader makes of a file: python's json (which takes NaN) and jq.
QString Python(const QString& File, const QString& Expr)
{
    // Expr is pasted into the Python program and may use d, the loaded document, and sys. The file
    // goes in as a separate argument without a shell, so its path needs no quoting. The utf-8-sig
    // codec skips a byte order mark if there is one. A file that json cannot parse ends the
    // process with a non-zero code, and its error text is shown with the failure.
    QProcess p;
    p.start("python3", {"-c", "import json,sys; d=json.load(open(sys.argv[1], encoding='utf-8-sig')); print(" + Expr + ")", File});
    p.waitForFinished(30000);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}
QString Jq(const QString& File, const QString& Filter)
{
    // With -r a string result is printed without its quotes, so it can be compared directly. A
    // filter with several results prints one per line, which is why some expected texts contain
    // line breaks.
    QProcess p;
    p.start("jq", {"-r", Filter, File});
    p.waitForFinished(30000);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Runs each test in the started program, with the reader's messages caught in a list instead of
// going to the usual sink. The helpers count items, make them and move them through files in the
// test's own folder.
class DataJson : public MainWindowFiles {
protected:
    void SetUp() override
    {
        MainWindowFiles::SetUp();
        // The sink is replaced after the base has started the program and put back before the base
        // shuts it down. The new sink refers to this fixture, so it must not stay in place once
        // the test is over.
        FSavedSink = JsonMessageSink();
        JsonMessageSink() = [this](const QString& m) { FMessages << m; };
    }
    void TearDown() override
    {
        JsonMessageSink() = FSavedSink;
        MainWindowFiles::TearDown();
    }
    TKVMain& Alt(int i = 0) { return *KVMainList().Items(i); }
    // Goes through the external conditions of the current alternative, so the result of this and
    // of Count changes with SetCurrentKVMain. Function chooses between the list of functions and
    // the list of plain series.
    TKVSubData& Series(bool Function) const
    {
        return Function ? *GetExtCondCalc()->GetTimeSeriesFunctionSubData() : *GetExtCondCalc()->GetTimeSeriesSubData();
    }
    int32_t Count(bool Function) const { return Series(Function).SubData().Count(); }
    TExtCondWeather& NewSeries(bool Function, const QString& Name)
    {
        // Alt() is the first alternative while Series follows the current one. The two have to
        // agree, so a test with several alternatives makes the first one current before it calls
        // this.
        auto& w = examples::NewItem<TExtCondWeather>(Alt(), Series(Function), Function ? 15 : 10, "TExtCondWeather", Name);
        return w;
    }
    TExtCondWeather& Last(bool Function)
    {
        TKVSubData& n = Series(Function);
        return static_cast<TExtCondWeather&>(*n.SubData().Items(n.SubData().Count() - 1).BaseData());
    }
    // Saves Item as its "Save as JSON" hook writes it; returns the file.
    QString Save(TKVBaseData& Item, const QString& Name)
    {
        QString text;
        // The hook fills text and returns the file extension without a dot. An empty extension
        // means that the item has no JSON form.
        const QString ext = BaseFormHooks().SaveDataAsJsonText(&Item, text);
        EXPECT_FALSE(ext.isEmpty());
        const QString file = FDir + "/" + Name + "." + ext;
        WriteJsonFile(file, text);
        return file;
    }
    // Writes exactly the bytes given, without a mark in front, and replaces a file of the same
    // name. The file is closed when f goes out of scope, so its content is complete before a
    // reader opens it.
    QString Write(const QString& Name, const QByteArray& Bytes)
    {
        const QString file = FDir + "/" + Name;
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Bytes);
        return file;
    }
    // What the reader reported, in order. A test that expects a quiet read checks that this is
    // empty.
    QStringList FMessages;
    std::function<void(const QString&)> FSavedSink;
};

TEST_F(DataJson, StartUpFillsTheHooks)
{
    // Save depends on the first hook and the test of the older form on the second.
    EXPECT_TRUE(BaseFormHooks().SaveDataAsJsonText);
    EXPECT_TRUE(ExtCondFormHooks().CreateJsonForData);
}

TEST_F(DataJson, AnItemInTheGenericFormHasItsKeysInOrderAndReadsBack)
{
    TKVBaseData item;
    item.SetDataName("Boiler 1");
    // The number holds blue, green and red from the high byte to the low one, while the file's
    // text puts red first. 0x0000FF is therefore written as "FF0000".
    item.SetColor(0x0000FF);  // pure red
    const QString file = Save(item, "boiler");
    EXPECT_TRUE(file.endsWith(".KXJSON"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.readAll().startsWith("\xEF\xBB\xBF{"));
    }
    // A Python dict keeps the order in which its keys were read, so this list shows the order in
    // the file itself.
    EXPECT_EQ(Python(file, "list(d.keys())"), "['SaveVersion', 'Name', 'Hex color', 'Comment']");
    EXPECT_EQ(Jq(file, R"(.["Hex color"] + "|" + .Name + "|" + .Comment)"), "FF0000|Boiler 1|");
    EXPECT_EQ(Jq(file, ".SaveVersion"), RunningJsonVersion());
    // A generic item belongs to the caller, who has to delete it. A series or function is added to
    // the project instead, which is why later tests hold those by plain pointer.
    std::unique_ptr<TPersistent> back(LoadDataFromJsonFile(file));
    auto* bd = dynamic_cast<TKVBaseData*>(back.get());
    ASSERT_TRUE(bd);
    EXPECT_EQ(bd->GetDataName(), "Boiler 1");
    EXPECT_EQ(bd->Color(), 0x0000FF);
    EXPECT_TRUE(FMessages.isEmpty()) << FMessages.join("; ").toStdString();
    // The extension's letter case counts.
    QFile::copy(file, FDir + "/x.kxjson");
    // An extension the reader does not know gives a null pointer and not an exception.
    EXPECT_EQ(LoadDataFromJsonFile(FDir + "/x.kxjson"), nullptr);
}

TEST_F(DataJson, ReadingWarnsOfANewerVersionAndMissingKeysAndTakesEitherDecimalMark)
{
    // The version is far ahead and "Comment" is left out. Both are only warnings: the item is
    // still made, and the two messages come in this order, the version first.
    const QString file = Write("w.KXJSON", R"({"SaveVersion": "99.0.1", "Name": "N", "Hex color": "00ff80"})");
    std::unique_ptr<TPersistent> back(LoadDataFromJsonFile(file));
    auto* bd = dynamic_cast<TKVBaseData*>(back.get());
    ASSERT_TRUE(bd);
    EXPECT_EQ(bd->Color(), 0x80FF00);  // red 0, green 255, blue 128
    ASSERT_EQ(FMessages.size(), 2);
    EXPECT_TRUE(FMessages[0].startsWith("Serial object was saved in newer Kalorimax version 99.0.1"));
    EXPECT_TRUE(FMessages[1].contains("Property named \"Comment\" not found"));
    double d = 0;
    // The converter reports failure by its return value, so a text that is no number does not
    // throw here.
    EXPECT_TRUE(JsonTextToDouble("2,5", d));
    EXPECT_EQ(d, 2.5);
    EXPECT_FALSE(JsonTextToDouble("x", d));
}

TEST_F(DataJson, ASeriesWithNaNRoundTripsAndGoesToEveryAlternative)
{
    FForm->Ribbon()->Action(QStringLiteral("btCreateAlternative"))->trigger();
    ASSERT_EQ(KVMainList().Count(), 2);
    // The first alternative is made current again because NewSeries puts its item there.
    SetCurrentKVMain(&Alt(0));
    TExtCondWeather& w = NewSeries(false, "Outdoor temperature");
    w.SetSymbol("OT");
    w.SetWeatherUnit("°C");
    w.SetDescription("a \"quoted\" comment");
    w.SetIsInDaylightSaving(true);
    w.SetScalingGradient(2.5);
    w.SetLatitude(52.5);
    TTimeValue s;
    // Times count in days, so 1.0 / 24 is one hour and the three stamps are 00:00, 01:00 and
    // 02:00.
    const double t0 = EncodeDate(2024, 1, 1);
    s.InsertTimeValue(t0, -1.5);
    s.InsertTimeValue(t0 + 1.0 / 24, -2);
    s.InsertTimeValue(t0 + 2.0 / 24, std::numeric_limits<double>::quiet_NaN());
    w.SetWeatherData(s);
    const QString file = Save(w, "series");
    ASSERT_TRUE(file.endsWith(".kxwj"));
    EXPECT_EQ(Python(file, "list(d.keys())"),
              "['SaveVersion', 'Name', 'Hex color', 'Comment', 'Type', 'Symbol', 'Unit', 'Location', 'Daylight savings', "
              "'Different time zone', 'Move by week', 'Modifying', 'Time series']");
    EXPECT_EQ(Python(file, "d['Time series'][1]"), "{'Timestamp': '2024-01-01T01:00:00.000Z', 'Value': -2}");
    // Python prints nan only for a bare NaN in the file. A quoted one would come back as a string
    // and print as NaN.
    EXPECT_EQ(Python(file, "d['Time series'][2]['Value']"), "nan");
    // The daylight flag is written as the number 1 and not as true, and Type 0 stands for a plain
    // series.
    EXPECT_EQ(Jq(file, ".Type, .Modifying.Scale, .[\"Daylight savings\"]"), "0\n2.5\n1");

    // Count looks at the current alternative, so each one has to be made current before its items
    // are counted.
    const int32_t before0 = Count(false);
    SetCurrentKVMain(&Alt(1));
    const int32_t before1 = Count(false);
    SetCurrentKVMain(&Alt(0));
    auto* made = dynamic_cast<TExtCondWeather*>(LoadDataFromJsonFile(file));
    ASSERT_TRUE(made);
    EXPECT_EQ(Count(false), before0 + 1);
    // The file adds a new item beside the one it was saved from and does not overwrite it, so the
    // identifiers must differ.
    EXPECT_NE(made->UniqueID(), w.UniqueID());
    // "Outdoor temperature" has 19 characters. Only these are compared, because the first item
    // still has this name and the new one may carry an addition to tell them apart.
    EXPECT_EQ(made->GetDataName().left(19), "Outdoor temperature");
    EXPECT_EQ(made->WeatherUnit(), "°C");
    EXPECT_EQ(made->Description(), "a \"quoted\" comment");
    EXPECT_TRUE(made->IsInDaylightSaving());
    EXPECT_EQ(made->ScalingGradient(), 2.5);
    EXPECT_EQ(made->Latitude(), 52.5);
    ASSERT_EQ(made->WeatherData().Count(), 3);
    // The tolerance is in days: 1e-9 of a day is less than a tenth of a millisecond.
    EXPECT_NEAR(made->WeatherData().Times()[1], t0 + 1.0 / 24, 1e-9);
    EXPECT_EQ(made->WeatherData().ValuesArray()[0], -1.5);
    EXPECT_TRUE(std::isnan(made->WeatherData().ValuesArray()[2]));
    EXPECT_GT(made->CalcWeatherData().Count(), 0);  // rebuilt
    // The other alternative holds the same item, rebuilt there.
    SetCurrentKVMain(&Alt(1));
    EXPECT_EQ(Count(false), before1 + 1);
    // The copy in the other alternative is found by the same identifier, yet it is an object of
    // its own, as the comparison of the two pointers shows.
    TKVSubData* there = Alt(1).GetSubDataById(made->UniqueID());
    ASSERT_TRUE(there);
    auto* copy = dynamic_cast<TExtCondWeather*>(there->BaseData());
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, made);
    EXPECT_EQ(copy->WeatherData().Count(), 3);
    EXPECT_GT(copy->CalcWeatherData().Count(), 0);
    SetCurrentKVMain(&Alt(0));
}

// A series saved without a location keeps its "none" through the file, exactly.
TEST_F(DataJson, ASeriesWithoutALocationReadsBackWithoutOne)
{
    TExtCondWeather& w = NewSeries(false, "Nowhere");
    // This holds before anything is saved: a new series has no location until one is set.
    ASSERT_FALSE(w.LocationDefined());
    TTimeValue s;
    s.InsertTimeValue(EncodeDate(2024, 1, 1), 1);
    w.SetWeatherData(s);
    const QString file = Save(w, "nowhere");
    // An unset coordinate is stored as the largest double. Python turns the written digits back
    // into a number and compares it exactly, so a text rounded to fifteen digits would read as
    // infinity and fail here.
    EXPECT_EQ(Python(file, "d['Location']['Latitude'] == sys.float_info.max"), "True");
    auto* made = dynamic_cast<TExtCondWeather*>(LoadDataFromJsonFile(file));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->Latitude(), kCoordinateNotSet);
    EXPECT_EQ(made->Longitude(), kCoordinateNotSet);
    EXPECT_FALSE(made->LocationDefined());
}

TEST_F(DataJson, FunctionsOfEachConversionTypeRoundTrip)
{
    // A conversion type together with whether the second parameter is used. With tsfcConvTable the
    // flag decides between a matrix (true) and a simple table (false).
    struct Case {
        TTSFConversionType Type;
        bool Second;
    };
    for (const Case c : {Case{tsfcNone, false}, Case{tsfcConvTable, false}, Case{tsfcConvTable, true}, Case{tsfcCycle, false}}) {
        // Identifies the failing case by one number, the type times ten plus 1 when the second
        // parameter is used.
        SCOPED_TRACE(int(c.Type) * 10 + int(c.Second));
        TExtCondWeather& f = NewSeries(true, "Fn");
        f.SetFuncFormular("1+1");
        f.SetTSFConversionType(c.Type);
        f.SetFuncFormular2ParamChecked(c.Second);
        f.SetFuncFormular2Param(c.Second ? "2" : "");
        // A new item comes with rows of its own. They are removed so that the file holds exactly
        // the two rows added below.
        f.Conversiontable().Clear();
        for (double in : {1.0, 2.0}) {
            auto& it = f.Conversiontable().Add();
            it.SetConvInput(in);
            it.SetConvOutput(in * 10);
        }
        // Table, matrix and periods are filled in every pass, whatever the type. The counts
        // further down can then show that the writer leaves out the parts that do not belong to
        // the type.
        TDoubleMat m(3, 3);
        for (uint32_t r = 0; r < 3; ++r)
            for (uint32_t k = 0; k < 3; ++k) m.SetItem(r, k, r * 10 + k);
        // Each cell holds its row times ten plus its column, so a swap of rows and columns would
        // show: cell (2, 1) is 21 and not 12.
        f.SetBiInterPolMat(m);
        f.SetPeriodNames({"Day"});
        f.SetPeriodValuesSL({"5"});
        auto& p = f.Periods().Add();
        p.SetName("Day");
        p.SetTimeStart(EncodeTime(8, 0, 0, 0));
        p.SetTimeEnd(EncodeTime(16, 0, 0, 0));
        p.SetDayStart(1);
        p.SetDayEnd(5);
        p.SetHolyDaysStatus(hdsHDIncl);
        p.SetPeriodStart(EncodeDate(2024, 1, 1));
        p.SetPeriodEnd(EncodeDate(2024, 3, 31));
        const QString file = Save(f, "fn");
        // The first seven keys are the common ones from SaveVersion to Unit and are skipped.
        // keys_unsorted keeps the file's order, which the plain keys filter would sort.
        EXPECT_EQ(Jq(file, "keys_unsorted | .[7:] | join(\",\")"),
                  "Location,Type of modification,Function,Use second parameter,Second parameter,Conversion tables,Cycle periods");
        EXPECT_EQ(Jq(file, ".Type"), "1");
        const QString counts = Jq(file, R"([.["Conversion tables"]["Conversion matrix"], .["Conversion tables"]["Conversion table"], .["Cycle periods"].Functions, .["Cycle periods"].Cycles] | map(length) | map(tostring) | join(","))");
        // The numbers are matrix rows, table rows, cycle functions and cycles. A table with a
        // second parameter gives "3,0,0,0" for the three matrix rows, one without it "0,2,0,0".
        const char* want = c.Type == tsfcNone ? "0,0,0,0" : c.Type == tsfcCycle ? "0,0,1,1" : c.Second ? "3,0,0,0" : "0,2,0,0";
        EXPECT_EQ(counts, want);
        if (c.Type == tsfcCycle) {
            // A time of day is a fraction of a day without a date, so it is written on day zero of
            // the date type, 30 December 1899.
            EXPECT_EQ(Jq(file, R"(.["Cycle periods"].Cycles[0]["From time"])"), "1899-12-30T08:00:00.000Z");
        }

        const int32_t before = Count(true);
        auto* made = dynamic_cast<TExtCondWeather*>(LoadDataFromJsonFile(file));
        ASSERT_TRUE(made);
        EXPECT_EQ(Count(true), before + 1);
        EXPECT_EQ(made->FuncFormular(), "1+1");
        EXPECT_EQ(made->TSFConversionType(), c.Type);
        EXPECT_EQ(made->FuncFormular2ParamChecked(), c.Second);
        if (c.Type == tsfcConvTable && c.Second) {
            ASSERT_EQ(made->BiInterPolMat().Rows(), 3u);
            EXPECT_EQ(made->BiInterPolMat().GetItem(2, 1), 21);
        }
        if (c.Type == tsfcConvTable && !c.Second) {
            // The new item's own default rows stay; the file's are added after them.
            ASSERT_GE(made->Conversiontable().Count(), 2);
            const int32_t n = made->Conversiontable().Count();
            EXPECT_EQ(made->Conversiontable()[n - 1].ConvOutput(), 20);
        }
        if (c.Type == tsfcCycle) {
            ASSERT_GE(made->Periods().Count(), 1);
            // The last period is looked at because the file's entries come after any that the new
            // item already has.
            const TPrioType& q = made->Periods()[made->Periods().Count() - 1];
            EXPECT_EQ(q.HolyDaysStatus(), hdsHDIncl);
            EXPECT_NEAR(q.TimeStart(), EncodeTime(8, 0, 0, 0), 1e-9);
            EXPECT_EQ(q.PeriodEnd(), EncodeDate(2024, 3, 31));
        }
    }
}

TEST_F(DataJson, TheOlderFormIsWrittenInItsOrderAndAnOlderFunctionLeavesOneItem)
{
    TExtCondWeather& w = NewSeries(false, "Old");
    w.SetWeatherDataType(wdtTimeseries);
    w.SetUseWeekConservation(false);
    QString text;
    // The older form comes from a hook of its own, which reports success as a bool and does not
    // choose an extension. The caller gives the file its name.
    ASSERT_TRUE(ExtCondFormHooks().CreateJsonForData(&w, text));
    const QString tsFile = Write("old.json", text.toUtf8());
    EXPECT_EQ(Python(tsFile, "list(d.keys())"),
              "['Type', 'Name', 'Symbol', 'Unit', 'Hex color', 'Time series', 'Daylight savings', 'Location', "
              "'Different time zone', 'Move by week', 'Modifying', 'Comment']");
    EXPECT_EQ(Jq(tsFile, R"(.["Move by week"])"), "false");

    TExtCondWeather& f = NewSeries(true, "OldFn");
    f.SetWeatherDataType(wdtTSFunctions);
    f.SetFuncFormular("3");
    f.SetTSFConversionType(tsfcConvTable);
    f.SetFuncFormular2ParamChecked(false);
    f.Conversiontable().Clear();
    // Count is read after the row has been added, so the three outputs are 10 + 1 = 11, 20 + 2 =
    // 22 and 10 + 3 = 13. The input 1 occurs twice on purpose, with different outputs.
    for (double in : {1.0, 2.0, 1.0}) {
        auto& it = f.Conversiontable().Add();
        it.SetConvInput(in);
        it.SetConvOutput(in * 10 + f.Conversiontable().Count());
    }
    ASSERT_TRUE(ExtCondFormHooks().CreateJsonForData(&f, text));
    // The older form has no flag for the second parameter: the key is left out when it is not
    // used, and a file that has the key is read with the flag set, as the comma file below shows.
    EXPECT_FALSE(text.contains("Second parameter"));
    const QString fnFile = Write("oldfn.kxwj", text.toUtf8());
    // Two equal member names: python keeps the last, our reader the first.
    EXPECT_EQ(Python(fnFile, "d['Conversion table']"), "{'1': 13, '2': 22}");
    // Both lists are counted, since reading an older function must add one function and leave no
    // extra plain series behind.
    const int32_t before = Count(true), plain = Count(false);
    auto* made = dynamic_cast<TExtCondWeather*>(LoadDataFromJsonFile(fnFile));
    ASSERT_TRUE(made);
    EXPECT_EQ(Count(true), before + 1);
    EXPECT_EQ(Count(false), plain);
    EXPECT_EQ(made->FuncFormular(), "3");
    const int32_t n = made->Conversiontable().Count();
    ASSERT_GE(n, 3);
    EXPECT_EQ(made->Conversiontable()[n - 1].ConvOutput(), 11);  // the first "1"
    EXPECT_TRUE(FMessages.isEmpty()) << FMessages.join("; ").toStdString();

    // Member names written with a decimal comma read as well.
    const QString comma = Write("comma.kxwj", R"({"Type": 1, "Name": "C", "Symbol": "C", "Unit": "", "Hex color": "000000",
        "Type of modification": 1, "Function": "1", "Second parameter": "2",
        "Conversion table": {"0,5": {"1,5": 7}}, "Location": {"Latitude": 1, "Longitude": 2}, "Comment": ""})");
    auto* c = dynamic_cast<TExtCondWeather*>(LoadDataFromJsonFile(comma));
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->FuncFormular2ParamChecked());
    EXPECT_EQ(c->FuncFormular2Param(), "2");
    // Row 0 and column 0 of the matrix hold the inputs and the other cells the outputs. The outer
    // name "0,5" goes to (1, 0), the inner name "1,5" to (0, 1), and their value 7 to (1, 1).
    EXPECT_EQ(c->BiInterPolMat().GetItem(1, 0), 0.5);
    EXPECT_EQ(c->BiInterPolMat().GetItem(0, 1), 1.5);
    EXPECT_EQ(c->BiInterPolMat().GetItem(1, 1), 7);
}

TEST_F(DataJson, AFunctionTypedAsASeriesIsWrittenAsAFunction)
{
    TExtCondWeather& f = NewSeries(true, "Mixed");
    f.SetFuncFormular("1");
    // The item was made in the function list and is then marked as a series. The file must still
    // say Type 1, so the mark alone does not decide what is written.
    f.SetWeatherDataType(wdtTimeseries);
    const QString file = Save(f, "mixed");
    EXPECT_EQ(Jq(file, ".Type"), "1");
}

TEST_F(DataJson, DamagedFilesGiveOneClearErrorAndMakeNothing)
{
    // The object is left open after a comma. Each case that uses this start adds its remaining
    // members and the closing brace, so the fault under test is the only one in it.
    const QByteArray head = R"({"SaveVersion": "5.1.0", "Name": "S", "Comment": "", "Type": 0, "Symbol": "S", "Unit": "",)";
    struct Case {
        const char* Name;
        QByteArray Text;
        const char* Says;
    } cases[] = {
        {"notjson", "{\"Type\": 0, ", "Invalid JSON at line 1"},
        {"array", "[1, 2]", "not a JSON object"},
        {"notype", R"({"SaveVersion": "5.1.0", "Name": "S"})", "\"Type\" is missing"},
        {"badtype", R"({"Type": 7})", "neither a time series"},
        {"wrongmember", head + R"( "Hex color": "FF0000", "Location": 3})", "\"Location\" must be an object"},
        {"badcolor", head + R"( "Hex color": "red"})", "'red' is not a valid colour"},
        {"baddate", head + R"( "Hex color": "FF0000", "Time series": [{"Timestamp": "yesterday", "Value": 1}]})",
         "\"yesterday\" is not a valid date"},
        {"textvalue", head + R"( "Hex color": "FF0000", "Time series": [{"Timestamp": "2024-01-01T00:00:00.000Z", "Value": "abc"}]})",
         "\"Value\": 'abc' is not a number"},
        {"boolvalue", head + R"( "Hex color": "FF0000", "Time series": [{"Timestamp": "2024-01-01T00:00:00.000Z", "Value": true}]})",
         "Value"},
    };
    // Taken once before all the cases and compared after each, so an item left behind by any of
    // them fails under that case's name.
    const int32_t series = Count(false), functions = Count(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString file = Write(QString::fromLatin1(c.Name) + ".kxwj", c.Text);
        try {
            delete LoadDataFromJsonFile(file);
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().contains(QLatin1String(c.Says))) << e.Message().toStdString();
            // The message names the file as well as the reason.
            EXPECT_TRUE(e.Message().contains(file));
        }
        EXPECT_EQ(Count(false), series);
        EXPECT_EQ(Count(true), functions);
    }
    // A system colour has no hexadecimal form: nothing is written.
    TKVBaseData item;
    item.SetColor(int32_t(0x80000005));
    QString text = "unchanged";
    // The error is raised before the output is touched, so the caller's text keeps its old
    // content.
    EXPECT_THROW(SaveDataAsJsonText(item, text), Exception);
    EXPECT_EQ(text, "unchanged");
    // The external conditions as a whole have no JSON form.
    TExtCond ec;
    // An empty extension says "no JSON form" without an exception, unlike the colour above, which
    // is an error.
    EXPECT_TRUE(SaveDataAsJsonText(ec, text).isEmpty());
}

// --- the clock of a series file's times ----------------------------------------------------

// The project's zone as the ribbon's zone box sets it.
void SetProjectZone(const QString& WindowsId)
{
    TExtCond* ec = GetExtCondCalc()->GetData();
    // A failed ASSERT leaves this function only. The test that called it carries on.
    ASSERT_TRUE(ec);
    TTZIPersistent z;
    z.SetTimeZoneInfo(AXTimezones().TimezoneInfoFromID(WindowsId));
    // The zone's name and its rule are stored separately, and both are set here so that they
    // describe the same zone.
    ec->SetTimeZone(WindowsId);
    ec->SetTimeZoneInfo(z);
}

// Builds a whole series file around the given times. Keys is inserted as it is and has to end with
// a comma, because "Time series" follows it. The default states standard time and no zone of its
// own.
QByteArray SeriesText(const QStringList& Times, const char* Keys = R"("Daylight savings": 0, "Different time zone": "",)")
{
    QByteArray t = R"({"SaveVersion": ")" + RunningJsonVersion().toUtf8() +
                   R"(", "Name": "Y", "Hex color": "FF0000", "Comment": "", "Type": 0, "Symbol": "Y", "Unit": "", )" + Keys +
                   R"( "Time series": [)";
    // The value is the index with .25 after it: 0.25, 1.25 and so on. Quarters are exact in
    // binary, so the values can be compared for equality after reading.
    for (qsizetype i = 0; i < Times.size(); ++i)
        t += (i ? ", " : "") + QStringLiteral(R"({"Timestamp": "%1", "Value": %2.25})").arg(Times[i]).arg(i).toUtf8();
    return t + "]}";
}

// Whole milliseconds can be compared exactly, where the day fractions of two equal times may
// differ in their last bits.
std::vector<int64_t> Stamps(const TExtCondWeather& W)
{
    std::vector<int64_t> ms;
    for (double t : W.WeatherData().Times()) ms.push_back(DateTimeToMilliseconds(t));
    return ms;
}

// One local year of 2025 in a Copenhagen, a New York and a Tokyo project, every hour a value
// of its own, written with the wall clock's offsets, in UTC ("Z"), and on the local clock of
// a file that states no clock: each value lands on its UTC hour in the zone's standard time
// (Qt's zone database the oracle). Saved again, the file writes those stamps as older
// versions did and reads back to the millisecond.
TEST_F(DataJson, ALocalYearOfSeriesTimesLandsOnTheGridInEveryZone)
{
    // The project takes the Windows name and Qt the other one, both for the same zone. The three
    // cover a zone east of UTC with summer time, one west of it, and one without summer time.
    const struct {
        const char* WindowsId;
        const char* Iana;
    } zones[] = {{"Romance Standard Time", "Europe/Copenhagen"}, {"Eastern Standard Time", "America/New_York"},
                 {"Tokyo Standard Time", "Asia/Tokyo"}};
    for (const auto& z : zones) {
        SetProjectZone(QString::fromLatin1(z.WindowsId));
        const QTimeZone qz(z.Iana);
        // Seconds to add to UTC for the zone's standard time: 3600 for Copenhagen, -18000 for New
        // York, 32400 for Tokyo.
        const int standard = qz.standardTimeOffset(QDateTime(QDate(2025, 1, 1), QTime(0, 0), QTimeZone::utc()));
        // The instant at which the zone's standard clock shows midnight on 1 January 2025. For
        // Copenhagen that is 23:00 UTC on 31 December 2024, for New York 05:00 UTC on 1 January.
        const QDateTime firstUtc = QDateTime(QDate(2025, 1, 1), QTime(0, 0), QTimeZone::utc()).addSecs(-standard);
        std::vector<int64_t> grid;
        for (int h = 0; h < 8760; ++h) {
            // Adding the offset makes the UTC fields of g show the standard clock. The expected
            // stamps therefore run evenly through all 8760 hours, with no gap in spring and no
            // repeat in autumn.
            const QDateTime g = firstUtc.addSecs(3600 * h + standard);
            grid.push_back(DateTimeToMilliseconds(EncodeDateTime(g.date().year(), g.date().month(), g.date().day(), g.time().hour(), 0, 0, 0)));
        }
        for (const char* form : {"offset", "Z", "local"}) {
            SCOPED_TRACE(testing::Message() << z.Iana << " " << form);
            QStringList times;
            for (int h = 0; h < 8760; ++h) {
                const QDateTime u = firstUtc.addSecs(3600 * h);
                const QString f = QString::fromLatin1(form);
                // "Z" writes the UTC instant, "offset" the wall clock with its distance from UTC,
                // and "local" the wall clock alone. In the last form a zone with summer time skips
                // an hour in spring and shows one twice in autumn, so the order of the entries has
                // to tell the two apart.
                times << (f == "Z"        ? u.toString(Qt::ISODate)
                          : f == "offset" ? u.toTimeZone(qz).toString(Qt::ISODate)
                                          : u.toTimeZone(qz).toString("yyyy-MM-ddTHH:mm"));
            }
            // Zone names contain a slash, which would be taken for a folder in the path. The local
            // form also leaves out "Daylight savings", so that the file states no clock.
            const QString file = Write(QStringLiteral("y-%1-%2.kxwj").arg(z.Iana).arg(form).replace('/', '_'),
                                       QLatin1String(form) == "local" ? SeriesText(times, R"("Different time zone": "",)")
                                                                      : SeriesText(times));
            auto* made = dynamic_cast<TExtCondWeather*>(LoadDataFromJsonFile(file));
            ASSERT_TRUE(made);
            ASSERT_EQ(Stamps(*made), grid);
            // Each hour has a value of its own, so a value moved to a neighbouring hour is found
            // even when the stamps are right.
            for (int h = 0; h < 8760; ++h) ASSERT_EQ(made->WeatherData().ValuesArray()[size_t(h)], h + 0.25) << h;
            // All three forms have produced the same stamps by now, so saving and reading again is
            // done for one of them.
            if (QLatin1String(form) != "offset") continue;
            const QString again = Save(*made, QStringLiteral("again-%1").arg(z.Iana).replace('/', '_'));
            // The written stamp is the series' own standard clock, although it ends in Z: in
            // Copenhagen this first hour is really 23:00 UTC of the day before. The reader must
            // take this form with milliseconds as written and must not shift it, or every save and
            // load would move the series.
            EXPECT_EQ(Python(again, "d['Time series'][0]['Timestamp']"), "2025-01-01T00:00:00.000Z");
            auto* back = dynamic_cast<TExtCondWeather*>(LoadDataFromJsonFile(again));
            ASSERT_TRUE(back);
            EXPECT_EQ(Stamps(*back), grid);
        }
    }
}

// A series of its own zone takes an instant on its own clock, the program's written form
// and a time without an offset as written; a time met again is refused with both places
// and nothing is made, while the autumn's repeated hour on a local clock is no such time.
TEST_F(DataJson, ASeriesOwnClockAndTimesMetAgain)
{
    SetProjectZone("Romance Standard Time");
    const QString tokyo = R"("Daylight savings": 0, "Different time zone": "Tokyo Standard Time",)";
    // The project is on Copenhagen's clock but the series on Tokyo's, nine hours ahead of UTC. The
    // form with milliseconds stays 05:00, the time without an offset stays 06:00, and the instant
    // 03:00Z becomes 12:00.
    auto* own = dynamic_cast<TExtCondWeather*>(LoadDataFromJsonFile(Write(
        "own.kxwj", SeriesText({"2025-07-01T05:00:00.000Z", "2025-07-01T06:00", "2025-07-01T03:00:00Z"}, tokyo.toLatin1()))));
    ASSERT_TRUE(own);
    EXPECT_EQ(Stamps(*own), (std::vector<int64_t>{DateTimeToMilliseconds(EncodeDateTime(2025, 7, 1, 5, 0, 0, 0)),
                                                  DateTimeToMilliseconds(EncodeDateTime(2025, 7, 1, 6, 0, 0, 0)),
                                                  DateTimeToMilliseconds(EncodeDateTime(2025, 7, 1, 12, 0, 0, 0))}));
    // The zone's rule comes with its name, so the collation reads Tokyo's clock.
    EXPECT_EQ(own->TimeZoneInfo().TimeZoneInfo(), AXTimezones().TimezoneInfoFromID("Tokyo Standard Time"));
    // Other date-times: an offset at its instant, none as written (not on this machine's clock).
    EXPECT_EQ(DateTimeToMilliseconds(JsonToDateTime("2024-01-01T08:00:00")), DateTimeToMilliseconds(EncodeDateTime(2024, 1, 1, 8, 0, 0, 0)));
    // The offset is taken off and the result is in UTC: 08:00 at +02:00 is 06:00.
    EXPECT_EQ(DateTimeToMilliseconds(JsonToDateTime("2024-01-01T08:00:00+02:00")), DateTimeToMilliseconds(EncodeDateTime(2024, 1, 1, 6, 0, 0, 0)));

    const char* noClock = R"("Different time zone": "",)";
    const char* summer = R"("Daylight savings": 1, "Different time zone": "",)";
    // Keys may be null, which selects the default keys of SeriesText. Error is the part of the
    // message to look for, and elements are counted from 1 in it.
    const struct {
        const char* What;
        QStringList Times;
        const char* Keys;
        const char* Error;  // empty: read
    } cases[] = {
        {"the autumn's 02:00 twice on the local clock",
         {"2025-10-26T01:00", "2025-10-26T02:00", "2025-10-26T02:00", "2025-10-26T03:00"}, noClock, ""},
        // The summer clock shows the autumn's 02:00 once: both hours kept on standard time,
        // the series no longer marked (the second once wrote over the first).
        {"the autumn's two hours into a series in summer time",
         {"2025-10-26T01:00:00+02:00", "2025-10-26T02:00:00+02:00", "2025-10-26T02:00:00+01:00", "2025-10-26T03:00:00+01:00"},
         summer, ""},
        {"the autumn's 02:00 three times",
         {"2025-10-26T01:00", "2025-10-26T02:00", "2025-10-26T02:00", "2025-10-26T02:00"}, noClock,
         "\"Time series\" element 4: \"2025-10-26T02:00\" is the time of element 3 (\"2025-10-26T02:00\") again"},
        {"one instant with two offsets", {"2025-07-01T12:00:00+02:00", "2025-07-01T10:00:00Z"}, nullptr,
         "\"Time series\" element 2: \"2025-07-01T10:00:00Z\" is the time of element 1 (\"2025-07-01T12:00:00+02:00\") again"},
        {"a written stamp twice", {"2025-03-01T00:00:00.000Z", "2025-03-01T01:00:00.000Z", "2025-03-01T00:00:00.000Z"},
         nullptr, "\"Time series\" element 3: \"2025-03-01T00:00:00.000Z\" is the time of element 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const int32_t before = Count(false);
        const QString file = Write("again.kxwj", c.Keys ? SeriesText(c.Times, c.Keys) : SeriesText(c.Times));
        if (!*c.Error) {
            auto* made = dynamic_cast<TExtCondWeather*>(LoadDataFromJsonFile(file));
            ASSERT_TRUE(made);
            std::vector<int64_t> hours;
            // Both readable cases must give the standard hours 00:00 to 03:00. 01:00 in summer
            // time is 00:00, the first 02:00 is 01:00, the second, already on standard time, stays
            // 02:00, and 03:00 stays too.
            for (int h : {0, 1, 2, 3}) hours.push_back(DateTimeToMilliseconds(IncHour(EncodeDate(2025, 10, 26), h)));
            EXPECT_EQ(Stamps(*made), hours);
            // In the second case the file said 1 for daylight savings, so the reader has to clear
            // the mark when it moves the times to standard time.
            EXPECT_FALSE(made->IsInDaylightSaving());
            continue;
        }
        try {
            delete LoadDataFromJsonFile(file);
            ADD_FAILURE() << "read";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().contains(QLatin1String(c.Error))) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(file));
        }
        EXPECT_EQ(Count(false), before);
    }
}

// --- the item forms' JSON commands ------------------------------------------------------------

// The function window offers "Save as JSON" (the series window and generic kinds do not)
// and writes a file an outside reader takes; both windows load such a file as a new item.
TEST_F(DataJson, TheFunctionWindowSavesJsonAndBothWindowsLoadIt)
{
    const QString saved = FDir + "/from-form.kxwj";
    auto savedSave = BaseFormHooks().SaveFileName;
    auto savedOpen = BaseFormHooks().OpenFileName;
    QString offeredFilter, offeredName;
    // Stands in for the file dialog. File comes in with the proposed name and goes out with the
    // chosen path, and returning true means that the user accepted.
    BaseFormHooks().SaveFileName = [&](const QString& Filter, const QString&, const QString&, QString& File) {
        offeredFilter = Filter;
        offeredName = File;
        File = saved;
        return true;
    };
    BaseFormHooks().OpenFileName = [&](const QString&, const QString&, const QString&, QString& File) {
        File = saved;
        return true;
    };
    for (const bool function : {false, true}) {
        SCOPED_TRACE(function ? "function" : "series");
        // Removes the file of the pass before, so that the check for its existence below speaks
        // for this pass.
        QFile::remove(saved);
        TExtCondWeather& w = NewSeries(function, function ? "Heat price" : "Outdoor temperature");
        if (function) w.SetFuncFormular("10+2");
        TKVSubData* node = Alt().GetSubData(&w);
        ASSERT_TRUE(node);
        // The form the data tree opens for a series or a function.
        node->FormClassName = function ? "TTSfunctionsfrm" : "TExtCondWeatherForm";
        TKVBaseForm* form = GetOrCreateDataForm(Alt(), node->FormClassName);
        ASSERT_TRUE(form);
        // The menu is set up after the node, since which commands are visible depends on the item
        // shown.
        form->SetNode(node);
        EXPECT_EQ(form->JsonFileExt(), "kxwj");
        form->SetUpMenuLocal();
        QAction* save = form->MenuItem(QStringLiteral("meSaveAsJson"));
        ASSERT_TRUE(save);
        // The series window keeps its item private and offers no "Save as JSON".
        EXPECT_EQ(save->isVisible(), function);
        if (function) {
            save->trigger();
            EXPECT_TRUE(offeredFilter.contains("*.kxwj")) << offeredFilter.toStdString();
            EXPECT_EQ(offeredName, w.GetDataName());
        } else {
            // This window has no command to save with, so the file is made by calling the writer
            // directly. The load below then runs the same way for both windows.
            WriteJsonFile(saved, [&] {
                QString text;
                SaveDataAsJsonText(w, text);
                return text;
            }());
        }
        ASSERT_TRUE(QFile::exists(saved));
        EXPECT_EQ(Python(saved, "d['Name']"), w.GetDataName());
        EXPECT_EQ(Python(saved, "d['Type']"), function ? "1" : "0");

        const int32_t before = Count(function);
        // Returns the node of the new item, or null if the file could not be read.
        TKVSubData* added = form->LoadJsonData();
        ASSERT_TRUE(added);
        EXPECT_EQ(Count(function), before + 1);
        EXPECT_NE(added->BaseData(), &w);
        EXPECT_TRUE(added->GetName().startsWith(w.GetDataName()));
        // A damaged file: one message, nothing added.
        Write("from-form.kxwj", "{ not json");
        int shown = 0;
        // Has to be in place before the load, because the message box blocks the call until OK is
        // clicked. The counter shows that exactly one box appeared.
        test::DriveModal([&](QWidget* Modal) {
            ++shown;
            test::ClickButton(Modal, "OK");
        });
        EXPECT_EQ(form->LoadJsonData(), nullptr);
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(Count(function), before + 1);
    }
    // A kind whose only JSON form is the generic one gets no "Save as JSON".
    TKVBaseForm* site = GetOrCreateDataForm(Alt(), Site()->FormClassName);
    ASSERT_TRUE(site);
    site->SetNode(Site());
    site->SetUpMenuLocal();
    // The command exists in the menu of this window too, but it is hidden.
    EXPECT_FALSE(site->MenuItem(QStringLiteral("meSaveAsJson"))->isVisible());
    // The replaced hooks refer to local variables of this test, so the earlier ones are put back
    // before those go out of scope.
    BaseFormHooks().SaveFileName = savedSave;
    BaseFormHooks().OpenFileName = savedOpen;
}

}  // namespace
}  // namespace kx
