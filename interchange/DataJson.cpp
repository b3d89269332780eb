/*
 * Turns a data object into JSON text and back by way of a tree of TDataProperty nodes held by a
 * TSerializableItem. On saving, the nodes fetch their values from the object and the serializer
 * writes them out; on loading, the serializer fills the nodes from the parsed text and they then
 * set the values on a newly created object. The item must therefore have its property list before
 * either direction starts. A failed save and JSON of the wrong shape throw, while a missing key, a
 * newer save version or a value the object refuses is only reported through the message sink and
 * loading goes on.
 */
#include "interchange/DataJson.h"

#include "document/KVBaseData.h"
#include "document/KVMain.h"
#include "document/Setting.h"
#include "foundation/GridClock.h"
#include "foundation/QELDialogs.h"
#include "interchange/TimeSeriesJson.h"
#include "platform/files/WholeFile.h"
#include "platform/rtl/DateUtils.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <cmath>
#include <limits>

namespace kx {

// --- values ---------------------------------------------------------------------------------

std::function<void(const QString&)>& JsonMessageSink()
{
    // The sink is handed out by reference, so a caller can put its own function in place of this
    // dialog. It is one object for the whole program, and a replacement stays until it is replaced
    // again.
    static std::function<void(const QString&)> sink = [](const QString& Msg) {
        GetQelDialogs()->ShowMessage(Msg, QString(), false);
    };
    return sink;
}

namespace {
void Show(const QString& Msg)
{
    // An empty sink is allowed and drops the message; calling an empty std::function would throw.
    if (JsonMessageSink()) JsonMessageSink()(Msg);
}

// The colour of an item is a defined key of the stream, not a table entry: the same
// accessors in the table's form.
const TPropInfo& ColorPropInfo()
{
    // Built once and kept for the life of the program, because each colour property stores a
    // pointer to it. The accessors cast to TKVBaseData without a check, so only items whose data
    // class derives from it may name a property "Color".
    static const TPropInfo info = [] {
        TPropInfo p;
        p.Name = QStringLiteral("Color");
        p.Kind = TPropKind::pkInteger;
        p.ColorIdents = true;
        p.MinValue = std::numeric_limits<int32_t>::min();
        p.MaxValue = std::numeric_limits<int32_t>::max();
        p.GetOrd = [](const TPersistent& o) { return int64_t(static_cast<const TKVBaseData&>(o).Color()); };
        p.SetOrd = [](TPersistent& o, int64_t v) { static_cast<TKVBaseData&>(o).SetColor(int32_t(v)); };
        return p;
    }();
    return info;
}

TDataTypeHeader KindOf(const TPropInfo& p)
{
    // The colour test has to come first: a colour property is of an integer kind, and as dthOrd it
    // would be written as a plain number instead of as hexadecimal text.
    if (p.ColorIdents) return dthColor;
    if (p.IsOrdinal()) return dthOrd;
    return dthSimple;
}

TDataTypeHeader KindOf(TJsonValueType t)
{
    // Booleans share dthOrd with integers, so WriteValue puts out a held true as 1. Doubles and
    // texts end up in dthSimple, where the type of the value itself decides how it is written.
    switch (t) {
    case TJsonValueType::jvDateTime: return dthDT;
    case TJsonValueType::jvInteger:
    case TJsonValueType::jvBoolean: return dthOrd;
    default: return dthSimple;
    }
}

QString LastName(const TPropertyNames& Names, TPropertyNameType Kind)
{
    // The loop runs to the end on purpose of the result: with two names of the same kind the later
    // one counts. No match gives an empty string, which the name methods of TDataProperty use to
    // fall back.
    QString s;
    for (const auto& [k, t] : Names)
        if (k == Kind) s = t;
    return s;
}

TPropertyNames AllNames(const QString& Name)
{
    return {{pntDataName, Name}, {pntJSONName, Name}, {pntDisplayName, Name}};
}
}  // namespace

bool JsonTextToDouble(const QString& Text, double& Value)
{
    // The plain reading is tried first, and a comma is taken as the decimal mark only if it is the
    // single one and there is no point. "1,5" gives 1.5 and "1,234" gives 1.234, while "1,234.5"
    // and "1,2,3" return false.
    bool ok = false;
    const QString t = Text.trimmed();
    Value = t.toDouble(&ok);
    if (!ok) {
        QString c = t;
        c.replace(u',', u'.');
        if (t.count(u',') == 1 && !t.contains(u'.')) Value = c.toDouble(&ok);
    }
    return ok;
}

QString JsonDateTime(double DateTime)
{
    // The fields are written as they are decoded, with a Z but without any shift from local time.
    // JsonToDateTime reads a Z as UTC, so the same clock time comes back.
    uint16_t y, m, d, h, n, s, ms;
    DecodeDateTime(DateTime, y, m, d, h, n, s, ms);
    return QString::asprintf("%.4d-%.2d-%.2dT%.2d:%.2d:%.2d.%.3dZ", y, m, d, h, n, s, ms);
}

double JsonToDateTime(const QString& Text)
{
    // With "Z" or an offset at its UTC instant; without one as written, never on this
    // machine's clock. A date alone is its midnight.
    TSourceTime t;
    // A date alone is completed before parsing: "2024-03-01" is passed on as "2024-03-01T00:00".
    // Text the parser refuses ends in an EConvertError rather than in a default time.
    const bool dateOnly = QRegularExpression(QStringLiteral(R"(^\d{4}-\d{2}-\d{2}$)")).match(Text.trimmed()).hasMatch();
    if (!ReadIsoSourceTime(dateOnly ? Text.trimmed() + QStringLiteral("T00:00") : Text, t))
        throw EConvertError(QStringLiteral("\"%1\" is not a valid date and time").arg(Text));
    return t.Time;
}

QString JsonColor(int32_t Color)
{
    // The low byte holds red and the third byte blue, the reverse of the order in the text:
    // 0x112233 becomes "332211". Negative values stand for system colours and throw, which makes
    // the save of the item fail.
    if (Color < 0) throw ERangeError(QStringLiteral("Range check error: a system colour has no hexadecimal form"));
    return QString::asprintf("%.2X%.2X%.2X", Color & 0xFF, (Color >> 8) & 0xFF, (Color >> 16) & 0xFF);
}

int32_t JsonToColor(const QString& Text)
{
    bool ok = false;
    const uint v = Text.toUInt(&ok, 16);
    // The length limit keeps the value within 24 bits. The signs are tested separately because the
    // number parser would accept a leading plus.
    if (!ok || Text.isEmpty() || Text.size() > 6 || Text.startsWith(u'+') || Text.startsWith(u'-'))
        throw EConvertError(QStringLiteral("'%1' is not a valid colour (six hexadecimal digits RRGGBB)").arg(Text));
    // Swaps the outer bytes and leaves green in the middle: "FF8000" is parsed as 0xFF8000 and
    // returned as 0x0080FF, the inverse of JsonColor.
    return int32_t(((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF));
}

QString RunningJsonVersion()
{
    // The product name is cut off so that the rest can be split at the points and compared as
    // numbers. Without settings the result is empty.
    QString v = Settings() ? Settings()->ProductVersion() : QString();
    v.remove(QStringLiteral("Kalorimax "));
    return v;
}

void CheckSaveVersion(const QString& Stored)
{
    // The parts are compared as numbers from the left and the first difference decides: 5.1.237 is
    // newer than 5.1.44, although "237" sorts before "44" as text. Only as many parts as both
    // versions have are looked at, so 5.1 against 5.1.9 counts as equal.
    const QString running = RunningJsonVersion();
    const QStringList a = Stored.split(u'.'), b = running.split(u'.');
    for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i) {
        double x = 0, y = 0;
        if (!JsonTextToDouble(a[i], x) || !JsonTextToDouble(b[i], y))
            throw EConvertError(QStringLiteral("'%1' is not a valid version").arg(Stored));
        if (x == y) continue;
        // Only a newer file is worth a message, and it stays a warning: the load goes on. An older
        // one returns silently, and the parts after the deciding one are not even parsed.
        if (x > y)
            Show(QStringLiteral("Serial object was saved in newer Kalorimax version %1 than the currently installed "
                                "Kalorimax version %2\nPlease be aware this may cause issues and/or dataloss")
                     .arg(Stored, running));
        return;
    }
}

// --- properties -----------------------------------------------------------------------------

TDataProperty::TDataProperty(const TPropInfo* RttiProp, TPropertyNames lNames)
    : Names(std::move(lNames)), DataType(KindOf(*RttiProp)), RttiProperty(RttiProp)
{
}

// A group has no value of its own; it only nests its sub-properties under one key. They read and
// write the same data object as the group itself.
TDataProperty::TDataProperty(const QString& Name, TDataPropertyList lSubProperties)
    : Names(AllNames(Name)), DataType(dthGrp), SubProperties(std::move(lSubProperties))
{
}

// Holds a value that belongs to no property of the data class. RttiProperty is not set here, and
// IsAbstract is what keeps WriteDataValue from following it.
TDataProperty::TDataProperty(TJsonValueType Type, TPropertyNames lNames, QVariant lValue)
    : Names(std::move(lNames)), Value(std::move(lValue)), DataType(KindOf(Type)), IsAbstract(true), RttiType(Type)
{
}

// The template's callbacks do the work for such an array: one builds the elements from the data,
// one makes an empty element for reading JSON and one sets the finished array on the data.
TDataProperty::TDataProperty(const QString& Name, TArrayPropertyTemplate Template)
    : Names(AllNames(Name)), DataType(dthArr), IsAbstract(true), ArrTemplate(std::move(Template))
{
}

// An array of plain values: ReadArrayFromJson converts each element to ElementType, with no
// template involved.
TDataProperty::TDataProperty(TJsonValueType ElementType, const QString& Name)
    : Names(AllNames(Name)), DataType(dthArr), IsAbstract(true), RttiType(ElementType)
{
}

QString TDataProperty::DataName() const { return LastName(Names, pntDataName); }
QString TDataProperty::JsonName() const
{
    // An array element may carry only a display name. Both fallbacks are then empty, and the
    // writer and the reader take an empty JSON name to mean a value without a key.
    const QString s = LastName(Names, pntJSONName);
    return s.isEmpty() ? DataName() : s;
}
QString TDataProperty::DisplayName() const
{
    const QString s = LastName(Names, pntDisplayName);
    return s.isEmpty() ? JsonName() : s;
}

TDataProperty* TDataProperty::Sub(const QString& Name) const
{
    // Looks only at the direct children and by JSON name, not data name. The pointer is borrowed
    // and stays valid as long as this property keeps the child.
    for (const auto& p : SubProperties)
        if (p->JsonName() == Name) return p.get();
    return nullptr;
}

void TDataProperty::ReadDataValue(TPersistent& Data)
{
    // Fills the tree from the data. An abstract single value matches none of these branches and
    // keeps what it was given.
    if (DataType == dthGrp) {
        for (auto& p : SubProperties) p->ReadDataValue(Data);
    } else if (DataType == dthArr) {
        // The callback's result replaces the children from an earlier read, so reading again does
        // not double the elements. Without a callback the existing children stay.
        if (ArrTemplate.GetDataSubPropertiesFunc) SubProperties = ArrTemplate.GetDataSubPropertiesFunc(Data);
    } else if (RttiProperty) {
        const TPropInfo& p = *RttiProperty;
        if (p.IsOrdinal())
            Value = qlonglong(p.GetOrd(Data));
        else if (p.Kind == TPropKind::pkFloat)
            Value = p.GetFloat(Data);
        else if (p.Kind == TPropKind::pkString)
            Value = p.GetStr(Data);
        else
            throw Exception(QStringLiteral("Unsupported property type"));
    }
}

void TDataProperty::WriteDataValue(TPersistent& Data)
{
    // Each property catches its own failure, so one refused value is reported and the remaining
    // ones are still set. Sub-properties do the same for themselves, so what arrives here from a
    // group or array is mainly a failure of the set callback.
    try {
        if (IsAbstract || DataType == dthGrp) {
            // A set callback takes over the whole subtree; the children are written one by one
            // only if there is none.
            if (ArrTemplate.SetDataSubPropertiesFunc)
                ArrTemplate.SetDataSubPropertiesFunc(Data, *this);
            else
                for (auto& p : SubProperties) p->WriteDataValue(Data);
            return;
        }
        const TPropInfo& p = *RttiProperty;
        if (p.IsOrdinal()) {
            // If the key was missing in the JSON, Value is still invalid and the property is set
            // to 0, not left at the new object's default. Floats become 0.0 and strings empty in
            // the same way.
            const int64_t v = Value.isValid() ? Value.toLongLong() : 0;
            // Booleans skip the range because any nonzero value becomes true below, and colours
            // because they use the full 32 bits. A range whose maximum is not above its minimum
            // counts as no limit.
            if (p.Kind != TPropKind::pkBoolean && !p.ColorIdents && (v < p.MinValue || v > p.MaxValue) &&
                p.MaxValue > p.MinValue)
                throw ERangeError(QStringLiteral("%1 is out of range").arg(v));
            // Enumerations are checked against their number of values as well: with three values,
            // 0 to 2 pass and 3 throws.
            if (p.Enum && (v < 0 || v >= p.Enum->Count()))
                throw ERangeError(QStringLiteral("%1 is not a value of %2").arg(v).arg(p.Enum->TypeName()));
            p.SetOrd(Data, p.Kind == TPropKind::pkBoolean ? int64_t(v != 0) : v);
        } else if (p.Kind == TPropKind::pkFloat) {
            p.SetFloat(Data, Value.isValid() ? Value.toDouble() : 0.0);
        } else if (p.Kind == TPropKind::pkString) {
            p.SetStr(Data, Value.toString());
        }
    } catch (const std::exception& e) {
        Show(QStringLiteral("Could not set property %1. %2").arg(DisplayName(), QString::fromUtf8(e.what())));
    }
}

// --- serializable items ---------------------------------------------------------------------

TSerializableItem::TSerializableItem() : SaveVersion(RunningJsonVersion()) {}

bool TSerializableItem::IsDataFitting(const TPersistent& Data) const { return Data.ClassType().InheritsFrom(DataClass()); }

std::unique_ptr<TDataSerializer> TSerializableItem::MakeSerializer() const { return std::make_unique<TDataSerializer>(); }

void TSerializableItem::CheckPropertyNames(TPropertyNames& Names)
{
    if (Names.empty()) throw Exception(QStringLiteral("Property names not defined"));
    // Without a data name the first entry serves as one, whatever its kind: a list with only the
    // JSON name "Name" gets the data name "Name" too. NewDataProperty does not fill this gap but
    // throws.
    if (LastName(Names, pntDataName).isEmpty()) Names.emplace_back(pntDataName, Names.front().second);
}

std::unique_ptr<TDataProperty> TSerializableItem::NewDataProperty(TPropertyNames Names) const
{
    if (Names.empty()) throw Exception(QStringLiteral("Property names not defined"));
    const QString dataName = LastName(Names, pntDataName);
    if (dataName.isEmpty()) throw Exception(QStringLiteral("BaseData property name not defined"));
    // The name is resolved when the item is built, so a misspelt property fails at once and not at
    // the first save. "Color" bypasses the class table and uses the shared entry above.
    const TPropInfo* p = dataName == QLatin1String("Color") ? &ColorPropInfo() : DataClass().Properties().Find(dataName);
    if (!p) throw Exception(QStringLiteral("%1 has no property %2").arg(DataClass().ClassName(), dataName));
    return std::make_unique<TDataProperty>(p, std::move(Names));
}

void TSerializableItem::ReadPropertiesFromData(TPersistent& Data)
{
    // The first failure ends the read, unlike in WritePropertiesToData, where a failing property
    // is reported and the next one follows.
    for (auto& p : PropertyList) {
        try {
            p->ReadDataValue(Data);
        } catch (const std::exception& e) {
            const QString msg = QStringLiteral("An error occured while reading Data for %1's property %2.\n%3")
                                    .arg(DataClass().ClassName(), p->DisplayName(), QString::fromUtf8(e.what()));
            // The caller must not write a text of half-read values.
            throw Exception(msg);
        }
    }
    // Reached only when the whole list was read, so an override can rely on complete values.
    AfterReadFromData();
}

void TSerializableItem::WritePropertiesToData(TPersistent& Data)
{
    for (auto& p : PropertyList) p->WriteDataValue(Data);
}

TSerializableData::TSerializableData()
{
    // While this constructor runs, DataClass() resolves to the version of this class even if a
    // derived item is being built. DataName and Description must therefore be properties of
    // TKVBaseData itself.
    PropertyList.push_back(NewDataProperty({{pntDataName, QStringLiteral("DataName")}, {pntJSONName, QStringLiteral("Name")}}));
    PropertyList.push_back(NewDataProperty({{pntDataName, QStringLiteral("Color")}, {pntJSONName, QStringLiteral("Hex color")}}));
    PropertyList.push_back(NewDataProperty({{pntDataName, QStringLiteral("Description")}, {pntJSONName, QStringLiteral("Comment")}}));
}

const TClassInfo& TSerializableData::DataClass() const { return TKVBaseData::StaticClassInfo(); }

// The new object belongs to the caller; SerialItemToData passes the pointer on without keeping it.
TPersistent* TSerializableData::CreateData() { return new TKVBaseData(); }

// --- writing --------------------------------------------------------------------------------

namespace {
void WriteValue(TKxJsonTextWriter& W, const TDataProperty& P)
{
    // Only dthSimple can come out as null. The typed cases convert an invalid value to zero first:
    // an ordinal gives 0 and a colour "000000".
    const QVariant& v = P.Value;
    switch (P.DataType) {
    case dthDT: W.String(JsonDateTime(v.toDouble())); return;
    case dthColor: W.String(JsonColor(int32_t(v.toLongLong()))); return;
    case dthOrd: W.Integer(v.toLongLong()); return;
    default: break;
    }
    if (!v.isValid()) {
        W.Null();
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Double: W.Number(v.toDouble()); return;
    case QMetaType::QString: W.String(v.toString()); return;
    case QMetaType::Bool: W.Boolean(v.toBool()); return;
    case QMetaType::LongLong:
    case QMetaType::Int: W.Integer(v.toLongLong()); return;
    default: throw Exception(QStringLiteral("Unsupported value type"));
    }
}

void WritePropertyToJson(TKxJsonTextWriter& W, const TDataProperty& P, const TDataProperty*& Current)
{
    // Points to the property reached last, at whatever depth, so that SerialItemToJSON can name it
    // if a value throws.
    Current = &P;
    const QString key = P.JsonName();
    if (!key.isEmpty()) W.Key(key);
    if (P.DataType == dthGrp || P.DataType == dthArr) {
        const bool before = W.Indented();
        if (P.DataType == dthArr) W.SetIndented(true);
        P.DataType == dthGrp ? W.StartObject() : W.StartArray();
        for (const auto& s : P.SubProperties) {
            // The layout is chosen per child: groups and arrays are indented, simple values are
            // not, which keeps a list of numbers together instead of giving each its own line.
            W.SetIndented(s->DataType == dthGrp || s->DataType == dthArr);
            WritePropertyToJson(W, *s, Current);
        }
        P.DataType == dthGrp ? W.EndObject() : W.EndArray();
        // Puts back the caller's setting. Otherwise the closing bracket of the enclosing group or
        // array would follow the setting of a child of this one.
        W.SetIndented(before);
        return;
    }
    WriteValue(W, P);
}
}  // namespace

std::unique_ptr<TSerializableItem> TDataSerializer::DataToSerialItem(TPersistent& Data, std::unique_ptr<TSerializableItem> Item)
{
    // The item is filled from the data and handed back; a failed read throws and the item is
    // released with it.
    Item->ReadPropertiesFromData(Data);
    return Item;
}

void TDataSerializer::SerialItemToJSON(TSerializableItem& Item, QString& Text)
{
    TKxJsonTextWriter w(4, TKxJsonTextWriter::nfBare);
    const TDataProperty* current = nullptr;
    try {
        w.StartObject();
        w.Key(QStringLiteral("SaveVersion"));
        w.String(Item.SaveVersion);
        for (const auto& p : Item.PropertyList) {
            w.SetIndented(true);
            WritePropertyToJson(w, *p, current);
        }
        w.SetIndented(true);
        WriteAdditionalJson(Item, w);
        w.EndObject();
    } catch (const std::exception& e) {
        // An unfinished text is no file anyone can read: report it and keep nothing.
        throw Exception(QStringLiteral("An error occured while writing JSON for %1's property %2.\n%3")
                            .arg(Item.DataClass().ClassName(), current ? current->DisplayName() : QString(),
                                 QString::fromUtf8(e.what())));
    }
    // Assigned only after the text is finished, so a failed save leaves the caller's Text as it
    // was.
    Text = QString::fromUtf8(w.Text());
}

// --- reading --------------------------------------------------------------------------------

namespace {
QVariant JsonToValue(const TKxJsonValue& V, TJsonValueType Type, const QString& What)
{
    switch (Type) {
    case TJsonValueType::jvInteger: return qlonglong(V.AsInteger(What));
    case TJsonValueType::jvBoolean: return V.AsBool(What);
    case TJsonValueType::jvText: return V.AsText(What);
    case TJsonValueType::jvDateTime: return JsonToDateTime(V.AsString(What));
    case TJsonValueType::jvDouble: {
        if (V.IsNumber()) return V.AsDouble(What);
        // A number written as text (either decimal mark), or the empty text of "none";
        // anything else is no number and no stand-in for one.
        const QString text = V.AsString(What);
        // "1,5" gives 1.5. Empty text fails the conversion and then becomes the largest double,
        // which stands for "none"; an invalid value would not do, since WriteDataValue turns that
        // into 0.0.
        double d = 0;
        if (JsonTextToDouble(text, d)) return d;
        if (text.trimmed().isEmpty()) return std::numeric_limits<double>::max();
        throw EConvertError(QStringLiteral("\"%1\": '%2' is not a number").arg(What, text));
    }
    case TJsonValueType::jvNone: break;
    }
    return {};
}

TJsonValueType TypeOfBound(const TPropInfo& p)
{
    // Asked only for bound properties of type dthSimple. A kind that fits nothing here gives
    // jvNone, and its value stays invalid.
    switch (p.Kind) {
    case TPropKind::pkFloat: return TJsonValueType::jvDouble;
    case TPropKind::pkString:
    case TPropKind::pkChar: return TJsonValueType::jvText;
    case TPropKind::pkBoolean: return TJsonValueType::jvBoolean;
    default: return p.IsOrdinal() ? TJsonValueType::jvInteger : TJsonValueType::jvNone;
    }
}

// Declared ahead because arrays and properties call each other for nested content.
void ReadPropertyFromJson(TDataProperty& P, const TKxJsonValue& Obj);

void ReadArrayFromJson(TDataProperty& P, const TKxJsonValue& Arr)
{
    if (!Arr.IsArray())
        throw EConvertError(QStringLiteral("\"%1\" must be an array, not %2").arg(P.DisplayName(), TKxJsonValue::TypeName(Arr.Type())));
    for (const TKxJsonValue& e : Arr.Elements()) {
        if (P.ArrTemplate.GetJSONTemplateFunc) {
            // Every element needs a node of its own, so the template is called once per element
            // and not reused.
            std::unique_ptr<TDataProperty> el = P.ArrTemplate.GetJSONTemplateFunc();
            // A nested array has no key to look up and is read directly from the element. For
            // other elements an empty JSON name makes the element itself the value; with a name,
            // it is looked up inside the element.
            if (el->DataType == dthArr)
                ReadArrayFromJson(*el, e);
            else
                ReadPropertyFromJson(*el, e);
            // Elements are appended, never cleared first, so the property must come here without
            // children. An item is meant to be read into once.
            P.SubProperties.push_back(std::move(el));
        } else if (P.RttiType != TJsonValueType::jvNone) {
            // The element gets only the display name of the array: messages can name it, and its
            // empty JSON name makes the writer put it out without a key.
            P.SubProperties.push_back(std::make_unique<TDataProperty>(P.RttiType, TPropertyNames{{pntDisplayName, P.DisplayName()}},
                                                                      JsonToValue(e, P.RttiType, P.DisplayName())));
        }
    }
}

void ReadPropertyFromJson(TDataProperty& P, const TKxJsonValue& Obj)
{
    const QString key = P.JsonName();
    const TKxJsonValue* v = &Obj;
    if (!key.isEmpty()) {
        if (!Obj.IsObject())
            throw EConvertError(QStringLiteral("\"%1\" must be read from an object, not %2").arg(key, TKxJsonValue::TypeName(Obj.Type())));
        v = Obj.Find(key);
        // A missing key is only a warning, and the value stays invalid. For a missing group there
        // is a single message, and none for the properties inside it. A value of the wrong type,
        // in contrast, throws and ends the load.
        if (!v) {
            Show(QStringLiteral("Warning: missing properties.\nProperty named \"%1\" not found in JSON object").arg(key));
            return;
        }
    }
    const QString what = P.DisplayName();
    switch (P.DataType) {
    case dthDT: P.Value = JsonToDateTime(v->AsString(what)); return;
    case dthColor: P.Value = qlonglong(JsonToColor(v->AsString(what))); return;
    case dthOrd: P.Value = qlonglong(v->AsInteger(what)); return;
    case dthGrp:
        if (!v->IsObject())
            throw EConvertError(QStringLiteral("\"%1\" must be an object, not %2").arg(what, TKxJsonValue::TypeName(v->Type())));
        for (auto& s : P.SubProperties) ReadPropertyFromJson(*s, *v);
        return;
    case dthArr: ReadArrayFromJson(P, *v); return;
    case dthSimple:
        P.Value = JsonToValue(*v, P.RttiProperty ? TypeOfBound(*P.RttiProperty) : P.RttiType, what);
        return;
    }
}
}  // namespace

void TDataSerializer::ReadObject(const TKxJsonValue& Root, TSerializableItem& Item, bool CheckVersion)
{
    if (!Root.IsObject())
        throw EConvertError(QStringLiteral("The file holds %1, not a JSON object").arg(TKxJsonValue::TypeName(Root.Type())));
    // The constructor has set the running version. It is cleared so that a file without this key
    // does not pass for one saved by the running version.
    Item.SaveVersion.clear();
    if (const TKxJsonValue* sv = Root.Find(QStringLiteral("SaveVersion")); sv && sv->IsString()) {
        Item.SaveVersion = sv->AsString(QStringLiteral("SaveVersion"));
        if (CheckVersion) CheckSaveVersion(Item.SaveVersion);
    }
    for (auto& p : Item.PropertyList) ReadPropertyFromJson(*p, Root);
    // Comes last, so an override finds the listed properties already filled.
    ReadAdditionalJson(Item, Root);
}

std::unique_ptr<TSerializableItem> TDataSerializer::JsonToSerialItem(const QString& Text, std::unique_ptr<TSerializableItem> Item)
{
    ReadObject(TKxJsonValue::Parse(Text), *Item, true);
    return Item;
}

TPersistent* TDataSerializer::SerialItemToData(TSerializableItem& Item)
{
    TPersistent* data = Item.CreateData();
    auto* bd = dynamic_cast<TKVBaseData*>(data);
    // Taken before the properties are written and before MakeSubdataUnique, so that
    // AfterDataLoaded gets the id the object had when it was created.
    const uint32_t oldId = bd ? bd->UniqueID() : 0;
    Item.WritePropertiesToData(*data);
    TKVMain* alt = CurrentKVMain();
    if (bd && alt) {
        // The follow-up is needed only if the new object already has a node in the current main
        // data. Otherwise, or without main data, it is returned just as the properties left it.
        if (TKVSubData* node = alt->GetSubData(bd)) {
            alt->MakeSubdataUnique(node, false);
            AfterDataLoaded(*bd, oldId);
            if (KVMainHooks().UpdateOverview) KVMainHooks().UpdateOverview(node);
        }
    }
    return data;
}

// --- registry and entry points --------------------------------------------------------------

std::unique_ptr<TSerializableItem> FindSerialItemClassByData(const TPersistent& Data)
{
    // The last class that fits wins: the time-series forms before the generic form.
    if (auto ts = TimeSeriesSerialItemForData(Data)) return ts;
    // Data that fits no form gives null, and SaveDataAsJsonText then returns an empty extension
    // and leaves its Text alone.
    if (Data.ClassType().InheritsFrom(TKVBaseData::StaticClassInfo()) && !IsExtCondItem(Data))
        return std::make_unique<TSerializableData>();
    return nullptr;
}

std::unique_ptr<TSerializableItem> FindSerialItemClassByExtension(const QString& Text, const QString& Extension)
{
    // The extension may come with or without the leading point, but upper and lower case must
    // match: "KXJSON" and ".KXJSON" are accepted, "kxjson" is not.
    auto is = [&](const QString& e) { return Extension == e || Extension == QLatin1Char('.') + e; };
    if (is(QStringLiteral("KXJSON"))) return std::make_unique<TSerializableData>();
    // This extension is shared by several time-series forms, so the content has to decide which
    // one it is.
    if (is(QStringLiteral("kxwj"))) return TimeseriesClassFromContent(Text);
    return nullptr;
}

QString SaveDataAsJsonText(TPersistent& Data, QString& Text)
{
    std::unique_ptr<TSerializableItem> cls = FindSerialItemClassByData(Data);
    if (!cls) return {};
    // The extension and the serializer must both be taken from cls before it is moved into
    // DataToSerialItem; afterwards the pointer is null. A non-empty result also tells the caller
    // that Text was written.
    const QString ext = cls->FileExtension();
    std::unique_ptr<TDataSerializer> ser = cls->MakeSerializer();
    std::unique_ptr<TSerializableItem> item = ser->DataToSerialItem(Data, std::move(cls));
    ser->SerialItemToJSON(*item, Text);
    return ext;
}

TPersistent* LoadDataFromJsonFile(const QString& FileName)
{
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly)) throw EInOutError(QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, f.errorString()));
    const QString text = DecodeJsonFileBytes(f.readAll());
    // Only the part after the last point counts: "a.b.kxwj" gives "kxwj".
    const QString suffix = QFileInfo(FileName).suffix();
    try {
        std::unique_ptr<TSerializableItem> cls = FindSerialItemClassByExtension(text, QLatin1Char('.') + suffix);
        // Null means an extension or content that no form handles, while a file that cannot be
        // opened or read as its form throws.
        if (!cls) return nullptr;
        std::unique_ptr<TDataSerializer> ser = cls->MakeSerializer();
        std::unique_ptr<TSerializableItem> item = ser->JsonToSerialItem(text, std::move(cls));
        return ser->SerialItemToData(*item);
    } catch (const Exception& e) {
        // Adds the file name for the user. The result is a plain Exception, so callers cannot tell
        // a conversion error from another one by its type.
        throw Exception(QStringLiteral("Cannot load \"%1\":\n%2").arg(FileName, e.Message()));
    }
}

void WriteJsonFile(const QString& FileName, const QString& Text)
{
    // The three bytes in front are the UTF-8 byte order mark, which tells editors and other
    // readers the encoding.
    WriteWholeFile(FileName, QByteArray("\xEF\xBB\xBF") + Text.toUtf8());
}

}  // namespace kx
