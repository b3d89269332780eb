#include "document/ConversionUnits.h"

#include "foundation/axsDialogs.h"

#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtCore/QReadWriteLock>

#include <array>
#include <atomic>
#include <optional>

namespace kx {

namespace {

struct TConvTypeEntry {
    QString Description;
    TConvFamily Family = CIllegalConvFamily;
    double Factor = 1;
    TConversionProc ToCommon = nullptr;
    TConversionProc FromCommon = nullptr;
    bool Registered = false;
};
struct TConvFamilyEntry {
    QString Description;
    bool Registered = false;
};

struct TConvRegistry {
    QReadWriteLock Lock;
    std::vector<TConvFamilyEntry> Families{TConvFamilyEntry{}};  // slot 0: illegal
    std::vector<TConvTypeEntry> Types{TConvTypeEntry{}};
    QHash<QString, TConvType> TypeByUpper;
    // Rises with every registration and unregistration (under the lock): what a cache
    // of look-ups checks.
    std::atomic<uint64_t> Generation{1};
};
TConvRegistry& Reg()
{
    static TConvRegistry r;
    return r;
}

const TConvTypeEntry* TypeEntry(const TConvRegistry& r, TConvType t)
{
    if (t == CIllegalConvType || t >= r.Types.size() || !r.Types[t].Registered) return nullptr;
    return &r.Types[t];
}

TConvType AddType(TConvTypeEntry e)
{
    TConvRegistry& r = Reg();
    QWriteLocker lock(&r.Lock);
    if (e.Family == CIllegalConvFamily || e.Family >= r.Families.size() || !r.Families[e.Family].Registered)
        throw EConversionError(QStringLiteral("Invalid conversion family"));
    const QString upper = e.Description.toUpper();
    if (r.TypeByUpper.contains(upper))
        throw EConversionError(QStringLiteral("Conversion type (%1) already registered").arg(e.Description));
    e.Registered = true;
    r.Types.push_back(std::move(e));
    r.Generation.fetch_add(1, std::memory_order_acq_rel);
    const TConvType id = TConvType(r.Types.size() - 1);
    r.TypeByUpper.insert(upper, id);
    return id;
}

}  // namespace

TConvFamily RegisterConversionFamily(const QString& Description)
{
    TConvRegistry& r = Reg();
    QWriteLocker lock(&r.Lock);
    for (size_t i = 1; i < r.Families.size(); ++i)
        if (r.Families[i].Registered && r.Families[i].Description.compare(Description, Qt::CaseInsensitive) == 0)
            throw EConversionError(QStringLiteral("Conversion family (%1) already registered").arg(Description));
    r.Families.push_back(TConvFamilyEntry{Description, true});
    r.Generation.fetch_add(1, std::memory_order_acq_rel);
    return TConvFamily(r.Families.size() - 1);
}

TConvType RegisterConversionType(TConvFamily Family, const QString& Description, double Factor)
{
    return AddType(TConvTypeEntry{Description, Family, Factor, nullptr, nullptr, false});
}

TConvType RegisterConversionType(TConvFamily Family, const QString& Description, TConversionProc ToCommon,
                                 TConversionProc FromCommon)
{
    return AddType(TConvTypeEntry{Description, Family, 1, ToCommon, FromCommon, false});
}

void UnregisterConversionFamily(TConvFamily Family)
{
    TConvRegistry& r = Reg();
    QWriteLocker lock(&r.Lock);
    if (Family == CIllegalConvFamily || Family >= r.Families.size()) return;
    r.Families[Family].Registered = false;
    r.Generation.fetch_add(1, std::memory_order_acq_rel);
    for (size_t i = 1; i < r.Types.size(); ++i) {
        TConvTypeEntry& t = r.Types[i];
        if (t.Registered && t.Family == Family) {
            t.Registered = false;
            r.TypeByUpper.remove(t.Description.toUpper());
        }
    }
}

bool DescriptionToConvType(const QString& Description, TConvType& Type)
{
    TConvRegistry& r = Reg();
    QReadLocker lock(&r.Lock);
    const auto it = r.TypeByUpper.constFind(Description.toUpper());
    if (it == r.TypeByUpper.constEnd()) return false;
    Type = it.value();
    return true;
}

bool DescriptionToConvFamily(const QString& Description, TConvFamily& Family)
{
    TConvRegistry& r = Reg();
    QReadLocker lock(&r.Lock);
    for (size_t i = 1; i < r.Families.size(); ++i)
        if (r.Families[i].Registered && r.Families[i].Description.compare(Description, Qt::CaseInsensitive) == 0) {
            Family = TConvFamily(i);
            return true;
        }
    return false;
}

QString ConvTypeToDescription(TConvType Type)
{
    TConvRegistry& r = Reg();
    QReadLocker lock(&r.Lock);
    const TConvTypeEntry* e = TypeEntry(r, Type);
    return e ? e->Description : QStringLiteral("[$%1]").arg(Type, 8, 16, QLatin1Char('0')).toUpper();
}

TConvFamily ConvTypeToFamily(TConvType Type)
{
    TConvRegistry& r = Reg();
    QReadLocker lock(&r.Lock);
    const TConvTypeEntry* e = TypeEntry(r, Type);
    return e ? e->Family : CIllegalConvFamily;
}

double Convert(double Value, TConvType From, TConvType To)
{
    TConvRegistry& r = Reg();
    QReadLocker lock(&r.Lock);
    const TConvTypeEntry* a = TypeEntry(r, From);
    const TConvTypeEntry* b = TypeEntry(r, To);
    if (!a || !b || a->Family != b->Family)
        throw EConversionError(QStringLiteral("Incompatible conversion types [%1, %2]")
                                   .arg(a ? a->Description : QString::number(From), b ? b->Description : QString::number(To)));
    const double common = a->ToCommon ? a->ToCommon(Value) : Value * a->Factor;
    return b->FromCommon ? b->FromCommon(common) : common / b->Factor;
}

std::vector<TConvType> GetConvTypes(TConvFamily Family)
{
    TConvRegistry& r = Reg();
    QReadLocker lock(&r.Lock);
    std::vector<TConvType> result;
    for (size_t i = 1; i < r.Types.size(); ++i)
        if (r.Types[i].Registered && r.Types[i].Family == Family) result.push_back(TConvType(i));
    return result;
}

uint64_t ConversionRegistryGeneration() { return Reg().Generation.load(std::memory_order_acquire); }
const std::atomic<uint64_t>& ConversionRegistryGenerationCounter() { return Reg().Generation; }

// --- the program's table -----------------------------------------------------------

namespace {

double KelvinToCelsius(double x) { return x - 273.15; }
double CelsiusToKelvin(double x) { return x + 273.15; }
double FahrenheitToCelsius(double x) { return (x - 32) * 5 / 9; }
double CelsiusToFahrenheit(double x) { return x * 9 / 5 + 32; }
double Identity(double x) { return x; }

struct TUnitRow {
    const char* Key;
    double Factor;  // ignored where To is set
    const char* LongName;
    const char* Symbol;  // UTF-8
    TConversionProc To = nullptr;
    TConversionProc From = nullptr;
};
struct TFamilyRows {
    const char* Family;
    std::vector<TUnitRow> Units;
};

const std::vector<TFamilyRows>& TableRows()
{
    static const std::vector<TFamilyRows> rows{
        {"Energy",
         {{"kWh", 0.001, "kilo Watt hour", "kWh"},
          {"MWh", 1, "Mega Watt hour", "MWh"},
          {"MMBtu", 0.2930710386613453, "Million British thermal units", "MMBtu"},
          {"MBtu", 0.0002930710386613453, "Thousand British thermal units", "MBtu"},
          {"Btu", 2.930710386613453e-7, "British thermal unit", "Btu"},
          {"TJ", 277.77777777777777, "Tera Joule", "TJ"},
          {"GJ", 0.2777777777777778, "Giga Joule", "GJ"},
          {"MJ", 0.0002777777777777778, "Mega Joule", "MJ"},
          {"GCal", 1.1630003081950817, "Giga Calories", "GCal"},
          {"Ton-Hour", 0.003516, "Std. ton of refrigeration hours", "Ton-Hour"},
          {"lb", 0.0002843, "Pound Steam", "lb"}}},
        {"Power",
         {{"kW", 0.001, "kilo Watt", "kW"},
          {"MW", 1, "Mega Watt", "MW"},
          {"MBtu/h", 0.0002930710386613453, "Thousand British thermal units per hour", "MBtu/h"},
          {"MMBtu/h", 0.2930710386613453, "Million British thermal units per hour", "MMBtu/h"},
          {"MJ/s", 1, "Mega Joule per second", "MJ/s"},
          {"kJ/s", 0.001, "Kilo Joule per second", "kJ/s"},
          {"Ton", 0.003516, "Std. ton of refrigeration", "Ton"},
          {"lb/h", 0.0002843, "Pound per hour steam", "lb/h"}}},
        {"Conductivity",
         {{"W/(m*K)", 1, "Watt/(meter*Celsius)", "W/(m*K)"},
          {"Btu/(h*ft*F)", 1 / 0.5777892051642799, "Btu/(hour*feet*Fahrenheit)", "Btu/(h*ft*F)"}}},
        {"Velocity", {{"m/s", 1, "Meter per second", "m/s"}, {"mph", 1 / 2.236936, "Miles per hour", "mph"}}},
        {"Pressure",
         {{"pascal", 1, "Pascal", "Pa"}, {"bar", 100000, "bar", "bar"}, {"psi", 6894.76, "Pounds per square inch", "psi"}}},
        {"PressureGradient",
         {{"pascalPerMeter", 1, "Pascal per meter", "Pa/m"},
          {"psiperFeet", 22620.59, "Pounds per square inch per foot", "psi/ft"}}},
        {"Temperature",
         {{"Celsius", 1, "Celcius", "\u00B0C", &Identity, &Identity},
          {"Kelvin", 1, "Kelvin", "K", &KelvinToCelsius, &CelsiusToKelvin},
          {"Fahrenheit", 1, "Fahrenheit", "\u00B0F", &FahrenheitToCelsius, &CelsiusToFahrenheit}}},
        {"Area", {{"SquareMeters", 1, "Square meter", "m\u00B2"}, {"SquareFeet", 0.09290304, "Square feet", "ft\u00B2"}}},
        {"Distance",
         {{"Millimeters", 0.001, "millimeters", "mm"},
          {"Meters", 1, "Meter", "m"},
          {"Inches", 0.0254, "inch", "in"},
          {"Feet", 0.3048, "feet", "ft"}}},
        // The long name of cubic feet is our own choice ("Cubic feet").
        {"Volume", {{"CubicMeters", 1, "Cubic meter", "m\u00B3"}, {"CubicFeet", 0.028316846592, "Cubic feet", "ft\u00B3"}}},
        {"Mass",
         {{"Grams", 1, "Grams", "g"},
          {"Kilograms", 1000, "Kilograms", "kg"},
          {"MetricTons", 1000000, "Metric Tons", "tonne"},
          {"Pounds", 453.59237, "Pounds", "lb"}}},
    };
    return rows;
}

struct TKXTable {
    TKXConvUnits Families{};
    QHash<QString, QString> LongNames;  // key -> long name
    QHash<QString, QString> Symbols;    // key -> symbol
    std::vector<TUnitSelectionList> Lists;
};

TKXTable BuildTable()
{
    TKXTable t;
    TConvFamily* familySlots[] = {&t.Families.cbEnergy,   &t.Families.cbPower,    &t.Families.cbConductivity,
                            &t.Families.cbVelocity, &t.Families.cbPressure, &t.Families.cbPressureGradient,
                            &t.Families.cbTemperature, &t.Families.cbArea,  &t.Families.cbDistance,
                            &t.Families.cbVolume,   &t.Families.cbMass};
    size_t i = 0;
    for (const TFamilyRows& fam : TableRows()) {
        const TConvFamily f = RegisterConversionFamily(QString::fromLatin1(fam.Family));
        *familySlots[i++] = f;
        for (const TUnitRow& u : fam.Units) {
            const QString key = QString::fromUtf8(u.Key);
            if (u.To)
                RegisterConversionType(f, key, u.To, u.From);
            else
                RegisterConversionType(f, key, u.Factor);
            t.LongNames.insert(key, QString::fromUtf8(u.LongName));
            t.Symbols.insert(key, QString::fromUtf8(u.Symbol));
        }
    }
    t.LongNames.insert(QStringLiteral("\u00B0F"), t.LongNames.value(QStringLiteral("Fahrenheit")));
    t.LongNames.insert(QStringLiteral("kg"), t.LongNames.value(QStringLiteral("Kilograms")));

    auto familyKeys = [](const char* family) {
        for (const TFamilyRows& fam : TableRows())
            if (qstrcmp(fam.Family, family) == 0) {
                std::vector<TUnitListItem> items;
                for (const TUnitRow& u : fam.Units) items.push_back({QString::fromUtf8(u.Key), QString()});
                return items;
            }
        return std::vector<TUnitListItem>{};
    };
    auto withSymbols = [&t](std::initializer_list<const char*> keys) {
        std::vector<TUnitListItem> items;
        for (const char* k : keys) {
            const QString key = QString::fromLatin1(k);
            items.push_back({t.Symbols.value(key), key});
        }
        return items;
    };
    auto withPlaceholder = [](std::vector<TUnitListItem> items) {
        items.insert(items.begin(), TUnitListItem{QStringLiteral("Test"), QString()});
        return items;
    };
    t.Lists = {
        {QStringLiteral("cboEnergyRep"), familyKeys("Energy")},
        {QStringLiteral("cboEnergyFuelRep"), withPlaceholder(familyKeys("Energy"))},
        {QStringLiteral("cboPowerRep"), familyKeys("Power")},
        {QStringLiteral("cboPowerFuelRep"), withPlaceholder(familyKeys("Power"))},
        {QStringLiteral("cboTemperatureRep"), withSymbols({"Celsius", "Kelvin", "Fahrenheit"})},
        {QStringLiteral("cboDistanceRep"), withSymbols({"Meters", "Feet"})},
        {QStringLiteral("cboinsulationThicknessRep"), withSymbols({"Millimeters", "Inches"})},
        {QStringLiteral("cboAreaRep"), withSymbols({"SquareMeters", "SquareFeet"})},
        {QStringLiteral("cboVolumenRep"), withSymbols({"CubicMeters", "CubicFeet"})},
        {QStringLiteral("cboSpeedRep"), familyKeys("Velocity")},
        {QStringLiteral("cboConductivityRep"), familyKeys("Conductivity")},
        {QStringLiteral("cboMassRep"), withSymbols({"Grams", "Kilograms", "MetricTons", "Pounds"})},
        {QStringLiteral("cboPressure"), withSymbols({"pascal", "bar", "psi"})},
        {QStringLiteral("cboPressureGradient"), withSymbols({"pascalPerMeter", "psiperFeet"})},
    };
    return t;
}

const TKXTable& Table()
{
    static const TKXTable table = BuildTable();
    return table;
}

const QString& DictErrorText()
{
    static const QString text = QStringLiteral("kxUnitsDictList.TryGetValue(AString,Result) error");
    return text;
}

}  // namespace

const TKXConvUnits& InitKXConvUnits() { return Table().Families; }

TConvType KXConvType(const QString& Key)
{
    InitKXConvUnits();
    // The same few units are asked for over and over (a fuel's units in every hour's
    // payments): each thread keeps the answers for its latest keys while no unit was
    // registered or unregistered since.
    struct TEntry {
        QString Key;
        TConvType Type = CIllegalConvType;
        uint64_t Generation = 0;
    };
    thread_local std::array<TEntry, 8> cache;
    thread_local size_t next = 0;
    const uint64_t generation = Reg().Generation.load(std::memory_order_acquire);
    for (const TEntry& e : cache)
        if (e.Generation == generation && e.Key == Key) return e.Type;
    TConvType t = CIllegalConvType;
    if (!DescriptionToConvType(Key, t)) t = CIllegalConvType;
    cache[next] = TEntry{Key, t, generation};
    next = (next + 1) % cache.size();
    return t;
}

double ConvertOrDefault(double Value, TConvType FromUnit, TConvType ToUnit, double Default)
{
    InitKXConvUnits();
    try {
        return Convert(Value, FromUnit, ToUnit);
    } catch (const EConversionError&) {
        axsShowMessage(QStringLiteral("Conversion error: ") + ConvTypeToDescription(FromUnit) + QLatin1Char(' ') +
                       ConvTypeToDescription(ToUnit));
        return Default;
    }
}

QString PowerUnitOfEnergyUnit(const QString& EnergyKey)
{
    static const QHash<QString, QString> map{
        {"kWh", "kW"},       {"MWh", "MW"},     {"Btu", "MBtu/h"}, {"MBtu", "MBtu/h"}, {"MMBtu", "MMBtu/h"},
        {"MJ", "MJ/s"},      {"GJ", "MJ/s"},    {"TJ", "MJ/s"},    {"GCal", "kJ/s"},   {"lb", "lb/h"},
        {"Ton-Hour", "Ton"},
    };
    return map.value(EnergyKey);
}

QString UnitDescriptionText(const QString& Key)
{
    const auto& names = Table().LongNames;
    const auto it = names.constFind(Key);
    if (it == names.constEnd()) {
        axsShowMessage(DictErrorText());
        return QString();
    }
    return it.value();
}

QString UnitDisplayText(const QString& Key, const QString& Brackets)
{
    const auto& symbols = Table().Symbols;
    const auto it = symbols.constFind(Key);
    if (it == symbols.constEnd()) {
        axsShowMessage(DictErrorText());
        return QString();
    }
    if (Brackets == QLatin1String("[") || Brackets == QLatin1String("]")) return QStringLiteral(" [") + it.value() + ']';
    if (Brackets == QLatin1String("(") || Brackets == QLatin1String(")")) return QStringLiteral(" (") + it.value() + ')';
    return it.value();
}

const std::vector<TUnitSelectionList>& UnitSelectionLists() { return Table().Lists; }

const TUnitSelectionList* FindUnitSelectionList(const QString& Name)
{
    for (const auto& l : UnitSelectionLists())
        if (l.Name == Name) return &l;
    return nullptr;
}

}  // namespace kx
