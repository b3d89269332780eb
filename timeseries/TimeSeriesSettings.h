// The time-series editor's per-user settings (where a new line goes, its time
// step, the import dialog's data set-up) and the line generation of the
// add-line wizard, apart from their windows.
#pragma once

#include "formula/KVCTimeValue.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/FormatSettings.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdint>

namespace kx {

// Settings section of the editor and the import dialog.
inline const QString kTimeSeriesSettingsSection = QStringLiteral("UI\\TimeSeriesSettings");

enum TLineAddMode : uint8_t { lamBelow, lamAbove, lamInsert };
enum TTimeStepMode : uint8_t { tsYearly, tsMonthly, tsDaily, tsHourly, tsHalfHourly, tsQuarterHourly };

// Item texts of the settings pop-up, in ordinal order.
const QStringList& LineAddModeTexts();
const QStringList& TimeStepModeTexts();

// "AddSetting" (default 0) and "TimeStepSetting" (default 1), created with the
// default when missing.
int32_t ReadAddSetting();
int32_t ReadTimeStepSetting();
void WriteAddSetting(int32_t Value);
void WriteTimeStepSetting(int32_t Value);

// The stored time step as the editor uses it when it dates a new line; a value
// that is none of the modes (taken modulo 256) raises
// "Unexpected TimeStepSetting value: %d" with the stored value.
TTimeStepMode TimeStepModeFromSetting(int32_t StoredValue);
TTimeStepMode ReadTimeStepMode();

// One step of the mode forwards (Steps > 0) or backwards (Steps < 0): calendar
// steps keep the time of day and clamp the day; the others count whole minutes.
TDateTime IncTimeStep(TDateTime Value, TTimeStepMode Mode, int32_t Steps = 1);

// The editor's own copy of the pop-up's choices. It starts with lamBelow
// whatever is stored; the editor reads only LineAddSetting.
class TSerializedEditTimeSeriesSettings {
public:
    TLineAddMode LineAddSetting = lamBelow;
    TTimeStepMode TimeStepSetting = tsMonthly;
};

// The settings pop-up without its window: two selections (item indexes).
class TEditTimeSeriesSettings {
public:
    explicit TEditTimeSeriesSettings(TSerializedEditTimeSeriesSettings* Settings);
    // Selects the stored values (creating them when missing); the settings
    // object is not changed.
    void InitializeSettings();
    // A change of either selection copies both into the settings object.
    void SetAddIndex(int32_t Index);
    void SetTimeStepIndex(int32_t Index);
    // When the pop-up loses activation.
    void SaveEditSettingsToReg() const;

    int32_t AddIndex() const { return FAddIndex; }
    int32_t TimeStepIndex() const { return FTimeStepIndex; }

private:
    void SettingValueChanged();
    TSerializedEditTimeSeriesSettings* SerializedSettings;
    bool isUpdatingValues = false;
    int32_t FAddIndex = -1;
    int32_t FTimeStepIndex = -1;
};

// ---- the import dialog's data set-up ("TSImportDataSetupSettings") ---------------------

const QStringList& ImportDateOrderItems();      // "DMY", "MDY", "DYM", "MYD", "YDM", "YMD"
const QStringList& ImportFieldSeparatorItems(); // ";", ",", ".", "-", "TAB", "SPACE"
const QStringList& ImportDateSeparatorItems();  // "-", "/", "."
const QStringList& ImportTimeSeparatorItems();  // ":", ".", "-"
const QStringList& ImportDecimalSeparatorItems(); // ".", ","

// The data set-up as the dialog's boxes hold it. The three separator boxes
// accept typed text; an empty text means no character. A default-constructed
// set-up is the dialog's initial choice (the first item of every box).
struct TTSImportDataSetup {
    int32_t DateOrderIndex = 0;  // position in ImportDateOrderItems
    QString FieldSeparator = QStringLiteral(";");
    QString DateSeparator = QStringLiteral("-");
    QString TimeSeparator = QStringLiteral(":");
    QString DecimalSeparator = QStringLiteral(".");
    bool SeparateDateTime = false;
    bool BlankToZero = true;
    bool operator==(const TTSImportDataSetup&) const = default;
};

// The stored default: the date order of the locale's short date format, ";",
// the locale's separators, no separate date and time, blanks as zero.
TTSImportDataSetup DefaultImportDataSetup(const TFormatSettings& Locale);
// Seven fields joined by ";-;", flags as -1/0.
QString ImportDataSetupToString(const TTSImportDataSetup& Setup);
// Each of the first five fields selects the item with exactly that text (the
// first item when there is none); the flags are set only when present.
TTSImportDataSetup ImportDataSetupFromString(const QString& Text);
TTSImportDataSetup ReadImportDataSetup(const TFormatSettings& Locale = FormatSettings());
void WriteImportDataSetup(const TTSImportDataSetup& Setup);

// ---- the add-line wizard -----------------------------------------------------------

// The wizard's own steps, scoped apart from the export resolution of the same name.
namespace addline {
enum TResolution : uint8_t { Minutes, Hourly, Daily, Monthly, Yearly };
}
const QStringList& ResolutionTexts();

// The wizard's lines: the formula at Start, then Count units of Resolution
// later, ... before End (End itself excluded). The formula may call "step(x)",
// which adds x to a running total and returns it. The formula is compiled and
// evaluated once first, so an error raises before any line is made. A count
// below 1 or an unknown resolution gives no lines.
TTimeValueAr GenerateTimeSeriesLines(TDateTime Start, TDateTime End, int32_t Resolution, int32_t Count,
                                     const QString& Formula);

}  // namespace kx
