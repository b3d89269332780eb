/*
 * Maps time-series items and time-series functions to a tree of named properties, from which their
 * JSON text is written and into which it is read. The constructors tie plain members to fields of
 * the item by name and give list members a template of three functions: one fills the tree from
 * the item, one fills the item from the tree, one makes a blank element. When a text is read,
 * "Type" is checked first, then the tree is filled, then the "Timestamp" texts are turned into
 * numbers on the series' clock; the array readers depend on that last step. After loading, the
 * item is collated again, and for a reference project the other alternatives are updated too.
 */
#include "interchange/TimeSeriesJson.h"

#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "foundation/GridClock.h"
#include "platform/rtl/DateUtils.h"
#include "timeseries/AXTimezone.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondData.h"
#include "timeseries/ExtCondWeather.h"

#include <QtCore/QRegularExpression>

#include <cmath>
#include <map>

namespace kx {

namespace {

// The cast is unchecked: callers must pass data of the class that DataClass names,
// TExtCondWeather.
TExtCondWeather& W(TPersistent& Data) { return static_cast<TExtCondWeather&>(Data); }

// One key serves as data, JSON and display name, unlike Bound, where the field and the key in the
// file may differ.
TPropertyNames Named(const QString& Name) { return {{pntDataName, Name}, {pntJSONName, Name}, {pntDisplayName, Name}}; }

// Without V the value stays an invalid QVariant, which is how the blank elements for reading are
// made.
std::unique_ptr<TDataProperty> Val(TJsonValueType T, const QString& Key, QVariant V = {})
{
    return std::make_unique<TDataProperty>(T, Named(Key), std::move(V));
}

// An anonymous object of abstract members.
std::unique_ptr<TDataProperty> Element(TDataPropertyList Members)
{
    auto g = std::make_unique<TDataProperty>(QString(), std::move(Members));
    // The constructor was given an empty name; clearing the list leaves the element with no name
    // entry at all.
    g->Names.clear();
    g->IsAbstract = true;
    return g;
}

// A missing key yields an invalid QVariant, which the callers' conversions turn into 0 or an empty
// text. An element without "Value" is thus read as 0 and does not raise.
QVariant At(const TDataProperty& E, const QString& Key)
{
    const TDataProperty* p = E.Sub(Key);
    return p ? p->Value : QVariant();
}

// Times and values keep 15 significant digits, as the series' text form holds them;
// the largest double (the "none" of a value) stays itself rather than round beyond the
// range to infinity.
double Digits15(double V)
{
    if (!std::isfinite(V)) return V;
    // For example 0.30000000000000004 becomes 0.3, so noise in the last binary digits does not
    // survive reading.
    const double rounded = QString::number(V, 'g', 15).toDouble();
    return std::isfinite(rounded) ? rounded : V;
}

template <class... P>
TDataPropertyList List(P... p)
{
    // The members are move-only pointers, which an initializer list could not hand over; the fold
    // pushes them one by one in argument order, and that order becomes the order of the members.
    TDataPropertyList l;
    (l.push_back(std::move(p)), ...);
    return l;
}

// A zone the program's list knows by its identifier (what "Different time zone" holds).
bool KnownZone(const QString& Id)
{
    // An empty identifier is refused first, so it can stand for "no zone of its own". A Windows
    // identifier with an IANA counterpart is enough; otherwise the program's list decides,
    // ignoring case.
    return !Id.isEmpty() && (!IanaIdOfWindowsId(Id).isEmpty() || AXTimezones().TimezoneIDList().contains(Id, Qt::CaseInsensitive));
}

// --- the arrays ---------------------------------------------------------------------

TArrayPropertyTemplate TimeSeriesTemplate()
{
    return {[](TPersistent& D) {
                TDataPropertyList out;
                const TTimeValue& s = W(D).WeatherData();
                // Times and values are parallel arrays: the loop runs over the times and takes the
                // value at the same index, so there must be at least as many values as times.
                for (size_t i = 0; i < s.Times().size(); ++i)
                    out.push_back(Element(List(Val(TJsonValueType::jvDateTime, QStringLiteral("Timestamp"), s.Times()[i]),
                                               Val(TJsonValueType::jvDouble, QStringLiteral("Value"), s.ValuesArray()[i]))));
                return out;
            },
            [](TPersistent& D, TDataProperty& P) {
                TExtCondWeather& w = W(D);
                // Only an item whose rule is still the default gets one from the zone list; a rule
                // already present is kept, and an unknown zone changes nothing.
                if (KnownZone(w.TimeZone()) && w.TimeZoneInfo().TimeZoneInfo() == TTZI()) {
                    // The file names its zone only: the rule the collation reads comes with it.
                    TTZIPersistent z;
                    z.SetTimeZoneInfo(AXTimezones().TimezoneInfoFromID(w.TimeZone()));
                    w.SetTimeZoneInfo(z);
                }
                TTimeValue& s = w.WeatherData();
                // The points of the file replace those of the item; without this they would be
                // merged into the old series.
                s.Clear();
                // "Timestamp" must already hold a number here. ReadStamps has replaced the text by
                // then; a text left in place would convert to 0.
                for (const auto& e : P.SubProperties)
                    s.InsertTimeValue(Digits15(At(*e, QStringLiteral("Timestamp")).toDouble()),
                                      Digits15(At(*e, QStringLiteral("Value")).toDouble()));
            },
            [] {
                // The text as written: what it stands for depends on its form and on the
                // series' clock, read after the whole object (TTSDataSerializer).
                return Element(List(Val(TJsonValueType::jvText, QStringLiteral("Timestamp")),
                                    Val(TJsonValueType::jvDouble, QStringLiteral("Value"))));
            }};
}

// Matrix and table both belong to this conversion type, and FuncFormular2ParamChecked picks
// between them: set, the matrix is written and the table stays empty; not set, the reverse.
bool IsTable(const TExtCondWeather& w) { return w.TSFConversionType() == tsfcConvTable; }

TArrayPropertyTemplate ConvMatrixTemplate()
{
    return {[](TPersistent& D) {
                TDataPropertyList out;
                const TExtCondWeather& w = W(D);
                if (!IsTable(w) || !w.FuncFormular2ParamChecked()) return out;
                const TDoubleMat& m = w.BiInterPolMat();
                for (uint32_t r = 0; r < m.Rows(); ++r) {
                    // A row has no value of its own: its numbers hang below it as nameless
                    // sub-properties, which makes the matrix a list of lists.
                    auto row = std::make_unique<TDataProperty>(TJsonValueType::jvDouble, QString());
                    row->Names.clear();
                    for (uint32_t c = 0; c < m.Cols(); ++c) {
                        auto v = std::make_unique<TDataProperty>(TJsonValueType::jvDouble, TPropertyNames{}, m.GetItem(r, c));
                        row->SubProperties.push_back(std::move(v));
                    }
                    out.push_back(std::move(row));
                }
                return out;
            },
            [](TPersistent& D, TDataProperty& P) {
                TExtCondWeather& w = W(D);
                // The conversion type is asked of the item, so it has to be set before the matrix
                // is read; "Type of modification" therefore stands ahead of the tables in the
                // property list. An empty matrix leaves the item's own untouched.
                if (P.SubProperties.empty() || !IsTable(w)) return;
                // The first row fixes the width. With rows of 3, 2 and 4 numbers the second fills
                // only its first two cells, and the third raises as "row 2 has 4 numbers, the
                // first row 3", rows being counted from 0.
                const size_t cols = P.SubProperties.front()->SubProperties.size();
                TDoubleMat m(uint32_t(P.SubProperties.size()), uint32_t(cols));
                for (size_t r = 0; r < P.SubProperties.size(); ++r) {
                    const auto& row = P.SubProperties[r]->SubProperties;
                    if (row.size() > cols)
                        throw ERangeError(QStringLiteral("row %1 has %2 numbers, the first row %3").arg(r).arg(row.size()).arg(cols));
                    for (size_t c = 0; c < row.size(); ++c) m.SetItem(uint32_t(r), uint32_t(c), row[c]->Value.toDouble());
                }
                // Assigned only once all rows are copied, so a row that raises leaves the item's
                // former matrix in place.
                w.SetBiInterPolMat(m);
            },
            [] {
                auto row = std::make_unique<TDataProperty>(TJsonValueType::jvDouble, QString());
                row->Names.clear();
                return row;
            }};
}

TArrayPropertyTemplate ConvTableTemplate()
{
    return {[](TPersistent& D) {
                TDataPropertyList out;
                TExtCondWeather& w = W(D);
                // The opposite test to the one in ConvMatrixTemplate, so that an item never writes
                // both forms.
                if (!IsTable(w) || w.FuncFormular2ParamChecked()) return out;
                for (int32_t i = 0; i < w.Conversiontable().Count(); ++i) {
                    const TConversionItem& it = w.Conversiontable()[i];
                    out.push_back(Element(List(Val(TJsonValueType::jvDouble, QStringLiteral("Input"), it.ConvInput()),
                                               Val(TJsonValueType::jvDouble, QStringLiteral("Output"), it.ConvOutput()))));
                }
                return out;
            },
            [](TPersistent& D, TDataProperty& P) {
                for (const auto& e : P.SubProperties) {
                    // Add returns the new entry by reference and it is filled in place, so the
                    // entries follow the order of the file.
                    TConversionItem& it = W(D).Conversiontable().Add();
                    it.SetConvInput(At(*e, QStringLiteral("Input")).toDouble());
                    it.SetConvOutput(At(*e, QStringLiteral("Output")).toDouble());
                }
            },
            [] {
                return Element(List(Val(TJsonValueType::jvDouble, QStringLiteral("Input")),
                                    Val(TJsonValueType::jvDouble, QStringLiteral("Output"))));
            }};
}

TArrayPropertyTemplate CycleFuncTemplate()
{
    return {[](TPersistent& D) {
                TDataPropertyList out;
                TExtCondWeather& w = W(D);
                if (w.TSFConversionType() != tsfcCycle) return out;
                for (qsizetype i = 0; i < w.PeriodNames().size(); ++i) {
                    // The names lead. A name without a value at the same index raises, so no half
                    // pair is written.
                    if (i >= w.PeriodValuesSL().size())
                        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(i));
                    out.push_back(Element(List(Val(TJsonValueType::jvText, QStringLiteral("Name"), w.PeriodNames()[i]),
                                               Val(TJsonValueType::jvText, QStringLiteral("Value"), w.PeriodValuesSL()[i]))));
                }
                return out;
            },
            [](TPersistent& D, TDataProperty& P) {
                // Both lists grow together, which keeps name and value at the same index, as the
                // writer above expects.
                for (const auto& e : P.SubProperties) {
                    W(D).PeriodNames().append(At(*e, QStringLiteral("Name")).toString());
                    W(D).PeriodValuesSL().append(At(*e, QStringLiteral("Value")).toString());
                }
            },
            [] {
                return Element(List(Val(TJsonValueType::jvText, QStringLiteral("Name")),
                                    Val(TJsonValueType::jvText, QStringLiteral("Value"))));
            }};
}

// The writer and the blank element both take their members from here, so keys and value types
// cannot drift apart. A null p gives the same members with empty or zero values.
TDataPropertyList CycleMembers(const TPrioType* p)
{
    auto dt = [](const QString& k, double v) { return Val(TJsonValueType::jvDateTime, k, v); };
    auto in = [](const QString& k, int32_t v) { return Val(TJsonValueType::jvInteger, k, qlonglong(v)); };
    return List(Val(TJsonValueType::jvText, QStringLiteral("Name"), p ? p->Name() : QString()),
                dt(QStringLiteral("From time"), p ? p->TimeStart() : 0), dt(QStringLiteral("To time"), p ? p->TimeEnd() : 0),
                in(QStringLiteral("From day"), p ? p->DayStart() : 0), in(QStringLiteral("To day"), p ? p->DayEnd() : 0),
                in(QStringLiteral("Holidays"), p ? int32_t(p->HolyDaysStatus()) : 0),
                dt(QStringLiteral("From date"), p ? p->PeriodStart() : 0), dt(QStringLiteral("To date"), p ? p->PeriodEnd() : 0));
}

TArrayPropertyTemplate CycleTemplate()
{
    return {[](TPersistent& D) {
                TDataPropertyList out;
                TExtCondWeather& w = W(D);
                if (w.TSFConversionType() != tsfcCycle) return out;
                for (int32_t i = 0; i < w.Periods().Count(); ++i) out.push_back(Element(CycleMembers(&w.Periods()[i])));
                return out;
            },
            [](TPersistent& D, TDataProperty& P) {
                for (const auto& e : P.SubProperties) {
                    const int64_t hol = At(*e, QStringLiteral("Holidays")).toLongLong();
                    // Tested before Add, so a bad number adds no half-filled period, and the cast
                    // to THolyDaysStatus below only sees values from 0 to hdsHDUncond. Periods of
                    // earlier elements have been added by then.
                    if (hol < 0 || hol > hdsHDUncond) throw ERangeError(QStringLiteral("Holidays %1 is out of range").arg(hol));
                    TPrioType& p = W(D).Periods().Add();
                    p.SetName(At(*e, QStringLiteral("Name")).toString());
                    p.SetTimeStart(At(*e, QStringLiteral("From time")).toDouble());
                    p.SetTimeEnd(At(*e, QStringLiteral("To time")).toDouble());
                    p.SetDayStart(int32_t(At(*e, QStringLiteral("From day")).toLongLong()));
                    p.SetDayEnd(int32_t(At(*e, QStringLiteral("To day")).toLongLong()));
                    p.SetHolyDaysStatus(THolyDaysStatus(hol));
                    p.SetPeriodStart(At(*e, QStringLiteral("From date")).toDouble());
                    p.SetPeriodEnd(At(*e, QStringLiteral("To date")).toDouble());
                }
            },
            [] { return Element(CycleMembers(nullptr)); }};
}

// DataName is the item's field and Key the name in the file; they often differ, as
// "WeatherDataType" and "Type" do. Renaming a key changes the file format, renaming a field does
// not.
TPropertyNames Bound(const char* DataName, const char* Key)
{
    return {{pntDataName, QLatin1String(DataName)}, {pntJSONName, QLatin1String(Key)}};
}

// Rebuilds the calculation series of an item; a formula error is shown, not raised.
void Collate(TExtCondWeather& Item)
{
    try {
        // Without a calculation there is nothing to rebuild and the item is left as it is.
        if (TExtCondCalc* calc = GetExtCondCalc()) calc->CollateTS(&Item, true, 0, 0, false, false);
    } catch (const Exception& e) {
        QString msg = e.Message();
        // "Unknown identifier abc" is shown as "Symbol abc was not found in project" below the
        // heading line; other messages keep their own text below the same heading.
        if (msg.contains(QLatin1String("Unknown identifier"))) {
            msg.remove(QStringLiteral("Unknown identifier "));
            msg = QStringLiteral("%1Symbol %2 was not found in project").arg(QStringLiteral("Error compiling function:\n"), msg);
        } else {
            msg = QStringLiteral("Error compiling function:\n") + msg;
        }
        // The sink is optional: with none set the message is dropped, and the caller carries on
        // either way.
        if (JsonMessageSink()) JsonMessageSink()(msg);
    }
}

}  // namespace

