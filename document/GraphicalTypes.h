// The shape, unit and line kinds of diagram components and connections, their
// display names and the identifiers that older versions stored for them.
#pragma once

#include "platform/stream/TypInfo.h"

#include <QtCore/QString>

#include <cstdint>
#include <span>

namespace kx {

class TReader;

KX_ENUM(TGraphicalShapes, gsKXV5Default, gsKXV5Square, gsKXV5Circle, gsKXV5Rectangle, gsKXV5Ellipse, gsConnectionBus)
KX_ENUM(TGraphicalUnitType, gutNone, gutStore, gutECU, gutRejectionUnit, gutMarket, gutDemand, gutSite, gutFuelBus)
KX_ENUM(TGraphicalConnectionTypes, gctStraightLine, gctKXV5CornerLine)
// The picture groups of the diagram's graphics data: the program's own icon set, a
// picture of the user's own, a picture supplied by a picture provider.
KX_ENUM(TIconCatagory, icatBuiltIn, icatUser, icatProvider)

// One renamed identifier of an enumeration.
struct TOrdTypePair {
    int32_t Ord;
    const char* Name;
};

QString GraphicalShapeToStr(TGraphicalShapes Value);
QString GraphicalUnitTypeToStr(TGraphicalUnitType Value);

// The legacy tables, in their deciding order.
std::span<const TOrdTypePair> LegacyGraphicalShapes();
std::span<const TOrdTypePair> LegacyGraphicalUnitTypes();
std::span<const TOrdTypePair> LegacyGraphicalConnectionTypes();

// The value of Ident: a current name of the enumeration, else the first legacy entry
// whose name contains Ident (letter case counts); -1 when neither matches.
int32_t EnumValueWithLegacy(const TEnumInfo& Info, std::span<const TOrdTypePair> Legacy, const QString& Ident);

// Reads an identifier for a defined enumeration key. An identifier that matches
// nothing is offered to the reader's error handler as
// "Error reading <Owner>.<Key>: Value "<ident>" not found for type <Type>"; when the
// handler accepts it, Fallback is the value, otherwise the read fails with
// "Error reading <ErrorPrefix> value "<ident>"".
int32_t ReadLegacyEnumIdent(TReader& Reader, const TEnumInfo& Info, std::span<const TOrdTypePair> Legacy,
                            const QString& Owner, const QString& Key, int32_t Fallback,
                            const QString& ErrorPrefix);

}  // namespace kx
