/*
 * Copies, streams and evaluates small persistent value classes, and supplies the unit texts and
 * series colours. The streamed form is set in DeclareProperties or, for the blob,
 * DefineProperties. An Assign here takes over a source of its own class and hands any other to
 * TPersistent::Assign. The conversion lookup walks its rows upwards, so their order decides the
 * result. One field table drives both the names and the accessors of the time-zone rule.
 */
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
    // The comparison has to come before the store, which would make both sides equal. Setting the
    // value already held leaves the flag as it was.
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
        // Written straight to the fields, since the setters would raise the change flag of the
        // target.
        FConvInput = s->FConvInput;
        FConvOutput = s->FConvOutput;
        return;
    }
    TPersistent::Assign(source);
}

void TConversionItem::DeclareProperties(TPropertyDecl<TConversionItem>& p)
{
    // Values arrive through the setters, so a property write that differs from the current value
    // marks the row as changed, unlike Assign.
    p.Prop("ConvOutput", &TConversionItem::FConvOutput, &TConversionItem::SetConvOutput);
    p.Prop("ConvInput", &TConversionItem::FConvInput, &TConversionItem::SetConvInput);
}

double TConversion::GetConversionValue(double InterpolValue) const
{
    const int32_t n = FTableElements.Count();
    if (n == 0) return 0.0;
    // Finds the first row whose input lies above the value. With several rows at one input, a
    // value equal to it passes them all and takes the last one's output. A NaN value passes every
    // row and so gives the last output.
    int32_t k = 0;
    while (k < n && !(FTableElements[k].ConvInput() > InterpolValue)) ++k;
    if (k == 0) return FTableElements[0].ConvOutput();
    if (k == n) return FTableElements[n - 1].ConvOutput();
    const TConversionItem& a = FTableElements[k - 1];
    const TConversionItem& b = FTableElements[k];
    // Row a was passed and row b stopped the search, so b's input is strictly greater and the
    // divisor is not zero. With rows (10, 100) and (20, 150), the value 15 gives 100 + 5 / 10 * 50
    // = 125.
    return a.ConvOutput() +
           (InterpolValue - a.ConvInput()) / (b.ConvInput() - a.ConvInput()) * (b.ConvOutput() - a.ConvOutput());
}

double TConversion::MaxValue() const
{
    // A table with only negative outputs, or with no rows, therefore gives 0.
    double m = 0.0;
    for (int32_t i = 0; i < FTableElements.Count(); ++i)
        if (FTableElements[i].ConvOutput() > m) m = FTableElements[i].ConvOutput();
    return m;
}

void TConversion::DeclareProperties(TPropertyDecl<TConversion>& p)
{
    p.Prop("TableElements", &TConversion::FTableElements);
}

// ---- time-zone rule --------------------------------------------------------------------

namespace {
struct TTZIField {
    const char* name;
    // Decides which member pointer is used: date together with daylight, or bias. The other
    // pointer is null and must not be applied.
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
        // Takes the whole record, including the parts of the dates that have no property.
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

void TTZIPersistent::DeclareProperties(TPropertyDecl<TTZIPersistent>& p)
{
    // No defaults: all 13 are always written.
    for (const TTZIField& f : TZIFields) {
        if (f.word) {
            const auto date = f.date;
            const bool daylight = f.daylight;
            // Generic so that one lambda serves both accessors: a const object yields a const date
            // for the getter, a mutable one a writable date for the setter.
            auto rec = [daylight](auto& o) -> auto& {
                return daylight ? o.FTimeZoneInfo.DaylightDate : o.FTimeZoneInfo.StandardDate;
            };
            p.Prop(
                f.name, [rec, date](const TTZIPersistent& o) -> uint16_t { return rec(o).*date; },
                [rec, date](TTZIPersistent& o, uint16_t v) { rec(o).*date = v; });
        } else {
            const auto bias = f.bias;
            p.Prop(
                f.name, [bias](const TTZIPersistent& o) -> int32_t { return o.FTimeZoneInfo.*bias; },
                [bias](TTZIPersistent& o, int32_t v) { o.FTimeZoneInfo.*bias = v; });
        }
    }
}

// ---- binary blob --------------------------------------------------------------------

void TBinData::SetData(const TMemoryStream& Value)
{
    // Reached when a blob is assigned to itself; its stream then stays untouched.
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
    // The stored name follows ClassName(), so renaming the class would change the name looked for
    // in existing streams.
    filer.DefineBinaryProperty(
        ClassName(), [this](TStream& s) { FData.LoadFromStream(s); }, [this](TStream& s) { FData.SaveToStream(s); },
        FData.Size() > 0);
}

void RegisterKVCPersistentClasses()
{
    static std::once_flag once;
    // Repeated or concurrent calls register the class once.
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
    // Tested first because the remainder of a negative number is not positive and could index
    // before the table. For N = 23 the index is 3, which gives 0xff0000, blue in this byte order.
    if (N < 0) return 0x0000ff;
    return Colors[N % 20];
}

}  // namespace kx
