// The older JSON form of series and functions: no "SaveVersion", flags as true/false,
// conversion tables and cycles as objects keyed by values and names.
#include "interchange/TimeSeriesJson.h"

#include "platform/rtl/DateUtils.h"
#include "platform/rtl/FormatSettings.h"
#include "timeseries/ExtCondWeather.h"

namespace kx {

namespace {

// A member name made from a number: 15 significant digits, the user's decimal mark.
QString NumberName(double V)
{
    // QString::number writes a point whatever the locale, so only that point has to be swapped:
    // with a comma as the user's mark, 2.5 becomes "2,5". Values that agree in their first 15
    // digits get the same name; 0.1 + 0.2 comes out as "0.3".
    QString s = QString::number(V, 'g', 15);
    const QChar sep = FormatSettings().DecimalSeparator;
    if (sep != u'.') s.replace(u'.', sep);
    return s;
}

// Names written with either decimal mark read on any machine.
double NameToNumber(const QString& Name)
{
    double v = 0;
    // A name that is no number stops the read with an error instead of passing as 0, which would
    // put a wrong input into a conversion table.
    if (!JsonTextToDouble(Name, v)) throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(Name));
    return v;
}

// The separator stands in quotes in the format, so it is copied as it is. Half past six gives
// "06:30:00", or "06.30.00" where the user's separator is a point. A date part in T is dropped.
QString TimeText(double T)
{
    const QChar sep = FormatSettings().TimeSeparator;
    return FormatDateTime(QStringLiteral("hh'%1'nn'%1'ss").arg(sep), T);
}

// Takes two or three parts, the seconds being optional: "06:30" and "06.30.00" (with a point as
// the user's separator) both give 6.5 / 24, about 0.2708 of a day. Anything else throws with the
// text as it was passed in, not the normalised one.
double TextToTime(const QString& Text)
{
    // The user's separator or ':' (texts written on another machine).
    QString t = Text;
    t.replace(FormatSettings().TimeSeparator, u':');
    const QStringList p = t.split(u':');
    bool ok1 = false, ok2 = false, ok3 = true;
    // value() yields an empty string past the end of the list, so a text without a separator fails
    // in ok2 rather than indexing out of range. ok3 starts as true because absent seconds count as
    // 0.
    const int h = p.value(0).toInt(&ok1), n = p.value(1).toInt(&ok2), s = p.size() > 2 ? p[2].toInt(&ok3) : 0;
    TDateTime v = 0;
    if (p.size() < 2 || p.size() > 3 || !ok1 || !ok2 || !ok3 || !TryEncodeTime(h, n, s, 0, v))
        throw EConvertError(QStringLiteral("'%1' is not a valid time").arg(Text));
    return v;
}

// Reads year, month and day in the fixed order that FunctionToJson writes, with a hyphen on every
// machine; the user's date settings play no part.
double TextToDate(const QString& Text)
{
    const QStringList p = Text.split(u'-');
    bool a = false, b = false, c = false;
    TDateTime v = 0;
    // The order of the tests matters. The size test guards the three index accesses, and a, b and
    // c are filled only while the arguments of TryEncodeDate are evaluated, so they can be tested
    // only after that call.
    if (p.size() != 3 || !TryEncodeDate(p[0].toInt(&a), p[1].toInt(&b), p[2].toInt(&c), v) || !a || !b || !c)
        throw EConvertError(QStringLiteral("'%1' is not a valid date").arg(Text));
    return v;
}

// The opening members shared by the series and the function form. "Type" is the number by which
// ReadTimeseriesJson later tells the two apart.
void Head(TKxJsonTextWriter& J, const TExtCondWeather& W)
{
    J.Key(QStringLiteral("Type"));
    J.Integer(int64_t(W.WeatherDataType()));
    J.Key(QStringLiteral("Name"));
    J.String(W.GetDataName());
    J.Key(QStringLiteral("Symbol"));
    J.String(W.Symbol());
    J.Key(QStringLiteral("Unit"));
    J.String(W.WeatherUnit());
    J.Key(QStringLiteral("Hex color"));
    J.String(JsonColor(W.Color()));
}

void Location(TKxJsonTextWriter& J, const TExtCondWeather& W)
{
    J.Key(QStringLiteral("Location"));
    J.StartObject();
    J.Key(QStringLiteral("Latitude"));
    J.Number(W.Latitude());
    J.Key(QStringLiteral("Longitude"));
    J.Number(W.Longitude());
    J.EndObject();
}

}  // namespace