// --- the classes ----------------------------------------------------------------------------

TSerializedOnlineTS::TSerializedOnlineTS()
{
    // AfterReadFromData reaches this entry as PropertyList[3], so nothing may be put before it
    // without changing that index.
    PropertyList.push_back(NewDataProperty(Bound("WeatherDataType", "Type")));
    PropertyList.push_back(NewDataProperty(Bound("Symbol", "Symbol")));
    PropertyList.push_back(NewDataProperty(Bound("WeatherUnit", "Unit")));
    // "Location" is tied to no field itself; it only groups the two coordinates in a nested
    // object.
    PropertyList.push_back(std::make_unique<TDataProperty>(
        QStringLiteral("Location"),
        List(NewDataProperty(Bound("Latitude", "Latitude")), NewDataProperty(Bound("Longitude", "Longitude")))));
}

const TClassInfo& TSerializedOnlineTS::DataClass() const { return TExtCondWeather::StaticClassInfo(); }

// Both kinds share one serializer, which tells them apart by the "Type" in the text.
std::unique_ptr<TDataSerializer> TSerializedOnlineTS::MakeSerializer() const { return std::make_unique<TTSDataSerializer>(); }

void TSerializedOnlineTS::AfterReadFromData()
{
    // Written from the class chosen, so that the text reads back as the same kind.
    PropertyList[3]->Value = qlonglong(WrittenType());
}

