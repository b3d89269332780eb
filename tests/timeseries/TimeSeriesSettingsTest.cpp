/*
 * Exercises the stored add-line, time-step and import choices, and the date arithmetic behind
 * them. The fixture puts a fresh store file behind the registry service; the free functions and
 * the pop-up write to it, and later reads show what was kept. Pop-up choices reach the editor
 * object at once and the store through an explicit save. The wizard tests generate lines directly
 * and need no store.
 */
#include "timeseries/TimeSeriesSettings.h"

#include "foundation/KXVerRegDM.h"
#include "platform/registry/RegistryStore.h"
#include "platform/rtl/SysUtils.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kx;

namespace {

// Each test has its own settings file behind the process-wide service.
class TimeSeriesSettings : public ::testing::Test {
protected:
    TimeSeriesSettings() : store(test::NewTempFolder("tss") + "/s.kxreg") { reg.SetStore(&store); }
    static bool Stored(const QString& ident)
    {
        // Absence is detected through the fallback text, so a setting that really held "<missing>"
        // would count as not stored.
        return ReadRegString(kTimeSeriesSettingsSection, ident, "<missing>", false) != "<missing>";
    }
    // The store is declared before the service that holds its address, so it is built first and
    // destroyed last. Swapping the two would leave the service pointing at a dead store during
    // teardown.
    TRegistryStore store;
    TKXVerReg reg;
};

TEST_F(TimeSeriesSettings, FirstRunCreatesTheDefaults)
{
    // This has to come before the editor and pop-up are built, because building them leaves the
    // defaults in the store.
    EXPECT_FALSE(Stored("AddSetting"));
    TSerializedEditTimeSeriesSettings editor;
    TEditTimeSeriesSettings popup(&editor);
    EXPECT_EQ(popup.AddIndex(), 0);
    EXPECT_EQ(popup.TimeStepIndex(), 1);
    // The fallback -9 matches neither expected default, so 0 and 1 can only come from the store.
    EXPECT_EQ(ReadRegInteger(kTimeSeriesSettingsSection, "AddSetting", -9, false), 0);
    EXPECT_EQ(ReadRegInteger(kTimeSeriesSettingsSection, "TimeStepSetting", -9, false), 1);
    // The editor's first inserted line is one calendar month on.
    EXPECT_EQ(IncTimeStep(EncodeDate(2024, 1, 31), ReadTimeStepMode()), EncodeDate(2024, 2, 29));
}

TEST_F(TimeSeriesSettings, PopupChoiceTakesEffectAndIsStored)
{
    WriteAddSetting(1);
    TSerializedEditTimeSeriesSettings editor;
    {
        TEditTimeSeriesSettings popup(&editor);
        EXPECT_EQ(popup.AddIndex(), 1);
        EXPECT_EQ(editor.LineAddSetting, lamBelow);  // shown, not copied
        popup.SetAddIndex(lamInsert);
        EXPECT_EQ(editor.LineAddSetting, lamInsert);
        popup.SetTimeStepIndex(tsQuarterHourly);
        EXPECT_EQ(editor.TimeStepSetting, tsQuarterHourly);
        popup.SaveEditSettingsToReg();
    }
    EXPECT_EQ(ReadAddSetting(), 2);
    EXPECT_EQ(ReadTimeStepMode(), tsQuarterHourly);
    // A new editor adds at the bottom again until its own pop-up changes it.
    TSerializedEditTimeSeriesSettings next;
    EXPECT_EQ(next.LineAddSetting, lamBelow);
}

TEST_F(TimeSeriesSettings, StoredTimeStepValues)
{
    // A mode of -1 marks a value that must throw. The results follow the low byte: 261 is 256 + 5
    // and reads like 5, while 1000 is 3 * 256 + 232, and 232 is no mode.
    const std::pair<int32_t, int> cases[] = {{0, tsYearly}, {5, tsQuarterHourly}, {256, tsYearly},
                                             {261, tsQuarterHourly}, {6, -1}, {-1, -1}, {1000, -1}};
    for (const auto& [stored, mode] : cases) {
        if (mode >= 0) {
            EXPECT_EQ(TimeStepModeFromSetting(stored), mode) << stored;
        } else {
            try {
                TimeStepModeFromSetting(stored);
                ADD_FAILURE() << stored;
            } catch (const Exception& e) {
                EXPECT_EQ(e.Message(), QString("Unexpected TimeStepSetting value: %1").arg(stored));
            }
        }
    }
}

TEST_F(TimeSeriesSettings, TimeSteps)
{
    const TDateTime t = EncodeDateTime(2024, 1, 31, 13, 45, 0, 0);
    // Month steps clamp the day to the target month, so two months back from 31 January is 30
    // November. Shorter steps may cross midnight: 41 quarters are 10 h 15 min, which takes 13:45
    // to 0:00 the next day.
    const std::tuple<TTimeStepMode, int, TDateTime> cases[] = {
        {tsYearly, 1, EncodeDateTime(2025, 1, 31, 13, 45, 0, 0)},
        {tsYearly, -1, EncodeDateTime(2023, 1, 31, 13, 45, 0, 0)},
        {tsMonthly, 1, EncodeDateTime(2024, 2, 29, 13, 45, 0, 0)},
        {tsMonthly, -2, EncodeDateTime(2023, 11, 30, 13, 45, 0, 0)},
        {tsDaily, 1, EncodeDateTime(2024, 2, 1, 13, 45, 0, 0)},
        {tsHourly, -14, EncodeDateTime(2024, 1, 30, 23, 45, 0, 0)},
        {tsHalfHourly, 1, EncodeDateTime(2024, 1, 31, 14, 15, 0, 0)},
        {tsQuarterHourly, 41, EncodeDateTime(2024, 2, 1, 0, 0, 0, 0)},
    };
    for (const auto& [mode, steps, expected] : cases) EXPECT_EQ(IncTimeStep(t, mode, steps), expected) << int(mode);
}

TEST_F(TimeSeriesSettings, ImportDataSetupText)
{
    const TTSImportDataSetup us = DefaultImportDataSetup(TFormatSettings::EnUS());
    // Seven fields are joined by ";-;": date order, field, date, time and decimal separators, then
    // two flags with -1 for true and 0 for false. The field separator here is itself ";", hence
    // the three semicolons in a row.
    EXPECT_EQ(ImportDataSetupToString(us), "MDY;-;;;-;/;-;:;-;.;-;0;-;-1");
    EXPECT_EQ(ImportDataSetupFromString(ImportDataSetupToString(us)), us);
    const TTSImportDataSetup dk = DefaultImportDataSetup(TFormatSettings::DaDK());
    EXPECT_EQ(ImportDataSetupToString(dk), "DMY;-;;;-;-;-;:;-;,;-;0;-;-1");

    TTSImportDataSetup s;
    s.DateOrderIndex = 5;
    s.FieldSeparator = "TAB";
    s.DateSeparator = ".";
    s.TimeSeparator = ".";
    s.DecimalSeparator = ",";
    s.SeparateDateTime = true;
    s.BlankToZero = false;
    EXPECT_EQ(ImportDataSetupToString(s), "YMD;-;TAB;-;.;-;.;-;,;-;-1;-;0");
    EXPECT_EQ(ImportDataSetupFromString(ImportDataSetupToString(s)), s);

    // Texts that are no item select the first one; missing flags stay as they start.
    const TTSImportDataSetup odd = ImportDataSetupFromString("XYZ;-;|;-;#;-;");
    EXPECT_EQ(odd, TTSImportDataSetup());
    EXPECT_EQ(ImportDataSetupFromString(""), TTSImportDataSetup());
    // A flag of 1 counts as true just like -1, and "junk" in the last field leaves BlankToZero
    // true.
    EXPECT_TRUE(ImportDataSetupFromString("DMY;-;;;-;-;-;:;-;.;-;1;-;junk").SeparateDateTime);
    EXPECT_TRUE(ImportDataSetupFromString("DMY;-;;;-;-;-;:;-;.;-;1;-;junk").BlankToZero);
}

TEST_F(TimeSeriesSettings, ImportDataSetupIsStored)
{
    EXPECT_EQ(ReadImportDataSetup(TFormatSettings::DaDK()), DefaultImportDataSetup(TFormatSettings::DaDK()));
    EXPECT_TRUE(Stored("TSImportDataSetupSettings"));
    TTSImportDataSetup s;
    s.DateOrderIndex = 2;
    s.SeparateDateTime = true;
    WriteImportDataSetup(s);
    // The Danish defaults are passed in again, yet the stored setup wins; they matter only while
    // nothing is stored.
    EXPECT_EQ(ReadImportDataSetup(TFormatSettings::DaDK()), s);
}

// ---- the add-line wizard ------------------------------------------------------------------

std::vector<TDateTime> Times(const TTimeValueAr& a)
{
    std::vector<TDateTime> t;
    for (const TTimeValueRec& r : a) t.push_back(r.Time);
    return t;
}

TEST(AddLineWizard, Resolutions)
{
    const TDateTime jan1 = EncodeDate(2023, 1, 1);
    const TTimeValueAr monthly = GenerateTimeSeriesLines(jan1, EncodeDate(2024, 1, 1), addline::Monthly, 1, "0");
    ASSERT_EQ(monthly.size(), 12u);  // the end gets no line
    EXPECT_EQ(monthly.front().Time, jan1);
    EXPECT_EQ(monthly.back().Time, EncodeDate(2023, 12, 1));
    for (const TTimeValueRec& r : monthly) EXPECT_EQ(r.Value, 0);

    // A quarter of a day is six hours, so lines fall at 0, 2 and 4 o'clock; 6 o'clock is the end
    // itself and is left out.
    EXPECT_EQ(Times(GenerateTimeSeriesLines(jan1, jan1 + 0.25, addline::Hourly, 2, "0")),
              (std::vector<TDateTime>{jan1, EncodeDateTime(2023, 1, 1, 2, 0, 0, 0), EncodeDateTime(2023, 1, 1, 4, 0, 0, 0)}));
    EXPECT_EQ(GenerateTimeSeriesLines(jan1, jan1 + 1, addline::Minutes, 15, "0").size(), 96u);
    EXPECT_EQ(GenerateTimeSeriesLines(jan1, jan1 + 7, addline::Daily, 1, "0").size(), 7u);
    EXPECT_EQ(Times(GenerateTimeSeriesLines(jan1, EncodeDate(2030, 1, 1), addline::Yearly, 3, "0")),
              (std::vector<TDateTime>{jan1, EncodeDate(2026, 1, 1), EncodeDate(2029, 1, 1)}));

    // Each calendar step starts from the previous line's date.
    EXPECT_EQ(Times(GenerateTimeSeriesLines(EncodeDate(2024, 1, 31), EncodeDate(2024, 4, 30), addline::Monthly, 1, "0")),
              (std::vector<TDateTime>{EncodeDate(2024, 1, 31), EncodeDate(2024, 2, 29), EncodeDate(2024, 3, 29),
                                      EncodeDate(2024, 4, 29)}));
}

TEST(AddLineWizard, FormulaAndGuards)
{
    const TDateTime jan1 = EncodeDate(2023, 1, 1);
    const TTimeValueAr steps = GenerateTimeSeriesLines(jan1, jan1 + 4, addline::Daily, 1, "step(1)");
    ASSERT_EQ(steps.size(), 4u);
    for (size_t i = 0; i < steps.size(); ++i) EXPECT_EQ(steps[i].Value, double(i + 1));  // the test run is not counted
    // step(2) yields 2 on the first line and 4 on the second, so the last value is 4 * 10 + 1 =
    // 41.
    EXPECT_EQ(GenerateTimeSeriesLines(jan1, jan1 + 2, addline::Daily, 1, "step(2)*10+1").back().Value, 41);

    // Unusable arguments give an empty result, not an exception: a step of 0 would never reach the
    // end, and NaN fails every ordered comparison. A broken formula does throw, so callers must
    // expect both outcomes.
    EXPECT_TRUE(GenerateTimeSeriesLines(jan1, jan1 + 4, addline::Daily, 0, "0").empty());
    EXPECT_TRUE(GenerateTimeSeriesLines(jan1, jan1 + 4, 7, 1, "0").empty());
    EXPECT_TRUE(GenerateTimeSeriesLines(jan1 + 4, jan1, addline::Daily, 1, "0").empty());
    EXPECT_TRUE(GenerateTimeSeriesLines(std::nan(""), jan1, addline::Daily, 1, "0").empty());
    EXPECT_THROW(GenerateTimeSeriesLines(jan1, jan1 + 4, addline::Daily, 1, "1+"), std::exception);
}

}  // namespace
