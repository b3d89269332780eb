/*
 * Keeps the time-series editor's and import dialog's choices as per-user registry values in one
 * section, and computes the dates and lines that depend on them. The line-add and time-step
 * choices are stored as list positions, so the text lists and the enums must stay in the same
 * order. The pop-up class checks those positions and copies valid ones into a settings object that
 * it points to but does not own. The import set-up travels as one joined string, with its choices
 * matched by text when read. The wizard part stores nothing: it evaluates a formula from a start
 * time up to an end time.
 */
#include "timeseries/TimeSeriesSettings.h"

#include "formula/FormulaCalc.h"
#include "formula/KXArtExpression.h"
#include "foundation/KXVerRegDM.h"
#include "platform/rtl/NumFormat.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

namespace {
const QString kAddSetting = QStringLiteral("AddSetting");
const QString kTimeStepSetting = QStringLiteral("TimeStepSetting");
const QString kImportSetup = QStringLiteral("TSImportDataSetupSettings");
// Three characters long so that a field holding ";" or "-" survives the split: ";" followed by "-"
// is stored as ";;-;-" and splits back into those two.
const QString kFieldJoin = QStringLiteral(";-;");

// Falls back to 0 rather than -1 because callers index the list with the result directly. The
// match is exact, including case.
int32_t selectIndex(const QStringList& items, const QString& text)
{
    const int i = items.indexOf(text);
    return i < 0 ? 0 : i;
}

// The check boxes' stored form: -1 true, 0 false; other numbers count as true,
// as the run-time library's text-to-Boolean does.
bool readFlag(const QString& text, bool current)
{
    int32_t n = 0;
    if (TryStrToInt(text.trimmed(), n)) return n != 0;
    if (text.trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
    if (text.trimmed().compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
    return current;  // an unreadable flag keeps the box as it is
}
}  // namespace

const QStringList& LineAddModeTexts()
{
    static const QStringList l{"Add at bottom", "Add at top", "Insert at selected"};
    return l;
}

// Positions are cast to TTimeStepMode, so a new item needs its enumerator at the same place, and
// the upper bound in TimeStepModeFromSetting must follow.
const QStringList& TimeStepModeTexts()
{
    static const QStringList l{"Yearly", "Monthly", "Daily", "Hourly", "30 Minutes", "15 Minutes"};
    return l;
}

int32_t ReadAddSetting() { return ReadRegInteger(kTimeSeriesSettingsSection, kAddSetting, 0, true); }
int32_t ReadTimeStepSetting() { return ReadRegInteger(kTimeSeriesSettingsSection, kTimeStepSetting, 1, true); }
void WriteAddSetting(int32_t Value) { WriteRegInteger(kTimeSeriesSettingsSection, kAddSetting, Value); }
void WriteTimeStepSetting(int32_t Value) { WriteRegInteger(kTimeSeriesSettingsSection, kTimeStepSetting, Value); }

TTimeStepMode TimeStepModeFromSetting(int32_t StoredValue)
{
    // Only the low byte counts: 258 becomes 2 (tsDaily), while -1 becomes 255 and raises. The
    // message shows the full stored number.
    const uint32_t ordinal = uint32_t(StoredValue) & 0xFFu;
    if (ordinal > tsQuarterHourly)
        throw Exception(QStringLiteral("Unexpected TimeStepSetting value: %1").arg(StoredValue));
    return TTimeStepMode(ordinal);
}

TTimeStepMode ReadTimeStepMode() { return TimeStepModeFromSetting(ReadTimeStepSetting()); }

// Month steps clamp the day, so single steps do not always add up: in a non-leap year, 31 January
// plus one month twice gives 28 March, but Steps = 2 gives 31 March.
TDateTime IncTimeStep(TDateTime Value, TTimeStepMode Mode, int32_t Steps)
{
    switch (Mode) {
    case tsYearly: return IncMonth(Value, 12 * Steps);
    case tsMonthly: return IncMonth(Value, Steps);
    // Widened before multiplying: 1,500,000 daily steps are 2,160,000,000 minutes, more than 32
    // bits can hold.
    case tsDaily: return IncMinute(Value, int64_t(1440) * Steps);
    case tsHourly: return IncMinute(Value, int64_t(60) * Steps);
    case tsHalfHourly: return IncMinute(Value, int64_t(30) * Steps);
    case tsQuarterHourly: return IncMinute(Value, int64_t(15) * Steps);
    }
    return Value;
}

// ---- the settings pop-up ---------------------------------------------------------------

TEditTimeSeriesSettings::TEditTimeSeriesSettings(TSerializedEditTimeSeriesSettings* Settings)
    : SerializedSettings(Settings)
{
    // While this flag is up, the SettingValueChanged call that ends InitializeSettings returns at
    // once, so construction leaves the settings object's own values in place.
    isUpdatingValues = true;
    InitializeSettings();
    isUpdatingValues = false;
}

void TEditTimeSeriesSettings::InitializeSettings()
{
    const int32_t add = ReadAddSetting();
    const int32_t step = ReadTimeStepSetting();
    // A stored value outside the list selects nothing, as a fixed list does.
    FAddIndex = add >= 0 && add < LineAddModeTexts().size() ? add : -1;
    FTimeStepIndex = step >= 0 && step < TimeStepModeTexts().size() ? step : -1;
    SettingValueChanged();
}

void TEditTimeSeriesSettings::SetAddIndex(int32_t Index)
{
    // An index outside the list becomes -1; the copy then skips it, and the settings object keeps
    // its previous choice.
    FAddIndex = Index >= 0 && Index < LineAddModeTexts().size() ? Index : -1;
    SettingValueChanged();
}

void TEditTimeSeriesSettings::SetTimeStepIndex(int32_t Index)
{
    FTimeStepIndex = Index >= 0 && Index < TimeStepModeTexts().size() ? Index : -1;
    SettingValueChanged();
}

void TEditTimeSeriesSettings::SettingValueChanged()
{
    if (isUpdatingValues || !SerializedSettings) return;
    if (FAddIndex >= 0) SerializedSettings->LineAddSetting = TLineAddMode(FAddIndex);
    if (FTimeStepIndex >= 0) SerializedSettings->TimeStepSetting = TTimeStepMode(FTimeStepIndex);
}

void TEditTimeSeriesSettings::SaveEditSettingsToReg() const
{
    // A selection of -1 is written as it stands, and InitializeSettings reads it back as no
    // selection.
    WriteAddSetting(FAddIndex);
    WriteTimeStepSetting(FTimeStepIndex);
}

// ---- the import dialog's data set-up ---------------------------------------------------

const QStringList& ImportDateOrderItems()
{
    static const QStringList l{"DMY", "MDY", "DYM", "MYD", "YDM", "YMD"};
    return l;
}
const QStringList& ImportFieldSeparatorItems()
{
    static const QStringList l{";", ",", ".", "-", "TAB", "SPACE"};
    return l;
}
const QStringList& ImportDateSeparatorItems()
{
    static const QStringList l{"-", "/", "."};
    return l;
}
const QStringList& ImportTimeSeparatorItems()
{
    static const QStringList l{":", ".", "-"};
    return l;
}
const QStringList& ImportDecimalSeparatorItems()
{
    static const QStringList l{".", ","};
    return l;
}

TTSImportDataSetup DefaultImportDataSetup(const TFormatSettings& Locale)
{
    QString order;
    // Takes each of D, M and Y at its first appearance: "dd/MM/yyyy" gives "DMY" and "M/d/yyyy"
    // gives "MDY". A format lacking one of them matches no item and ends at index 0.
    for (const QChar c : Locale.ShortDateFormat) {
        const QChar u = c.toUpper();
        if ((u == QLatin1Char('D') || u == QLatin1Char('M') || u == QLatin1Char('Y')) && !order.contains(u))
            order += u;
    }
    TTSImportDataSetup s;
    s.DateOrderIndex = selectIndex(ImportDateOrderItems(), order);
    s.FieldSeparator = QStringLiteral(";");
    // A null QChar must be tested for, since a QString built from it would hold one NUL character
    // instead of being empty.
    s.DateSeparator = Locale.DateSeparator.isNull() ? QString() : QString(Locale.DateSeparator);
    s.TimeSeparator = Locale.TimeSeparator.isNull() ? QString() : QString(Locale.TimeSeparator);
    s.DecimalSeparator = Locale.DecimalSeparator.isNull() ? QString() : QString(Locale.DecimalSeparator);
    s.SeparateDateTime = false;
    s.BlankToZero = true;
    return s;
}

QString ImportDataSetupToString(const TTSImportDataSetup& Setup)
{
    const QStringList& orders = ImportDateOrderItems();
    const QString order = Setup.DateOrderIndex >= 0 && Setup.DateOrderIndex < orders.size()
                              ? orders[Setup.DateOrderIndex]
                              : QString();
    // ImportDataSetupFromString reads these fields by position, so their order is the storage
    // format; a new field belongs at the end.
    return QStringList{order,
                       Setup.FieldSeparator,
                       Setup.DateSeparator,
                       Setup.TimeSeparator,
                       Setup.DecimalSeparator,
                       Setup.SeparateDateTime ? QStringLiteral("-1") : QStringLiteral("0"),
                       Setup.BlankToZero ? QStringLiteral("-1") : QStringLiteral("0")}
        .join(kFieldJoin);
}

TTSImportDataSetup ImportDataSetupFromString(const QString& Text)
{
    const QStringList f = Text.split(kFieldJoin);
    // A short or empty text yields empty fields, which select the first items instead of reading
    // past the list.
    const auto field = [&](int i) { return i < f.size() ? f[i] : QString(); };
    TTSImportDataSetup s;
    s.DateOrderIndex = selectIndex(ImportDateOrderItems(), field(0));
    // A typed separator outside the list does not survive storing: "|" comes back as ";".
    s.FieldSeparator = ImportFieldSeparatorItems()[selectIndex(ImportFieldSeparatorItems(), field(1))];
    s.DateSeparator = ImportDateSeparatorItems()[selectIndex(ImportDateSeparatorItems(), field(2))];
    s.TimeSeparator = ImportTimeSeparatorItems()[selectIndex(ImportTimeSeparatorItems(), field(3))];
    s.DecimalSeparator = ImportDecimalSeparatorItems()[selectIndex(ImportDecimalSeparatorItems(), field(4))];
    if (f.size() > 5) s.SeparateDateTime = readFlag(f[5], s.SeparateDateTime);
    if (f.size() > 6) s.BlankToZero = readFlag(f[6], s.BlankToZero);
    return s;
}

TTSImportDataSetup ReadImportDataSetup(const TFormatSettings& Locale)
{
    // The default takes the same string route as a stored text, so a locale separator missing from
    // the lists also turns into the first item.
    const QString def = ImportDataSetupToString(DefaultImportDataSetup(Locale));
    return ImportDataSetupFromString(ReadRegString(kTimeSeriesSettingsSection, kImportSetup, def, true));
}

void WriteImportDataSetup(const TTSImportDataSetup& Setup)
{
    WriteRegString(kTimeSeriesSettingsSection, kImportSetup, ImportDataSetupToString(Setup));
}

// ---- the add-line wizard ---------------------------------------------------------------

const QStringList& ResolutionTexts()
{
    static const QStringList l{"Minutes", "Hourly", "Daily", "Monthly", "Yearly"};
    return l;
}

TTimeValueAr GenerateTimeSeriesLines(TDateTime Start, TDateTime End, int32_t Resolution, int32_t Count,
                                     const QString& Formula)
{
    TTimeValueAr result;
    // A count below 1 must stop here, because the loop below would never reach End.
    if (Count < 1 || Resolution < addline::Minutes || Resolution > addline::Yearly) return result;
    TKXArtExpression expr;
    double total = 0;
    // The total is captured by reference, so it carries over from line to line; the lines must
    // therefore be evaluated in time order.
    expr.AddUserFunction(QStringLiteral("step"), 1, [&total](TFormulaCalc& c) {
        total += c.ItemN(0);
        return NumberItem(total);
    });
    expr.ComputeStrN(Formula);  // compiles and reports a formula error before any line
    // The trial evaluation may already have run "step". Without this reset, "step(5)" would start
    // at 10 instead of giving 5, 10, 15.
    total = 0;
    TTimeValue series;
    // End is excluded: from 00:00 to 01:00 in steps of 15 minutes, the last line is 00:45. If End
    // is not after Start, the result is empty, though the formula has still been checked.
    for (TDateTime t = Start; t < End;) {
        series.InsertTimeValue(t, expr.ComputeN(t));
        switch (addline::TResolution(Resolution)) {
        case addline::Minutes: t = IncMinute(t, Count); break;
        case addline::Hourly: t = IncHour(t, Count); break;
        case addline::Daily: t = IncMinute(t, int64_t(Count) * 1440); break;
        case addline::Monthly: t = IncMonth(t, Count); break;
        case addline::Yearly: t = IncMonth(t, 12 * Count); break;
        }
    }
    series.ExtractArray(result);
    return result;
}

}  // namespace kx