TExtCondWeather* TSerializedOnlineTS::NewItem(bool Function)
{
    TKVMain* alt = CurrentKVMain();
    TExtCondCalc* calc = GetExtCondCalc();
    // No calculation means no node, so the single test below covers a missing project, a missing
    // calculation and a missing node before anything is made.
    TKVSubData* node = calc ? (Function ? calc->GetTimeSeriesFunctionSubData() : calc->GetTimeSeriesSubData()) : nullptr;
    if (!alt || !node) throw Exception(QStringLiteral("The project has no place for time series"));
    // Parent node, number, caption and form all follow from Function and have to change together,
    // or the item would sit in one branch with the settings of the other.
    TKVBaseData* made = alt->NewData(node, Function ? 15 : 10, true, QString(),
                                     Function ? QStringLiteral("Time series function") : QStringLiteral("Time series"),
                                     QStringLiteral("TExtCondWeather"),
                                     Function ? QStringLiteral("TTSfunctionsfrm") : QStringLiteral("TExtCondWeatherForm"),
                                     nullptr, nullptr, true, true, false, true, 0, QString(), QString());
    // The cast gives null both when NewData returned nothing and when it made another class, so
    // one test handles both.
    auto* w = dynamic_cast<TExtCondWeather*>(made);
    if (!w) throw Exception(QStringLiteral("Could not make a time-series item"));
    return w;
}

