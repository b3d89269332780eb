// The conversion steps that bring the stored plant diagram of older data to the
// current diagram model: shapes, heights and places of the symbols, their icons and
// colours, the grab-button rectangles, the symbols of transmissions and fuels, and the
// points at which fuel lines meet bus bars. They work on the streamed components,
// before any diagram window is built from them.
#pragma once

#include "document/GraphicalTypes.h"
#include "interchange/VersionConversion.h"

#include <cstdint>
#include <vector>

namespace kx {

class TKVGraphComponentCollection;

// --- icon renumbering -------------------------------------------------------------------
// One move of the icon numbering (file names empty).
struct TIconConversion {
    TPictureDetails Old;
    TPictureDetails New;
};
// The table of moves; empty at start, built afresh by every ConvertLegacyIcon.
std::vector<TIconConversion>& IconConversionTable();
void AddIconConversion(TIconCatagory OldGroup, int32_t OldIndex, TIconCatagory NewGroup, int32_t NewIndex);
// The lookup on the table as it stands: a moved icon takes its new place (keeping its
// file name); any other shifts along with the icons moved out of or into its group.
void ApplyIconConversion(TPictureDetails& Details);
// The table rebuilt and applied; nothing while the icons are derived from the data.
void ConvertLegacyIcon(TPictureDetails& Details);

// --- numbers ------------------------------------------------------------------------------
// A top stretched below MinTop the way vector-drawn diagrams need it.
int32_t StretchedTop(int32_t Top, int32_t MinTop);
// The connection index on a bus bar of the current form for index A of the older one:
// Extent is the bar's larger side, Zoom the site's zoom in percent.
int32_t BusBarIndexFromOlder(int32_t A, int32_t Extent, int32_t Zoom);
// The grab-button rectangles of a collection of links from their legacy bounds.
void SetButtonDataFromLegacyBounds(TKVGraphComponentCollection& Links, int32_t Px, int32_t Py, int32_t A);

// --- the steps ------------------------------------------------------------------------------
void IconsFromDataMark(TVersionConversion& C);            // 5.0.112
void VectorDiagramComponents(TVersionConversion& C);      // 5.0.182
void RenumberLegacyIcons(TVersionConversion& C);          // 5.0.332
void ColoursTransmissionsAndFuels(TVersionConversion& C); // 5.1.081
void ButtonRectangles(TVersionConversion& C);             // 5.1.082
void WiderButtonRectangles(TVersionConversion& C);        // after 5.1.082, up to 5.1.262
void MarketsOfDeletedSites(TVersionConversion& C);        // 5.1.211
void SingleItemComponent(TVersionConversion& C);          // 5.1.252, a node of its own
void BusBarConnectionIndexes(TVersionConversion& C);      // 5.1.297

}  // namespace kx
