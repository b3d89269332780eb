// The add-unit menu of the units overview grid and the plant diagram: one entry per
// production-unit type and per rejection kind under the four group captions.
#pragma once

#include <QtCore/QString>

#include <cstdint>
#include <functional>

class QMenu;

namespace kx {

// Fills Menu in place (after what it holds). UnitClick gets the type, RejectionClick the
// rejection kind; either may be empty (its entries are then left out). Without
// ShowCaptions the group separators are plain lines.
void BuildAddUnitMenu(QMenu* Menu, const std::function<void(int32_t)>& UnitClick,
                      const std::function<void(int32_t)>& RejectionClick, bool ShowCaptions);

}  // namespace kx