TSerializedTimeseries::TSerializedTimeseries()
{
    // These follow the shared properties, as the base constructor has already run. ReadStamps
    // finds this entry, "Different time zone" and "Time series" by their JSON names, so a renamed
    // key must be changed there as well.
    PropertyList.push_back(NewDataProperty(Bound("IsInDaylightSaving", "Daylight savings")));
    PropertyList.push_back(NewDataProperty(Bound("TimeZone", "Different time zone")));
    PropertyList.push_back(NewDataProperty(Bound("UseWeekConservation", "Move by week")));
    PropertyList.push_back(std::make_unique<TDataProperty>(
        QStringLiteral("Modifying"),
        List(NewDataProperty(Bound("ScalingGradient", "Scale")), NewDataProperty(Bound("ScalingOffset", "Offset")),
             NewDataProperty(Bound("ScalingUnit", "Unit")))));
    // Placed after the zone because its reader asks the item for the zone in order to fetch the
    // rule.
    PropertyList.push_back(std::make_unique<TDataProperty>(QStringLiteral("Time series"), TimeSeriesTemplate()));
}

bool TSerializedTimeseries::IsDataFitting(const TPersistent& Data) const
{
    // Data of another class gives null and so does not fit. For a time-series item, this test and
    // the one in TSerializedTimeseriesFunc exclude each other.
    const auto* w = dynamic_cast<const TExtCondWeather*>(&Data);
    return w && !w->IsTimeSeriesFunction();
}

