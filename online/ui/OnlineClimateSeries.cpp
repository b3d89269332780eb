/*
 * Turns one loaded climate data set into weather series of the current project. The command stops
 * open edit forms, lets the selector fill a local data set and passes it on to a table of
 * quantities; a row that is enabled and complete becomes one new data item. The item is filled by
 * a callback that gets its input through an untyped pointer to a local record, so data set and
 * record must outlive the NewData call. The selector is the one piece of state kept between calls.
 */
#include "online/ui/OnlineClimateSeries.h"

#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "online/client/NCARESystemBasicData.h"
#include "online/ui/OnlineNCARSelector.h"
#include "timeseries/ClimateDataConversion.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondWeather.h"

namespace kx {
namespace {

// Created on first use, so it can be set before other statics of the program exist. It starts
// empty, which makes the command use SelectOnlineClimateData.
TClimateSelector& Selector()
{
    static TClimateSelector s;
    return s;
}

// Carries the arguments of FillClimateSeries through the void pointer of NewData. OutData and
// dataArr are borrowed from the caller.
struct TClimateItem {
    const TNCARESystemBasicData* OutData = nullptr;
    const TNCARFloatValues* dataArr = nullptr;
    QString inSymbol, inUnit, desc, datasetStr;
    uint16_t Y = 0;
};

// Serves both the series name and the value conversion, so the two work from the same fields.
TClimateDataSet ConversionView(const TNCARESystemBasicData& d)
{
    TClimateDataSet s;
    s.Times = d.TimeData;
    s.DataSetType = d.FDataSetType;
    s.InternalInterval = d.InternalInterval;
    s.ImportYear = d.FImportYear;
    s.LatiString = d.LatiString;
    s.LongiString = d.LongiString;
    return s;
}

// The signature is the one NewData takes. An item that is no TExtCondWeather, or a null record, is
// left untouched.
void FillClimateSeries(TKVBaseData* Item, TKVSubData* Node, void* Data)
{
    auto* w = dynamic_cast<TExtCondWeather*>(Item);
    const auto* c = static_cast<const TClimateItem*>(Data);
    if (!w || !c) return;
    const TNCARESystemBasicData& d = *c->OutData;
    w->SetUpdateTimeseries(true);
    w->SetLatitude(d.Lati);
    w->SetLongitude(d.Longi);
    w->WeatherData().Clear();
    TExtCondCalc* calc = GetExtCondCalc();
    // Stays default constructed when there is no calc, and is passed on like that.
    TTZI tzi;
    if (calc) tzi = calc->TimeZoneInfo();
    FillClimateValues(ConversionView(d), *c->dataArr, tzi, w->WeatherData());
    w->SetUseWeekConservation(false);
    w->SetSymbol(calc ? calc->CreateUniqueSymbol(c->inSymbol, w->UniqueID()) : c->inSymbol);
    w->SetWeatherUnit(c->inUnit);
    w->SetShowAsTimeSeries(true);
    // The three texts go in with one call, so a percent sign in one of them is not taken for a
    // marker of the next; the number follows in a second call and fills %4.
    w->SetDescription(QStringLiteral("%1 time series created from online %2 data at position %3 in the year %4")
                          .arg(c->desc, c->datasetStr, d.LatiString + QLatin1Char(' ') + d.LongiString)
                          .arg(c->Y));
    // The values are on the grid's standard time already: no summer time to take back.
    w->SetIsInDaylightSaving(false);
    if (DataTreeObservers().StartEdit) DataTreeObservers().StartEdit(Node);
    if (calc) {
        calc->UpdateInternalData(1, 0);
        calc->CollateTS(w, true, 0, 0, false, false);
    }
}

void AddClimateItem(TKVMain& Alt, TKVSubData* Group, const QString& Pattern, const QString& Symbol, const QString& Unit,
                    const QString& Desc, const TNCARESystemBasicData& Data, const TNCARFloatValues& Values)
{
    const TClimateDataSet view = ConversionView(Data);
    TClimateItem item;
    item.OutData = &Data;
    item.dataArr = &Values;
    item.inSymbol = Symbol;
    item.inUnit = Unit;
    item.desc = Desc;
    item.datasetStr = ClimateSourceName(Data.FDataSetType);
    // The sign is dropped for the description, so -2019 reads 2019, while the view given to
    // ClimateSeriesName keeps it.
    item.Y = uint16_t(std::abs(Data.FImportYear));
    Alt.NewData(Group, 10, true, QString(), ClimateSeriesName(Pattern, view), QStringLiteral("TExtCondWeather"),
                QStringLiteral("TExtCondWeatherForm"), &FillClimateSeries, &item, false, false, false, true, 0,
                QString(), QString());
}

}  // namespace

void SetClimateSelector(TClimateSelector S)
{
    // An empty function brings the default selector back.
    Selector() = std::move(S);
}

int AddClimateSeries(TKVSubData* Group, const TNCARESystemBasicData& d)
{
    TKVMain* alt = CurrentKVMain();
    if (!alt) return 0;
    // Without a given group the calc's own series group is used; if there is no calc either,
    // nothing is added.
    if (!Group) {
        TExtCondCalc* calc = GetExtCondCalc();
        Group = calc ? calc->GetTimeSeriesSubData() : nullptr;
    }
    if (!Group) return 0;
    // Decides how humidity is labelled: "RHpct" in % for these two sources, "SH" in g/kg for the
    // others.
    const bool relative = d.FDataSetType == odsNcar || d.FDataSetType == odsERA5;
    // The rows are filled by position, so the field order must match them. Values refers into d
    // and is not copied.
    struct TQuantity {
        bool Enabled;
        const char *Pattern, *Symbol, *Unit, *Desc;
        const TNCARFloatValues& Values;
    };
    const TQuantity quantities[] = {
        {d.IntAirTemperatureEnabled, "%s Temperature", "T", "C", "Air temperature", d.AirTemperatureData},
        {d.IntWindEnabled, "%s Wind ", "WSpeed", "m/s", "Wind speed", d.WindData},
        {d.IntPressureEnabled, "%s Pressure ", "Pr", "HPa", "Pressure", d.PressureData},
        {d.IntHumidityEnabled, "%s Humidity", relative ? "RHpct" : "SH", relative ? "%" : "g/kg", "Humidity",
         d.HumidityData},
        {d.IntSolarEnabled, "%s Solar", "Rad", "W/m2", "Solar radiation", d.SolarData},
        {d.IntSolarDirectEnabled, "%s Solar Direct", "RadDir", "W/m2", "Solar radiation", d.SolarDirectData},
        {d.IntSolarDiffuseEnabled, "%s Solar Diffuse", "RadDiff", "W/m2", "Solar radiation", d.SolarDiffuseData},
        {d.IntPrecipEnabled, "%s Precipitation", "Prec", "mm", "Precipitation", d.PrecipitaionData},
    };
    int made = 0;
    // The sizes must agree exactly: 8760 times with 8759 values make no series.
    for (const TQuantity& q : quantities) {
        // A quantity asked for but missing from the files makes no empty series.
        if (!q.Enabled || q.Values.size() != d.TimeData.size() || q.Values.empty()) continue;
        AddClimateItem(*alt, Group, QLatin1String(q.Pattern), QLatin1String(q.Symbol), QLatin1String(q.Unit),
                       QLatin1String(q.Desc), d, q.Values);
        ++made;
    }
    return made;
}

bool AddOnlineClimateTimeSeries(TKVSubData* Group)
{
    TKVMain* alt = CurrentKVMain();
    if (!alt) return false;
    if (KVMainHooks().StopEditForms) KVMainHooks().StopEditForms(*alt);
    TNCARESystemBasicData data;
    const bool ok = Selector() ? Selector()(data) : SelectOnlineClimateData(data);
    if (!ok) return false;
    // False also when the selector succeeded but no enabled quantity had usable values.
    return AddClimateSeries(Group, data) > 0;
}

}  // namespace kx
