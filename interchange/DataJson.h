// JSON form of data items: a serializable-item class per kind of item lists, in writing
// order, the properties that go into the text (bound to the streamed-property table of
// the data class, or abstract: groups, arrays and values the item class fills itself);
// a serializer carries the values between item, serializable item and text.
#pragma once

#include "foundation/KXJson.h"
#include "platform/stream/TypInfo.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace kx {

class TKVBaseData;

enum TDataTypeHeader { dthSimple, dthDT, dthColor, dthOrd, dthGrp, dthArr };
enum TPropertyNameType { pntDataName, pntJSONName, pntDisplayName };
using TPropertyNames = std::vector<std::pair<TPropertyNameType, QString>>;
// The value type of an abstract property.
enum class TJsonValueType { jvNone, jvDouble, jvText, jvInteger, jvBoolean, jvDateTime };

class TDataProperty;
using TDataPropertyList = std::vector<std::unique_ptr<TDataProperty>>;

struct TArrayPropertyTemplate {
    std::function<TDataPropertyList(TPersistent& Data)> GetDataSubPropertiesFunc;
    std::function<void(TPersistent& Data, TDataProperty& Property)> SetDataSubPropertiesFunc;
    std::function<std::unique_ptr<TDataProperty>()> GetJSONTemplateFunc;
};

class TDataProperty {
public:
    // Bound to a property of the data class.
    TDataProperty(const TPropInfo* RttiProp, TPropertyNames Names);
    // A group of sub-properties.
    TDataProperty(const QString& Name, TDataPropertyList SubProperties);
    // Abstract, of a value type (with a value).
    TDataProperty(TJsonValueType Type, TPropertyNames Names, QVariant Value = {});
    // An array whose elements the template makes.
    TDataProperty(const QString& Name, TArrayPropertyTemplate Template);
    // An abstract array of plain values of one type.
    TDataProperty(TJsonValueType ElementType, const QString& Name);

    QString DataName() const;
    QString JsonName() const;
    QString DisplayName() const;

    void ReadDataValue(TPersistent& Data);
    void WriteDataValue(TPersistent& Data);

    TPropertyNames Names;
    QVariant Value;
    TDataTypeHeader DataType = dthSimple;
    bool IsAbstract = false;
    const TPropInfo* RttiProperty = nullptr;
    TJsonValueType RttiType = TJsonValueType::jvNone;  // abstract values, array elements
    TArrayPropertyTemplate ArrTemplate;
    TDataPropertyList SubProperties;

    // Member named Name (JSON name) among the sub-properties, or nullptr.
    TDataProperty* Sub(const QString& Name) const;
};

class TDataSerializer;

class TSerializableItem {
public:
    TSerializableItem();
    virtual ~TSerializableItem() = default;
    // The class of data objects described; the extension of its files without the dot.
    virtual const TClassInfo& DataClass() const = 0;
    virtual QString FileExtension() const = 0;
    virtual bool IsDataFitting(const TPersistent& Data) const;
    // A new, empty data object (placed in the project where the kind of item lives).
    virtual TPersistent* CreateData() = 0;
    virtual std::unique_ptr<TDataSerializer> MakeSerializer() const;

    // Every listed property takes its value from Data, then AfterReadFromData.
    void ReadPropertiesFromData(TPersistent& Data);
    virtual void AfterReadFromData() {}
    void WritePropertiesToData(TPersistent& Data);

    TDataPropertyList PropertyList;
    QString SaveVersion;

protected:
    // A property bound to the data class's table entry of that data name.
    std::unique_ptr<TDataProperty> NewDataProperty(TPropertyNames Names) const;
    static void CheckPropertyNames(TPropertyNames& Names);
};

// The generic form: name, colour and comment of any data item ("KXJSON").
class TSerializableData : public TSerializableItem {
public:
    TSerializableData();
    const TClassInfo& DataClass() const override;
    QString FileExtension() const override { return QStringLiteral("KXJSON"); }
    TPersistent* CreateData() override;
};

class TDataSerializer {
public:
    virtual ~TDataSerializer() = default;
    std::unique_ptr<TSerializableItem> DataToSerialItem(TPersistent& Data, std::unique_ptr<TSerializableItem> Item);
    // The text of Item; raises (and leaves Text as it was) when writing fails.
    void SerialItemToJSON(TSerializableItem& Item, QString& Text);
    virtual std::unique_ptr<TSerializableItem> JsonToSerialItem(const QString& Text,
                                                                std::unique_ptr<TSerializableItem> Item);
    TPersistent* SerialItemToData(TSerializableItem& Item);

protected:
    virtual void WriteAdditionalJson(TSerializableItem&, TKxJsonTextWriter&) {}
    virtual void ReadAdditionalJson(TSerializableItem&, const TKxJsonValue&) {}
    virtual void AfterDataLoaded(TKVBaseData&, uint32_t /*OldUniqueID*/) {}
    // Reads a parsed object into Item (version check when CheckVersion).
    void ReadObject(const TKxJsonValue& Root, TSerializableItem& Item, bool CheckVersion);
};

// The serializable-item class for a data object, or nullptr (no JSON form).
std::unique_ptr<TSerializableItem> FindSerialItemClassByData(const TPersistent& Data);
// For a file's extension (with or without its dot, letter case exact) and text.
std::unique_ptr<TSerializableItem> FindSerialItemClassByExtension(const QString& Text, const QString& Extension);

// The JSON text of Data into Text; returns the extension, or empty (no JSON form, Text
// unchanged). Raises when the text cannot be written completely.
QString SaveDataAsJsonText(TPersistent& Data, QString& Text);
// The new data object made from a file; nullptr when no class fits its extension.
// Raises with a clear message on a damaged file; nothing is made then.
TPersistent* LoadDataFromJsonFile(const QString& FileName);
// Text as the item forms write it: UTF-8 with a byte-order mark.
void WriteJsonFile(const QString& FileName, const QString& Text);

// The running version as "SaveVersion" carries it (5.1.341); a stored newer version warns.
QString RunningJsonVersion();
void CheckSaveVersion(const QString& Stored);
// Shows a message of the JSON framework (modal message box; tests install a sink).
std::function<void(const QString&)>& JsonMessageSink();

QString JsonDateTime(double DateTime);
double JsonToDateTime(const QString& Text);  // ISO 8601, returned in UTC
QString JsonColor(int32_t Color);            // RRGGBB
int32_t JsonToColor(const QString& Text);
// A number from text with "." and failing that "," (the form older files write).
bool JsonTextToDouble(const QString& Text, double& Value);

}  // namespace kx