TPersistent* TSerializedTimeseries::CreateData() { return NewItem(false); }

TSerializedTimeseriesFunc::TSerializedTimeseriesFunc()
{
    // Comes before the tables, whose matrix reader depends on the type already being in the item.
    PropertyList.push_back(NewDataProperty(Bound("TSFConversionType", "Type of modification")));
    PropertyList.push_back(NewDataProperty(Bound("FuncFormular", "Function")));
    PropertyList.push_back(NewDataProperty(Bound("FuncFormular2ParamChecked", "Use second parameter")));
    PropertyList.push_back(NewDataProperty(Bound("FuncFormular2Param", "Second parameter")));
    // Both lists are part of the form for every function; the writers leave empty the one that
    // does not apply.
    PropertyList.push_back(std::make_unique<TDataProperty>(
        QStringLiteral("Conversion tables"),
        List(std::make_unique<TDataProperty>(QStringLiteral("Conversion matrix"), ConvMatrixTemplate()),
             std::make_unique<TDataProperty>(QStringLiteral("Conversion table"), ConvTableTemplate()))));
    PropertyList.push_back(std::make_unique<TDataProperty>(
        QStringLiteral("Cycle periods"),
        List(std::make_unique<TDataProperty>(QStringLiteral("Functions"), CycleFuncTemplate()),
             std::make_unique<TDataProperty>(QStringLiteral("Cycles"), CycleTemplate()))));
}