// Returns true only if a text was made. A null item, another class or a weather type that is
// neither series nor function leaves Text empty, whatever it held before.
bool TKXDataJsonConverter::CreateJsonForData(const TKVBaseData* Item, QString& Text)
{
    Text.clear();
    // The class name must match exactly, so an item of a derived class that reports its own name
    // is turned down as well. The static_cast below relies on this test.
    if (!Item || Item->ClassName() != QLatin1String("TExtCondWeather")) return false;
    const auto& w = static_cast<const TExtCondWeather&>(*Item);
    if (w.WeatherDataType() == wdtTimeseries)
        Text = QString::fromUtf8(TimeseriesToJson(w));
    else if (w.WeatherDataType() == wdtTSFunctions)
        Text = QString::fromUtf8(FunctionToJson(w));
    return !Text.isEmpty();
}

QByteArray TKXDataJsonConverter::TimeseriesToJson(const TExtCondWeather& W)
{
    TKxJsonTextWriter j(4, TKxJsonTextWriter::nfBare);
    j.StartObject();
    Head(j, W);
    j.Key(QStringLiteral("Time series"));
    j.StartArray();
    const TTimeValue& s = W.WeatherData();
    // Times and values are parallel arrays: the count comes from the times, and the value at the
    // same index belongs to each of them.
    for (size_t i = 0; i < s.Times().size(); ++i) {
        j.StartObject();
        // Indenting is off between a point's opening and its end, which keeps its two members
        // together in a long series. It has to be turned on again after EndObject, or the
        // following points and members would lose their layout.
        j.SetIndented(false);
        j.Key(QStringLiteral("Timestamp"));
        j.String(JsonDateTime(s.Times()[i]));
        j.Key(QStringLiteral("Value"));
        j.Number(s.ValuesArray()[i]);
        j.EndObject();
        j.SetIndented(true);
    }
    j.EndArray();
    j.Key(QStringLiteral("Daylight savings"));
    j.Boolean(W.IsInDaylightSaving());
    Location(j, W);
    j.Key(QStringLiteral("Different time zone"));
    j.String(W.TimeZone());
    j.Key(QStringLiteral("Move by week"));
    j.Boolean(W.UseWeekConservation());
    j.Key(QStringLiteral("Modifying"));
    j.StartObject();
    j.Key(QStringLiteral("Scale"));
    j.Number(W.ScalingGradient());
    j.Key(QStringLiteral("Offset"));
    j.Number(W.ScalingOffset());
    j.Key(QStringLiteral("Unit"));
    j.String(W.ScalingUnit());
    j.EndObject();
    j.Key(QStringLiteral("Comment"));
    j.String(W.Description());
    j.EndObject();
    return j.Text();
}

