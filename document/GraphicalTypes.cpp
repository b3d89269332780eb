/*
 * Turns shapes and unit types into display text, and resolves enumeration identifiers read from a
 * stream into current values. ReadLegacyEnumIdent takes the identifier from the reader and passes
 * it to EnumValueWithLegacy, which tries the current names first and then scans the legacy table
 * its caller hands in. The tables are constants and are handed out as spans, so callers own
 * nothing. An identifier that matches nothing goes to the reader's error handler, which decides
 * between a fallback value and an exception.
 */
#include "document/GraphicalTypes.h"

#include "platform/stream/Filer.h"

namespace kx {

QString GraphicalShapeToStr(TGraphicalShapes Value)
{
    switch (Value) {
    case gsKXV5Default: return QStringLiteral("Default");
    case gsKXV5Square: return QStringLiteral("Square");
    case gsKXV5Circle: return QStringLiteral("Circle");
    case gsKXV5Rectangle: return QStringLiteral("Rectangle");
    case gsKXV5Ellipse: return QStringLiteral("Ellipse");
    default: return QStringLiteral("<Not defined>");
    }
}

QString GraphicalUnitTypeToStr(TGraphicalUnitType Value)
{
    // Indexed by the enum value, so the strings must keep the order of TGraphicalUnitType:
    // gutMarket is 4 and gives "Market". A new kind needs its string here and a matching upper
    // bound in the check below.
    static const char* const names[] = {"None", "Store", "ECU", "RejectionUnit", "Market", "Demand", "Site", "Fuel"};
    if (Value < 0 || Value > gutFuelBus) return QStringLiteral("<Not defined>");
    return QString::fromLatin1(names[Value]);
}

namespace {
constexpr TOrdTypePair shapes[] = {
    {gsKXV5Default, "gsNone"},          {gsKXV5Default, "gsDiamond"}, {gsKXV5Default, "gsPic"},
    {gsKXV5Default, "GraphicalTypes"},  {gsKXV5Rectangle, "gsRectangle"}, {gsKXV5Circle, "gsEllipse"},
};
// Row order decides, because the first name containing the identifier wins: "gutElectricity" is
// part of both gutElectricityMarket and gutElectricityDemand and yields gutMarket, whose row comes
// first.
constexpr TOrdTypePair unitTypes[] = {
    {gutNone, "gutNotSet"},
    {gutStore, "gutFuelStore"},
    {gutStore, "gutHeatStorage"},
    {gutStore, "gutColdStore"},
    {gutStore, "gutProcHeatStore"},
    {gutStore, "gutBattery"},
    {gutStore, "gutHydroPowerStore"},
    {gutStore, "gutECars"},
    {gutECU, "gutCHP"},
    {gutECU, "gutBoiler"},
    {gutECU, "gutElHeatPump"},
    {gutECU, "gutUserDefined"},
    {gutECU, "gutWindfarm"},
    {gutECU, "gutSolarCollector"},
    {gutECU, "gutSolarPV"},
    {gutECU, "gutHeatExchanger"},
    {gutECU, "gutTubeSolarCollector"},
    {gutECU, "gutElectrolyzer"},
    {gutECU, "gutElBoiler"},
    {gutECU, "gutAbsorpCool"},
    {gutECU, "gutElectricalCool"},
    {gutRejectionUnit, "gutHeatBlowOff"},
    {gutRejectionUnit, "gutProcHeatBlowOff"},
    {gutRejectionUnit, "gutCoolingBlowOff"},
    {gutMarket, "gutFuel"},
    {gutMarket, "gutElectricityMarket"},
    {gutMarket, "gutElecFixedTariffMarket"},
    {gutMarket, "gutElecSpotMarket"},
    {gutMarket, "gutElecRegUpward"},
    {gutMarket, "gutElecRegDownward"},
    {gutMarket, "gutFuelMarket"},
    {gutDemand, "gutFuelConsumer"},
    {gutDemand, "gutDemand"},
    {gutDemand, "gutHeatDemand"},
    {gutDemand, "gutElectricityDemand"},
    {gutDemand, "gutCoolingDemand"},
    {gutDemand, "gutProcHeatDemand"},
    {gutSite, "gutSiteInSiteOverview"},
    {gutSite, "gutSiteInSite"},
};
constexpr TOrdTypePair connectionTypes[] = {
    {gctKXV5CornerLine, "gctNone"},
    {gctKXV5CornerLine, "gctEdgesLine"},
    {gctKXV5CornerLine, "gctBezierLine"},
    {gctKXV5CornerLine, "gctKXV5Line"},
};
}  // namespace

std::span<const TOrdTypePair> LegacyGraphicalShapes() { return shapes; }
std::span<const TOrdTypePair> LegacyGraphicalUnitTypes() { return unitTypes; }
std::span<const TOrdTypePair> LegacyGraphicalConnectionTypes() { return connectionTypes; }

int32_t EnumValueWithLegacy(const TEnumInfo& Info, std::span<const TOrdTypePair> Legacy, const QString& Ident)
{
    // Current names are exact (the original's identifier lookup ignores case).
    const int32_t v = Info.Value(Ident);
    if (v >= 0) return v;
    // Every string contains the empty one, so without this test an empty identifier would take the
    // value of the first legacy row.
    if (Ident.isEmpty()) return -1;
    // The identifier is sought inside the table name, not the reverse: "gsRect" finds
    // "gsRectangle", while "gsRectangleX" finds nothing.
    for (const TOrdTypePair& e : Legacy)
        if (QString::fromLatin1(e.Name).contains(Ident, Qt::CaseSensitive)) return e.Ord;
    return -1;
}

int32_t ReadLegacyEnumIdent(TReader& Reader, const TEnumInfo& Info, std::span<const TOrdTypePair> Legacy,
                            const QString& Owner, const QString& Key, int32_t Fallback,
                            const QString& ErrorPrefix)
{
    const QString ident = Reader.ReadIdent();
    const int32_t v = EnumValueWithLegacy(Info, Legacy, ident);
    if (v >= 0) return v;
    const QString quoted = QLatin1Char('"') + ident + QLatin1Char('"');
    // All four arguments go in with one call, so a "%1" inside the identifier is not expanded
    // again.
    if (Reader.HandleError(QStringLiteral("Error reading %1.%2: Value %3 not found for type %4")
                               .arg(Owner, Key, quoted, Info.TypeName())))
        return Fallback;
    throw EReadError(QStringLiteral("Error reading %1 value %2").arg(ErrorPrefix, quoted));
}

}  // namespace kx