bool TSerializedTimeseriesFunc::IsDataFitting(const TPersistent& Data) const
{
    const auto* w = dynamic_cast<const TExtCondWeather*>(&Data);
    return w && w->IsTimeSeriesFunction();
}

TPersistent* TSerializedTimeseriesFunc::CreateData()
{
    TExtCondWeather* w = NewItem(true);
    // A new function starts with its second parameter in use, the state in which the matrix, not
    // the table, is written.
    w->SetFuncFormular2ParamChecked(true);
    return w;
}

// --- the stamps of a series file ----------------------------------------------------------

namespace {
// The form the program writes a series' stamps in (older versions too).
bool IsWrittenStampForm(const QString& Text)
{
    // The milliseconds are required: "2024-10-27T02:30:00.000Z" is taken as written, whereas
    // "2024-10-27T02:30:00Z" does not match and is read as an instant in UTC. The expression is
    // static so that it is built once, not for each stamp.
    static const QRegularExpression form(QStringLiteral(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z$)"));
    return form.match(Text).hasMatch();
}
}  // namespace

std::vector<double> JsonSeriesStamps(const QStringList& Texts, const QString& ZoneId, bool InSummerTime, bool ClockStated,
                                     bool* Standard)
{
    // Cleared first, so the caller finds false on every way out except a successful move to
    // standard time, a raise included.
    if (Standard) *Standard = false;
    TExtCondCalc* calc = GetExtCondCalc();
    const TTZI project = calc ? calc->TimeZoneInfo() : TTZI();
    // An empty or unknown zone falls back to the project's clock.
    const TTZI local = KnownZone(ZoneId) ? AXTimezones().TimezoneInfoFromID(ZoneId) : project;
    TTZI stamps = local;
    // Only the clock of the stamps loses its summer shift. The variable local keeps it, because
    // plain times in the file are still read on a local clock that changes in summer.
    if (!InSummerTime) stamps.DaylightBias = 0;

    std::vector<double> out(size_t(Texts.size()));
    std::vector<double> onGrid, onLocal;  // instants moved to the grid; plain times of the local clock
    // Positions in the file for the times of each group. The groups are converted apart, and these
    // lists bring the results back into file order.
    std::vector<size_t> gridAt, localAt, writtenAt;
    for (qsizetype i = 0; i < Texts.size(); ++i) {
        TSourceTime t;
        if (!ReadIsoSourceTime(Texts[i], t))
            throw EConvertError(QStringLiteral("\"Time series\" element %1: \"%2\" is not a valid date and time").arg(i + 1).arg(Texts[i]));
        // Has to be tested before Instant: the written form ends in "Z" too and would otherwise be
        // shifted as UTC. Such stamps, and plain times on a stated clock, go into the result
        // unconverted.
        if (IsWrittenStampForm(Texts[i].trimmed()) || (!t.Instant && ClockStated)) {
            out[size_t(i)] = t.Written;
            writtenAt.push_back(size_t(i));
        } else if (t.Instant) {
            onGrid.push_back(UtcToGridTime(t.Time, project));
            gridAt.push_back(size_t(i));
        } else {
            onLocal.push_back(t.Written);
            localAt.push_back(size_t(i));
        }
    }
    // The local clock's times in their order (the autumn's second pass told by a time going
    // back), then both onto the series' own stamps.
    ToProjectGrid(onLocal, TSourceClock::LocalClock, local, project);
    // Times and positions are appended in the same order, so onGrid[k] still belongs to element
    // gridAt[k]. With instants at 0 and 2 and a plain time at 1, gridAt becomes 0, 2, 1.
    onGrid.insert(onGrid.end(), onLocal.begin(), onLocal.end());
    gridAt.insert(gridAt.end(), localAt.begin(), localAt.end());
    // A copy, since the grid times are needed again if the series has to move to standard time.
    std::vector<double> onStamps = onGrid;
    GridToStampTimes(onStamps, stamps, project);
    for (size_t k = 0; k < onStamps.size(); ++k) out[gridAt[k]] = onStamps[k];

    // The first time met before, or -1.
    std::map<int64_t, qsizetype> seen;
    // Compares whole milliseconds, so times that differ only by rounding of the double count as
    // equal. It returns the later of the two positions; the earlier one stays in "seen" for the
    // message below.
    const auto repeated = [&]() -> qsizetype {
        seen.clear();
        for (qsizetype i = 0; i < Texts.size(); ++i)
            if (!seen.emplace(DateTimeToMilliseconds(out[size_t(i)]), i).second) return i;
        return -1;
    };
    qsizetype again = repeated();
    // A summer clock shows the autumn's repeated hour once: a file that holds both of its
    // hours keeps them on the clock's standard time, the series no longer marked as in
    // summer time (the stamps written as the series' own read onto the grid first).
    if (again >= 0 && ZoneHasSummerTime(stamps)) {
        // Stamps taken as written never went through the grid, so they are read back from their
        // own clock here; otherwise they would stay on summer time while the rest move.
        std::vector<double> written;
        for (const size_t i : writtenAt) written.push_back(out[i]);
        ToProjectGrid(written, TSourceClock::LocalClock, stamps, project);
        TTZI standard = stamps;
        // With equal biases in both halves of the year, the clock no longer jumps.
        standard.DaylightBias = standard.StandardBias;
        GridToStampTimes(written, standard, project);
        GridToStampTimes(onGrid, standard, project);
        for (size_t k = 0; k < written.size(); ++k) out[writtenAt[k]] = written[k];
        for (size_t k = 0; k < onGrid.size(); ++k) out[gridAt[k]] = onGrid[k];
        // In a Central European zone, 00:30 and 01:30 UTC on 27 October 2024 both show 02:30 on
        // the summer clock; on standard time they become 01:30 and 02:30, and the clash is gone.
        again = repeated();
        // Set only when the move resolved the clash. A time that really occurs twice still clashes
        // on standard time and raises below.
        if (again < 0 && Standard) *Standard = true;
    }
    // A time met before would write over a value: refused with both places.
    if (again >= 0) {
        // "seen" comes from the latest run of repeated(), so it matches the current contents of
        // "out", moved or not.
        const qsizetype first = seen.at(DateTimeToMilliseconds(out[size_t(again)]));
        throw EConvertError(QStringLiteral("\"Time series\" element %1: \"%2\" is the time of element %3 (\"%4\") again; "
                                           "the series holds each time once, nothing is read")
                                .arg(again + 1)
                                .arg(Texts[again])
                                .arg(first + 1)
                                .arg(Texts[first]));
    }
    return out;
}

// --- lookups --------------------------------------------------------------------------------

namespace {
// Both ways into a text, choosing the class and reading the item, pass through here, so a wrong
// root or kind is refused before a property is read.
int64_t TypeOf(const TKxJsonValue& Root)
{
    if (!Root.IsObject())
        throw EConvertError(QStringLiteral("The file holds %1, not a JSON object").arg(TKxJsonValue::TypeName(Root.Type())));
    const int64_t t = Root.Member(QStringLiteral("Type")).AsInteger(QStringLiteral("Type"));
    if (t != 0 && t != 1) throw EConvertError(QStringLiteral("\"Type\" %1 is neither a time series (0) nor a function (1)").arg(t));
    return t;
}
}  // namespace

std::unique_ptr<TSerializableItem> TimeseriesClassFromContent(const QString& Text)
{
    if (TypeOf(TKxJsonValue::Parse(Text)) != 0) return std::make_unique<TSerializedTimeseriesFunc>();
    return std::make_unique<TSerializedTimeseries>();
}

std::unique_ptr<TSerializableItem> TimeSeriesSerialItemForData(const TPersistent& Data)
{
    const auto* w = dynamic_cast<const TExtCondWeather*>(&Data);
    if (!w) return nullptr;
    if (w->IsTimeSeriesFunction()) return std::make_unique<TSerializedTimeseriesFunc>();
    return std::make_unique<TSerializedTimeseries>();
}

// Classes derived from TExtCond count as well.
bool IsExtCondItem(const TPersistent& Data) { return Data.InheritsFrom(TExtCond::StaticClassInfo()); }

// --- the serializer -------------------------------------------------------------------------

std::unique_ptr<TSerializableItem> TTSDataSerializer::JsonToSerialItem(const QString& Text,
                                                                      std::unique_ptr<TSerializableItem> Item)
{
    // Three cases follow. A text with "SaveVersion" is read straight into the property tree, and
    // so is an older series, with a different flag; an older function is laid out differently and
    // goes through the converter and a temporary item.
    const TKxJsonValue root = TKxJsonValue::Parse(Text);
    const int64_t type = TypeOf(root);
    if (root.Find(QStringLiteral("SaveVersion"))) {
        ReadObject(root, *Item, true);
        ReadStamps(*Item);
    } else if (type != 0) {
        // An older function: read into a detached item, then taken as the current form.
        TExtCondWeather temp;
        TKXDataJsonConverter().ReadTimeseriesJson(temp, root);
        // The temporary is turned into the tree by the same path that writes an item, so the rest
        // of the loading sees no difference from a current text.
        Item = DataToSerialItem(temp, std::move(Item));
        // The older text names no version, so none may remain from filling the tree out of an
        // item.
        Item->SaveVersion.clear();
    } else {
        ReadObject(root, *Item, false);
        ReadStamps(*Item);
    }
    return Item;
}

// Works on the tree alone, so a bad or repeated time raises while no item has been touched.
void TTSDataSerializer::ReadStamps(TSerializableItem& Item)
{
    TDataProperty* series = nullptr;
    QString zone;
    // Stays invalid when the flag has no value: isValid then reports that no clock is stated, and
    // toBool gives false.
    QVariant summer;
    for (const auto& p : Item.PropertyList) {
        if (p->JsonName() == QLatin1String("Time series")) series = p.get();
        if (p->JsonName() == QLatin1String("Different time zone")) zone = p->Value.toString();
        if (p->JsonName() == QLatin1String("Daylight savings")) summer = p->Value;
    }
    // Functions have no "Time series" member and need no stamps.
    if (!series) return;
    QStringList texts;
    for (const auto& e : series->SubProperties)
        if (TDataProperty* t = e->Sub(QStringLiteral("Timestamp"))) texts << t->Value.toString();
    bool standard = false;
    const std::vector<double> stamps = JsonSeriesStamps(texts, zone, summer.toBool(), summer.isValid(), &standard);
    // Stamps and elements are matched by index, which needs a "Timestamp" in every element; the
    // blank element supplies it. The text gives way to the double that the reader in
    // TimeSeriesTemplate expects.
    for (size_t i = 0; i < stamps.size(); ++i) series->SubProperties[i]->Sub(QStringLiteral("Timestamp"))->Value = stamps[i];
    // The stamps are now on standard time, so the flag must follow, or the item would take them
    // for summer-clock times.
    if (standard)
        for (const auto& p : Item.PropertyList)
            if (p->JsonName() == QLatin1String("Daylight savings")) p->Value = false;
}

void TTSDataSerializer::AfterDataLoaded(TKVBaseData& Data, uint32_t OldUniqueID)
{
    auto& item = W(Data);
    Collate(item);
    TKVMain* alt = CurrentKVMain();
    // Only loading into the reference project is carried over to the other alternatives; elsewhere
    // the work ends with the item itself.
    if (!alt || !alt->IsReference()) return;
    // Made before the loop first switches the current alternative, which must not stay switched
    // once this method is left.
    TCurrentKVMainGuard guard;
    for (int32_t i = 1; i < KVMainList().Count(); ++i) {
        TKVMain* other = KVMainList().Items(i);
        SetCurrentKVMain(other);
        // The other alternatives still know the item by its former id, hence the search by
        // OldUniqueID; an alternative without such a node is passed over.
        if (TKVSubData* node = other->GetSubDataById(OldUniqueID)) {
            node->SetBaseData(&item);
            // Looked up again, this time by the new item's id, as the node has just been given
            // other base data. The series is then collated while its own alternative is the
            // current one.
            if (TKVSubData* now = other->GetSubDataById(item.UniqueID()))
                if (auto* w = dynamic_cast<TExtCondWeather*>(now->BaseData())) Collate(*w);
        }
    }
}

}  // namespace kx