// Writes the formula for every function and adds one more section only for a conversion table or a
// cycle. Other conversion types go straight on to the location and the comment.
QByteArray TKXDataJsonConverter::FunctionToJson(const TExtCondWeather& W)
{
    TKxJsonTextWriter j(4, TKxJsonTextWriter::nfBare);
    auto& w = const_cast<TExtCondWeather&>(W);  // the lists have no const access
    j.StartObject();
    Head(j, W);
    j.Key(QStringLiteral("Type of modification"));
    j.Integer(int64_t(W.TSFConversionType()));
    j.Key(QStringLiteral("Function"));
    j.String(W.FuncFormular());
    // The presence of this member also carries the flag: ReadFunctionJson marks the second
    // parameter as checked when it finds the key, even if its text is empty.
    if (W.FuncFormular2ParamChecked()) {
        j.Key(QStringLiteral("Second parameter"));
        j.String(W.FuncFormular2Param());
    }
    if (W.TSFConversionType() == tsfcConvTable) {
        j.Key(QStringLiteral("Conversion table"));
        j.StartObject();
        if (W.FuncFormular2ParamChecked()) {
            // Row 0 holds the column inputs and column 0 the row inputs, so both loops start at 1
            // and the corner cell is not written. Row inputs 10 and 20 with column inputs 1 and 2
            // give an object "10" with members "1" and "2", then an object "20" with the same two
            // names.
            const TDoubleMat& m = W.BiInterPolMat();
            if (m.Cols() > 0)
                for (uint32_t r = 1; r < m.Rows(); ++r) {
                    j.Key(NumberName(m.GetItem(r, 0)));
                    j.StartObject();
                    for (uint32_t c = 1; c < m.Cols(); ++c) {
                        j.Key(NumberName(m.GetItem(0, c)));
                        j.Number(m.GetItem(r, c));
                    }
                    j.EndObject();
                }
        } else {
            for (int32_t i = 0; i < W.Conversiontable().Count(); ++i) {
                j.Key(NumberName(W.Conversiontable()[i].ConvInput()));
                j.Number(W.Conversiontable()[i].ConvOutput());
            }
        }
        j.EndObject();
    } else if (W.TSFConversionType() == tsfcCycle) {
        j.Key(QStringLiteral("Cycle periods"));
        j.StartObject();
        j.Key(QStringLiteral("Functions"));
        j.StartObject();
        for (qsizetype i = 0; i < w.PeriodNames().size(); ++i) {
            j.Key(w.PeriodNames()[i]);
            // Names and formulas are matched by index. value() gives an empty string where the
            // formula list is shorter than the list of names.
            j.String(w.PeriodValuesSL().value(i));
        }
        j.EndObject();
        j.Key(QStringLiteral("Cycles"));
        j.StartObject();
        for (int32_t i = 0; i < W.Periods().Count(); ++i) {
            const TPrioType& p = W.Periods()[i];
            j.Key(p.Name());
            j.StartObject();
            j.Key(QStringLiteral("From time"));
            j.String(TimeText(p.TimeStart()));
            j.Key(QStringLiteral("To time"));
            j.String(TimeText(p.TimeEnd()));
            j.Key(QStringLiteral("From day"));
            j.Integer(p.DayStart());
            j.Key(QStringLiteral("To day"));
            j.Integer(p.DayEnd());
            j.Key(QStringLiteral("Holidays"));
            j.Integer(int64_t(p.HolyDaysStatus()));
            j.Key(QStringLiteral("From date"));
            // The hyphens are literal, giving for example "2023-04-09" on any machine, unlike the
            // times above, which follow the user's separator. TextToDate splits on exactly this
            // hyphen.
            j.String(FormatDateTime(QStringLiteral("yyyy'-'mm'-'dd"), p.PeriodStart()));
            j.Key(QStringLiteral("To date"));
            j.String(FormatDateTime(QStringLiteral("yyyy'-'mm'-'dd"), p.PeriodEnd()));
            j.EndObject();
        }
        j.EndObject();
        j.EndObject();
    }
    Location(j, W);
    j.Key(QStringLiteral("Comment"));
    j.String(W.Description());
    j.EndObject();
    return j.Text();
}

