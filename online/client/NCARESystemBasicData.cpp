/*
 * Turns a climate text file into time stamps and one value array per enabled quantity. A loader
 * reads the whole file into lines, takes the column names from a fixed header line, maps each name
 * to its position and then appends the data rows to the object's public arrays. Nothing here
 * clears those arrays, so loading into an object that already holds rows adds to them. The arrays
 * are sure to match in length only after a true return, because a failing row ends the load and
 * leaves the earlier ones in place.
 */
#include "online/client/NCARESystemBasicData.h"

#include <QtCore/QFile>
#include <QtCore/QHash>

#include "foundation/axsDialogs.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/NumFormat.h"

namespace kx {
namespace {

std::function<void(const QString&)>& DataErrorHook()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

const TFormatSettings& ClimateFormat()
{
    // The files have one fixed form for numbers and dates, so parsing must not follow the user's
    // regional settings; a decimal comma there would break "12.5".
    static const TFormatSettings fs = [] {
        TFormatSettings s = TFormatSettings::Invariant();
        s.ShortDateFormat = QStringLiteral("yyyy-MM-dd");
        s.DateSeparator = QLatin1Char('-');
        s.TimeSeparator = QLatin1Char(':');
        s.DecimalSeparator = QLatin1Char('.');
        s.ThousandSeparator = QLatin1Char(',');
        return s;
    }();
    return fs;
}

void ShowDataError()
{
    const QString text = QStringLiteral("Error in data. Please contact QEL");
    if (DataErrorHook())
        DataErrorHook()(text);
    else
        axsShowMessage(text);
}

// An empty file still returns true, with no lines, and the loaders' header checks then reject it.
// Two lines that both end in CR LF split into three parts, and the empty third one is dropped.
bool ReadLines(const QString& FileName, QStringList& Lines)
{
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QString text = QString::fromUtf8(f.readAll());
    Lines = text.split(QLatin1Char('\n'));
    for (QString& l : Lines)
        if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
    // A final line end makes no line of its own.
    if (!Lines.isEmpty() && Lines.last().isEmpty()) Lines.removeLast();
    return true;
}

bool ParseNumber(const QStringList& Fields, int Index, double& Value)
{
    // A row may have fewer fields than the header has names; it then fails here instead of being
    // read past its end.
    if (Index < 0 || Index >= Fields.size()) return false;
    return TryStrToFloat(Fields[Index].trimmed(), Value, ClimateFormat());
}

bool ParseTime(const QString& Text, TDateTime& Value)
{
    return TryStrToDateTime(Text.trimmed(), Value, ClimateFormat());
}

}  // namespace

QStringList SplitClimateHeader(const QString& Line)
{
    QStringList names;
    QString cur;
    bool inQuotes = false, have = false;
    for (QChar c : Line) {
        if (inQuotes) {
            if (c == QLatin1Char('"'))
                inQuotes = false;
            else
                cur += c;
        } else if (c == QLatin1Char('"')) {
            inQuotes = true;
            // Set at the opening quote, so that an empty quoted name still counts and the
            // positions after it stay right.
            have = true;
        } else if (c == QLatin1Char('\t') || c == QLatin1Char(' ')) {
            if (have) names << cur;
            cur.clear();
            have = false;
        } else {
            cur += c;
            have = true;
        }
    }
    if (have) names << cur;
    return names;
}

// Empty fields are kept so that positions stay aligned with the header: a, tab, tab, b gives three
// fields, with b at index 2.
QStringList SplitClimateDataLine(const QString& Line)
{
    // Splitting an empty string would give one empty field; the empty list lets the loaders skip a
    // blank line instead of failing on its time.
    if (Line.isEmpty()) return {};
    QStringList fields = Line.split(QLatin1Char('\t'));
    for (QString& f : fields)
        if (f.size() >= 2 && f.startsWith(QLatin1Char('"')) && f.endsWith(QLatin1Char('"'))) f = f.mid(1, f.size() - 2);
    return fields;
}

void TNCARESystemBasicData::SetDataErrorMessageHook(std::function<void(const QString&)> Hook)
{
    DataErrorHook() = std::move(Hook);
}

double TNCARESystemBasicData::GetDateTime(int32_t Index) const
{
    if (Index < 0 || Index >= Count()) return 0;
    return TimeData[size_t(Index)];
}

double TNCARESystemBasicData::Get(const TNCARFloatValues& Values, int32_t Index) const
{
    if (Index < 0 || Index >= Count()) return 0;
    // With 10 time stamps and no wind loaded, index 3 throws here, while index 10 has already
    // returned 0.
    if (size_t(Index) >= Values.size()) throw ERangeError(QStringLiteral("Range check error"));
    return Values[size_t(Index)];
}

bool TNCARESystemBasicData::LoadColumns(const QString& FileName, TOnlineDatasetType Type, std::vector<TColumn> Columns)
{
    FDataSetType = Type;
    QStringList lines;
    if (!ReadLines(FileName, lines)) return false;
    // Positions count from 0, so 13 is the fourteenth line. A CFSR2 file whose line at 22 is
    // absent or lacks "time" has its header sought at 16.
    int header = Type == odsERA5 ? 13 : 22;
    if (Type == odsCfsr2 && !(lines.size() > 22 && lines[22].contains(QLatin1String("time")))) header = 16;
    if (header >= lines.size()) return false;
    QHash<QString, int> at;
    const QStringList names = SplitClimateHeader(lines[header]);
    for (int i = 0; i < names.size(); ++i) at[names[i]] = i;  // a later duplicate counts
    std::vector<int> index;
    bool missing = false, enabledMissing = false;
    for (const TColumn& c : Columns) {
        const int i = at.value(QString::fromLatin1(c.Name), -1);
        index.push_back(i);
        if (i < 0) {
            missing = true;
            enabledMissing = enabledMissing || c.Enabled;
        }
    }
    // The message appears even when the lacking column is disabled, but loading stops only when an
    // enabled one is lacking.
    if (missing) ShowDataError();
    if (enabledMissing) return false;
    for (int l = header + 1; l < lines.size(); ++l) {
        const QStringList fields = SplitClimateDataLine(lines[l]);
        if (fields.isEmpty()) continue;
        TDateTime t = 0;
        if (!ParseTime(fields[0], t)) return false;
        TimeData.push_back(t);
        for (size_t c = 0; c < Columns.size(); ++c) {
            // A disabled column may have index -1 here; it is never parsed, so bad text in it does
            // not fail the load.
            if (!Columns[c].Enabled) continue;
            double v = 0;
            if (!ParseNumber(fields, index[c], v)) return false;
            Columns[c].Values->push_back(v);
        }
    }
    return true;
}

bool TNCARESystemBasicData::LoadFromCfsrFile(const QString& FileName)
{
    return LoadColumns(FileName, odsCfsr,
                       {{"temperature", &AirTemperatureData, IntAirTemperatureEnabled},
                        {"wSpeed", &WindData, IntWindEnabled},
                        {"humidity", &HumidityData, IntHumidityEnabled},
                        {"precipRate", &PrecipitaionData, IntPrecipEnabled},
                        {"solarRad", &SolarData, IntSolarEnabled}});
}

bool TNCARESystemBasicData::LoadFromCfsr2File(const QString& FileName)
{
    return LoadColumns(FileName, odsCfsr2,
                       {{"temperature", &AirTemperatureData, IntAirTemperatureEnabled},
                        {"wSpeed", &WindData, IntWindEnabled},
                        {"humidity", &HumidityData, IntHumidityEnabled},
                        {"precipRate", &PrecipitaionData, IntPrecipEnabled},
                        {"solarRad", &SolarData, IntSolarEnabled}});
}

bool TNCARESystemBasicData::LoadFromERA5File(const QString& FileName)
{
    // Pressure comes from this source alone. It has no precipitation column, so IntPrecipEnabled
    // has no effect here.
    return LoadColumns(FileName, odsERA5,
                       {{"temperature.2", &AirTemperatureData, IntAirTemperatureEnabled},
                        {"wSpeed.10", &WindData, IntWindEnabled},
                        {"rh.2", &HumidityData, IntHumidityEnabled},
                        {"psfc", &PressureData, IntPressureEnabled},
                        {"ssrdAcc", &SolarData, IntSolarEnabled}});
}

bool TNCARESystemBasicData::LoadFromHeliosatFile(const QString& FileName)
{
    FDataSetType = odsHeliosat;
    QStringList lines;
    if (!ReadLines(FileName, lines)) return false;
    const int header = 6;
    if (header >= lines.size()) return false;
    QHash<QString, int> at;
    const QStringList names = SplitClimateHeader(lines[header]);
    for (int i = 0; i < names.size(); ++i) at[names[i]] = i;
    const int sis = at.value(QStringLiteral("SIS"), -1);
    const int sid = at.value(QStringLiteral("SID"), -1);
    // Both columns are required whatever is enabled, since the diffuse part is the difference of
    // the two.
    if (sis < 0 || sid < 0) {
        ShowDataError();
        return false;
    }
    for (int l = header + 1; l < lines.size(); ++l) {
        const QStringList fields = SplitClimateDataLine(lines[l]);
        if (fields.isEmpty()) continue;
        double vSis = 0, vSid = 0;
        if (!ParseNumber(fields, sis, vSis) || !ParseNumber(fields, sid, vSid)) return false;
        // Night rows (and rows without data) carry a negative SIS and leave no trace.
        if (vSis < 0) continue;
        TDateTime t = 0;
        if (!ParseTime(fields[0], t)) return false;
        // Stored only after the test for negative SIS, so a skipped row adds neither a time nor a
        // value.
        TimeData.push_back(t);
        if (IntSolarEnabled) SolarData.push_back(vSis);
        if (IntSolarDirectEnabled) SolarDirectData.push_back(vSid);
        // A row with SIS 500 and SID 350 gives a diffuse value of 150.
        if (IntSolarDiffuseEnabled) SolarDiffuseData.push_back(vSis - vSid);
    }
    return true;
}

}  // namespace kx
