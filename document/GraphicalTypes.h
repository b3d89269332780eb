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
// The picture groups of the diagram's graphics data, in their stored order: the seven
// categories of the program's own vector icons, a picture file of the user's own, the
// older built-in pictures ("BI:" names) and a picture supplied by a picture provider.
KX_ENUM(TIconCatagory, icatFuel, icatChemicals, icatConvUnit, icatTechnical, icatStore, icatDemand, icatOther,
        icatUser, icatLegacy, icatProvider)
// The diagram's colour lists (stored as their position in the settings).
KX_ENUM(TColorList, clGreenMono, clColorful, clLegacy)

// The icon a diagram symbol shows: for the built-in categories the position in the
// category's list together with the icon's name (the name wins when they disagree),
// for icatUser the picture file's full path, for icatLegacy the store position.
struct TPictureDetails {
    TIconCatagory Group = icatFuel;
    int32_t ImageIndex = 0;
    QString Filename;
    // An empty inFilename keeps the old file name.
    void Fill(TIconCatagory inGroup, int32_t inImageIndex, const QString& inFilename)
    {
        Group = inGroup;
        ImageIndex = inImageIndex;
        if (!inFilename.isEmpty()) Filename = inFilename;
    }
};

// A fuel entering or leaving an item, with its colour (for the diagram).
struct TFuelColorPair {
    uint32_t FuelID = 0;
    int32_t Color = 0;
    QString FuelName;
};

// The font styles of a symbol's name.
struct TFontStyles {
    bool Bold = false;
    bool Italic = false;
    bool operator==(const TFontStyles&) const = default;
};

// A bus bar's left (X), top (Y) and bottom (Z).
struct TxyzPoint {
    int32_t X = 0, Y = 0, Z = 0;
    bool operator==(const TxyzPoint&) const = default;
};

// The restrictions marked on a connection line to a carrier's bus.
KX_ENUM(TConnectionCondition, ccNone, ccNoStorage, ccNoTransmission, ccMultipleRestrictions)
using TConnectionConditions = TSet<TConnectionCondition>;

// What the bus placement needs of a site's diagram window: its site and its zoom.
class TDiagramSiteView {
public:
    virtual ~TDiagramSiteView() = default;
    virtual uint32_t SiteID() const = 0;
    virtual int32_t ZoomInPercent() const = 0;
};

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