// Fills Item step by step, first with what both forms share, then with the series, or through
// ReadFunctionJson for a function. Bad input throws, and the fields set up to that point keep
// their new values.
void TKXDataJsonConverter::ReadTimeseriesJson(TExtCondWeather& Item, const TKxJsonValue& Root)
{
    auto str = [&](const char* k) { return Root.Member(QLatin1String(k)).AsString(QLatin1String(k)); };
    Item.SetColor(JsonToColor(str("Hex color")));
    const int64_t type = Root.Member(QStringLiteral("Type")).AsInteger(QStringLiteral("Type"));
    // Tested before the cast, since a cast to the enum would let other numbers through unnoticed.
    if (type != 0 && type != 1) throw EConvertError(QStringLiteral("\"Type\" %1 is neither a time series (0) nor a function (1)").arg(type));
    Item.SetWeatherDataType(TWeatherDataType(type));
    Item.SetDataName(str("Name"));
    Item.SetSymbol(str("Symbol"));
    Item.SetWeatherUnit(str("Unit"));
    const TKxJsonValue& loc = Root.Member(QStringLiteral("Location"));
    double d = 0;
    // Coordinates are optional: if one is missing or its text is not a number, Item keeps the
    // value it had.
    if (const TKxJsonValue* v = loc.Find(QStringLiteral("Latitude")); v && JsonTextToDouble(v->AsText(QStringLiteral("Latitude")), d))
        Item.SetLatitude(d);
    if (const TKxJsonValue* v = loc.Find(QStringLiteral("Longitude")); v && JsonTextToDouble(v->AsText(QStringLiteral("Longitude")), d))
        Item.SetLongitude(d);
    Item.SetDescription(str("Comment"));
    if (type == 1) {
        ReadFunctionJson(Item, Root);
        return;
    }
    const TKxJsonValue& arr = Root.Member(QStringLiteral("Time series"));
    if (!arr.IsArray()) throw EConvertError(QStringLiteral("\"Time series\" must be an array"));
    // Daylight flag and time zone must be set before the stamps are converted, because
    // JsonSeriesStamps gets both from Item.
    Item.SetIsInDaylightSaving(Root.Member(QStringLiteral("Daylight savings")).AsBool(QStringLiteral("Daylight savings")));
    Item.SetTimeZone(str("Different time zone"));
    QStringList texts;
    std::vector<double> values;
    for (const TKxJsonValue& e : arr.Elements()) {
        texts << e.Member(QStringLiteral("Timestamp")).AsString(QStringLiteral("Timestamp"));
        values.push_back(e.Member(QStringLiteral("Value")).AsDouble(QStringLiteral("Value")));
    }
    bool standard = false;
    const std::vector<double> stamps = JsonSeriesStamps(texts, Item.TimeZone(), Item.IsInDaylightSaving(), true, &standard);
    // Comes after the conversion, which still needs the flag as the text gave it. When the
    // conversion reports standard, the flag just read is turned off again.
    if (standard) Item.SetIsInDaylightSaving(false);
    TTimeValue series;
    // stamps[i] belongs to values[i], as both lists were filled in the order of the array. The
    // points are gathered in a local series, so an error in one of them leaves Item's own series
    // untouched.
    for (size_t i = 0; i < stamps.size(); ++i) series.InsertTimeValue(stamps[i], values[i]);
    Item.SetWeatherData(series);
    Item.SetUseWeekConservation(Root.Member(QStringLiteral("Move by week")).AsBool(QStringLiteral("Move by week")));
    const TKxJsonValue& mod = Root.Member(QStringLiteral("Modifying"));
    Item.SetScalingGradient(mod.Member(QStringLiteral("Scale")).AsDouble(QStringLiteral("Scale")));
    Item.SetScalingOffset(mod.Member(QStringLiteral("Offset")).AsDouble(QStringLiteral("Offset")));
    Item.SetScalingUnit(mod.Member(QStringLiteral("Unit")).AsString(QStringLiteral("Unit")));
}

