#include "formula/KVCPersistent.h"

#include <mutex>

namespace kx {

KX_DEFINE_PERSISTENT_CLASS(TConversionItem, TPersistent)
KX_DEFINE_PERSISTENT_CLASS(TConversion, TPersistent)
KX_DEFINE_PERSISTENT_CLASS(TTZIPersistent, TPersistent)
KX_DEFINE_PERSISTENT_CLASS(TBinData, TPersistent)

// ---- conversion table ------------------------------------------------------------------

void TConversionItem::SetConvOutput(double value)
{
    if (value != FConvOutput) FLchanged = true;
    FConvOutput = value;
}

void TConversionItem::SetConvInput(double value)
{
    if (value != FConvInput) FLchanged = true;
    FConvInput = value;
}

void TConversionItem::Assign(const TPersistent& source)
{
    if (auto* s = dynamic_cast<const TConversionItem*>(&source)) {
        FConvInput = s->FConvInput;
        FConvOutput = s->FConvOutput;
        return;
    }
    TPersistent::Assign(source);
}

void TConversionItem::WriteProperties(TWriter& writer) const
{
    // 0 is the default of both and is not written.
    if (FConvOutput != 0.0) {
        writer.WritePropName(QStringLiteral("ConvOutput"));
        writer.WriteFloat(FConvOutput);
    }
    if (FConvInput != 0.0) {
        writer.WritePropName(QStringLiteral("ConvInput"));
        writer.WriteFloat(FConvInput);
    }
}

bool TConversionItem::ReadProperty(const QString& name, TReader& reader)
{
    if (name.compare(QLatin1String("ConvOutput"), Qt::CaseInsensitive) == 0)
        SetConvOutput(reader.ReadFloat());
    else if (name.compare(QLatin1String("ConvInput"), Qt::CaseInsensitive) == 0)
        SetConvInput(reader.ReadFloat());
    else
        return false;
    return true;
}

TConversionItem& TConversionColl::Add()
{
    FItems.emplace_back();
    return FItems.back();
}

void TConversionColl::Assign(const TConversionColl& source)
{
    if (&source == this) return;
    FItems.clear();
    FItems.reserve(source.FItems.size());
    for (const TConversionItem& s : source.FItems) Add().Assign(s);
}

void TConversionColl::WriteCollection(TWriter& writer) const
{
    // Item properties carry no path of their own.
    const QString path = writer.PropPath();
    writer.SetPropPath(QString());
    writer.WriteValue(vaCollection);
    for (const TConversionItem& item : FItems) {
        writer.WriteListBegin();
        item.WriteProperties(writer);
        writer.WriteListEnd();
    }
    writer.WriteListEnd();
    writer.SetPropPath(path);
}

void TConversionColl::ReadCollection(TReader& reader)
{
    if (reader.ReadValue() != vaCollection) throw EFilerError(QStringLiteral("Invalid property value"));
    FItems.clear();
    while (!reader.EndOfList()) {
        // An optional item index precedes the list in the format; it does not matter here.
        const TValueType next = reader.NextValue();
        if (next == vaInt8 || next == vaInt16 || next == vaInt32) reader.ReadInteger();
        reader.ReadListBegin();
        TConversionItem& item = Add();
        while (!reader.EndOfList()) {
            const QString name = reader.ReadStr();
            if (!item.ReadProperty(name, reader))
                throw EFilerError(QStringLiteral("Error reading %1.%2: Property %2 does not exist")
                                      .arg(QStringLiteral("TConversionItem"), name));
        }
        reader.ReadListEnd();
    }
    reader.ReadListEnd();
}

double TConversion::GetConversionValue(double InterpolValue) const
{
    const int32_t n = FTableElements.Count();
    if (n == 0) return 0.0;
    int32_t k = 0;
    while (k < n && !(FTableElements[k].ConvInput() > InterpolValue)) ++k;
    if (k == 0) return FTableElements[0].ConvOutput();
    if (k == n) return FTableElements[n - 1].ConvOutput();
    const TConversionItem& a = FTableElements[k - 1];
    const TConversionItem& b = FTableElements[k];
    return a.ConvOutput() +
           (InterpolValue - a.ConvInput()) / (b.ConvInput() - a.ConvInput()) * (b.ConvOutput() - a.ConvOutput());
}

double TConversion::MaxValue() const
{
    double m = 0.0;
    for (int32_t i = 0; i < FTableElements.Count(); ++i)
        if (FTableElements[i].ConvOutput() > m) m = FTableElements[i].ConvOutput();
    return m;
}

void TConversion::Assign(const TPersistent& source)
{
    if (auto* s = dynamic_cast<const TConversion*>(&source)) {
        FTableElements.Assign(s->FTableElements);
        return;
    }
    TPersistent::Assign(source);
}

void TConversion::WriteProperties(TWriter& writer) const
{
    writer.WritePropName(QStringLiteral("TableElements"));
    FTableElements.WriteCollection(writer);
}

bool TConversion::ReadProperty(const QString& name, TReader& reader)
{
    if (name.compare(QLatin1String("TableElements"), Qt::CaseInsensitive) != 0) return false;
    FTableElements.ReadCollection(reader);
    return true;
}

// ---- time-zone rule --------------------------------------------------------------------

namespace {
struct TTZIField {
    const char* name;
    bool word;  // 16-bit field of a transition date, else a 32-bit bias
    uint16_t TSystemTime::*date;
    bool daylight;
    int32_t TTZI::*bias;
};
const TTZIField TZIFields[] = {
    {"TZStandardDateMonth", true, &TSystemTime::wMonth, false, nullptr},
    {"TZDaylightDateMonth", true, &TSystemTime::wMonth, true, nullptr},
    {"TZStandardDateWeek", true, &TSystemTime::wDay, false, nullptr},
    {"TZDaylightDateWeek", true, &TSystemTime::wDay, true, nullptr},
    {"TZStandardDateDayOfWeek", true, &TSystemTime::wDayOfWeek, false, nullptr},
    {"TZDaylightDateDayOfWeek", true, &TSystemTime::wDayOfWeek, true, nullptr},
    {"TZStandardDateHour", true, &TSystemTime::wHour, false, nullptr},
    {"TZDaylightDateHour", true, &TSystemTime::wHour, true, nullptr},
    {"TZStandardDateMinute", true, &TSystemTime::wMinute, false, nullptr},
    {"TZDaylightDateMinute", true, &TSystemTime::wMinute, true, nullptr},
    {"TZStandardBias", false, nullptr, false, &TTZI::StandardBias},
    {"TZDaylightBias", false, nullptr, false, &TTZI::DaylightBias},
    {"TZBias", false, nullptr, false, &TTZI::Bias},
};
}  // namespace

void TTZIPersistent::Assign(const TPersistent& source)
{
    if (auto* s = dynamic_cast<const TTZIPersistent*>(&source)) {
        FTimeZoneInfo = s->FTimeZoneInfo;
        return;
    }
    TPersistent::Assign(source);
}

QStringList TTZIPersistent::PropertyNames()
{
    QStringList names;
    for (const TTZIField& f : TZIFields) names << QLatin1String(f.name);
    return names;
}

void TTZIPersistent::WriteProperties(TWriter& writer) const
{
    for (const TTZIField& f : TZIFields) {
        writer.WritePropName(QLatin1String(f.name));
        if (f.word) {
            const TSystemTime& st = f.daylight ? FTimeZoneInfo.DaylightDate : FTimeZoneInfo.StandardDate;
            writer.WriteInteger(st.*f.date);
        } else {
            writer.WriteInteger(FTimeZoneInfo.*f.bias);
        }
    }
}

bool TTZIPersistent::ReadProperty(const QString& name, TReader& reader)
{
    for (const TTZIField& f : TZIFields) {
        if (name.compare(QLatin1String(f.name), Qt::CaseInsensitive) != 0) continue;
        const int64_t v = reader.ReadInt64();
        if (f.word) {
            if (v < 0 || v > 0xFFFF) throw ERangeError();
            TSystemTime& st = f.daylight ? FTimeZoneInfo.DaylightDate : FTimeZoneInfo.StandardDate;
            st.*f.date = static_cast<uint16_t>(v);
        } else {
            if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
                throw ERangeError();
            FTimeZoneInfo.*f.bias = static_cast<int32_t>(v);
        }
        return true;
    }
    return false;
}

// ---- binary blob --------------------------------------------------------------------

void TBinData::SetData(const TMemoryStream& Value)
{
    if (&Value == &FData) return;
    FData = TMemoryStream(Value.Bytes());
}

void TBinData::Assign(const TPersistent& source)
{
    if (auto* s = dynamic_cast<const TBinData*>(&source)) {
        SetData(s->FData);
        return;
    }
    TPersistent::Assign(source);
}

void TBinData::DefineProperties(TFiler& filer)
{
    filer.DefineBinaryProperty(
        ClassName(), [this](TStream& s) { FData.LoadFromStream(s); }, [this](TStream& s) { FData.SaveToStream(s); },
        FData.Size() > 0);
}

void RegisterKVCPersistentClasses()
{
    static std::once_flag once;
    std::call_once(once, [] { RegisterClass(TBinData::StaticClassInfo()); });
}

// ---- small helpers -----------------------------------------------------------------

void FillPowerUnitStrings(QStringList& Strings)
{
    Strings.clear();
    Strings << QStringLiteral("kW") << QStringLiteral("MW");
}

uint32_t DefaultSeriesColor(int32_t N)
{
    static const uint32_t Colors[20] = {
        0x008000, 0x0000ff, 0x00ffff, 0xff0000, 0xff00ff, 0x008080, 0xc0c0c0, 0x00ff00, 0xffff00, 0x800080,
        0x800000, 0x808080, 0x808080, 0x808000, 0xff00ff, 0x000080, 0x0000ff, 0x00ff00, 0xffff00, 0x800080,
    };
    if (N < 0) return 0x0000ff;
    return Colors[N % 20];
}

}  // namespace kx
