// The JSON form of time series and time-series functions (".kxwj"), and the older form
// without "SaveVersion" that earlier versions wrote and still read.
#pragma once

#include "interchange/DataJson.h"

#include <vector>

namespace kx {

class TExtCondWeather;

// Common base of the two forms: name, colour, comment, "Type", symbol, unit, location.
class TSerializedOnlineTS : public TSerializableData {
public:
    TSerializedOnlineTS();
    const TClassInfo& DataClass() const override;
    QString FileExtension() const override { return QStringLiteral("kxwj"); }
    std::unique_ptr<TDataSerializer> MakeSerializer() const override;
    // The kind this class writes ("Type"), whatever the item's own field says.
    virtual int32_t WrittenType() const = 0;
    void AfterReadFromData() override;

protected:
    // Makes the new item below Node of the current alternative.
    TExtCondWeather* NewItem(bool Function);
};

class TSerializedTimeseries : public TSerializedOnlineTS {
public:
    TSerializedTimeseries();
    bool IsDataFitting(const TPersistent& Data) const override;
    TPersistent* CreateData() override;
    int32_t WrittenType() const override { return 0; }
};

class TSerializedTimeseriesFunc : public TSerializedOnlineTS {
public:
    TSerializedTimeseriesFunc();
    bool IsDataFitting(const TPersistent& Data) const override;
    TPersistent* CreateData() override;
    int32_t WrittenType() const override { return 1; }
};

class TTSDataSerializer : public TDataSerializer {
public:
    std::unique_ptr<TSerializableItem> JsonToSerialItem(const QString& Text,
                                                        std::unique_ptr<TSerializableItem> Item) override;

protected:
    void AfterDataLoaded(TKVBaseData& Data, uint32_t OldUniqueID) override;

private:
    // The "Timestamp" texts read onto the series' stamps (JsonSeriesStamps), before any
    // item is made.
    static void ReadStamps(TSerializableItem& Item);
};

// The "Timestamp" texts of a series file, in file order, as the stamps of its series: the
// clock of its own zone ZoneId (a Windows identifier; empty: the project's), summer time
// included where InSummerTime. The program writes the stamps as they are, whatever their
// clock, in the form yyyy-mm-ddThh:nn:ss.zzzZ, and that form reads back as written; any
// other time with "Z" or an offset is read at its instant; one without on the clock the
// file states, or on the zone's local clock where it states none (ClockStated false).
// A series in summer time whose file holds both of the autumn's repeated hours keeps them
// on its standard time (its summer clock shows that hour once): Standard is then set, and
// the series is no longer to be marked as in summer time.
// Raises, naming the element, on a text that is no time or a time met before.
std::vector<double> JsonSeriesStamps(const QStringList& Texts, const QString& ZoneId, bool InSummerTime, bool ClockStated,
                                     bool* Standard = nullptr);

// The class of a ".kxwj" text: "Type" not 0 is a function. Raises on a damaged text.
std::unique_ptr<TSerializableItem> TimeseriesClassFromContent(const QString& Text);
// The time-series form of Data, or nullptr when Data is no time series.
std::unique_ptr<TSerializableItem> TimeSeriesSerialItemForData(const TPersistent& Data);
// The external-conditions item as a whole: it has no JSON form.
bool IsExtCondItem(const TPersistent& Data);

// The older form (no "SaveVersion", flags as true/false, tables keyed by value).
class TKXDataJsonConverter {
public:
    // The older text of a series or function item; false (Text empty) for other items.
    bool CreateJsonForData(const TKVBaseData* Item, QString& Text);
    // Reads an older text into Item (a detached or placed series item).
    void ReadTimeseriesJson(TExtCondWeather& Item, const TKxJsonValue& Root);

private:
    QByteArray TimeseriesToJson(const TExtCondWeather& W);
    QByteArray FunctionToJson(const TExtCondWeather& W);
    void ReadFunctionJson(TExtCondWeather& Item, const TKxJsonValue& Root);
};

}  // namespace kx