// Builds on what Item already holds: without "Second parameter" the checked flag stays as it was,
// and cycle names, formulas and periods are appended to the existing lists. Only the conversion
// table is cleared first.
void TKXDataJsonConverter::ReadFunctionJson(TExtCondWeather& Item, const TKxJsonValue& Root)
{
    Item.SetFuncFormular(Root.Member(QStringLiteral("Function")).AsString(QStringLiteral("Function")));
    // Has to be read before the conversion table, because the checked flag decides below whether
    // the table is taken as a matrix or as a plain list of pairs.
    if (const TKxJsonValue* p = Root.Find(QStringLiteral("Second parameter"))) {
        Item.SetFuncFormular2Param(p->AsString(QStringLiteral("Second parameter")));
        Item.SetFuncFormular2ParamChecked(true);
    }
    const int64_t conv = Root.Member(QStringLiteral("Type of modification")).AsInteger(QStringLiteral("Type of modification"));
    if (conv < tsfcNone || conv > tsfcCycle) throw ERangeError(QStringLiteral("\"Type of modification\" %1 is out of range").arg(conv));
    Item.SetTSFConversionType(TTSFConversionType(conv));
    if (conv == tsfcConvTable) {
        Item.Conversiontable().Clear();
        const TKxJsonValue& t = Root.Member(QStringLiteral("Conversion table"));
        if (!t.IsObject()) throw EConvertError(QStringLiteral("\"Conversion table\" must be an object"));
        if (Item.FuncFormular2ParamChecked()) {
            const auto& rows = t.Members();
            // The first row fixes the width, and one row and one column are added for the inputs.
            // Two rows of three members make a 3 by 4 matrix; an empty object makes a 1 by 1
            // matrix.
            const size_t cols = rows.empty() ? 0 : rows.front().second.Members().size();
            TDoubleMat m(uint32_t(rows.size() + 1), uint32_t(cols + 1));
            for (size_t k = 0; k < rows.size(); ++k) {
                m.SetItem(uint32_t(k + 1), 0, NameToNumber(rows[k].first));
                const TKxJsonValue& row = rows[k].second;
                if (!row.IsObject()) throw EConvertError(QStringLiteral("\"Conversion table\" rows must be objects"));
                // Cells are placed by position, and the column inputs come from the first row
                // alone, so later rows need the same columns in the same order. Members beyond the
                // first row's width are ignored.
                for (size_t l = 0; l < row.Members().size() && l < cols; ++l) {
                    const QString& name = row.Members()[l].first;
                    if (k == 0) m.SetItem(0, uint32_t(l + 1), NameToNumber(name));
                    m.SetItem(uint32_t(k + 1), uint32_t(l + 1), row.Member(name).AsDouble(name));
                }
            }
            Item.SetBiInterPolMat(m);
        } else {
            // Each member adds an item, but its output comes from the lookup by name: "5": 1
            // followed by "5": 2 gives two items with input 5, both with output 1.
            for (const auto& [name, v] : t.Members()) {
                (void)v;
                TConversionItem& it = Item.Conversiontable().Add();
                it.SetConvInput(NameToNumber(name));
                it.SetConvOutput(t.Member(name).AsDouble(name));  // the first of equal names
            }
        }
    } else if (conv == tsfcCycle) {
        const TKxJsonValue& cp = Root.Member(QStringLiteral("Cycle periods"));
        const TKxJsonValue& fn = cp.Member(QStringLiteral("Functions"));
        if (!fn.IsObject()) throw EConvertError(QStringLiteral("\"Functions\" must be an object"));
        for (const auto& [name, v] : fn.Members()) {
            // Name and formula are appended in pairs, which keeps the two lists matched by index
            // as FunctionToJson expects.
            Item.PeriodNames().append(name);
            Item.PeriodValuesSL().append(v.AsString(name));
        }
        const TKxJsonValue& cy = cp.Member(QStringLiteral("Cycles"));
        if (!cy.IsObject()) throw EConvertError(QStringLiteral("\"Cycles\" must be an object"));
        for (const auto& [name, c] : cy.Members()) {
            const int64_t hol = c.Member(QStringLiteral("Holidays")).AsInteger(QStringLiteral("Holidays"));
            // Tested before Add, so a number out of range does not leave a half-filled period in
            // the list.
            if (hol < 0 || hol > hdsHDUncond) throw ERangeError(QStringLiteral("\"Holidays\" %1 is out of range").arg(hol));
            TPrioType& p = Item.Periods().Add();
            p.SetName(name);
            p.SetTimeStart(TextToTime(c.Member(QStringLiteral("From time")).AsString(QStringLiteral("From time"))));
            p.SetTimeEnd(TextToTime(c.Member(QStringLiteral("To time")).AsString(QStringLiteral("To time"))));
            p.SetDayStart(int32_t(c.Member(QStringLiteral("From day")).AsInteger(QStringLiteral("From day"))));
            p.SetDayEnd(int32_t(c.Member(QStringLiteral("To day")).AsInteger(QStringLiteral("To day"))));
            p.SetHolyDaysStatus(THolyDaysStatus(hol));
            p.SetPeriodStart(TextToDate(c.Member(QStringLiteral("From date")).AsString(QStringLiteral("From date"))));
            p.SetPeriodEnd(TextToDate(c.Member(QStringLiteral("To date")).AsString(QStringLiteral("To date"))));
        }
    }
}

}  // namespace kx
