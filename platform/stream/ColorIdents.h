// The colour identifiers of the original class library (clRed, clBtnFace, ...) that
// object streams may hold in place of a colour number.
#pragma once

#include <QtCore/QString>

#include <cstdint>

namespace kx {

// Colour numbers as the original platform stores them: 0x00BBGGRR for plain colours,
// 0xFF000000 + the system colour index for system colours, clNone 0x1FFFFFFF and
// clDefault 0x20000000.
// True and the colour when Ident is one of the names (letter case ignored).
bool IdentToColor(const QString& Ident, int32_t& Color);
// True and the name when Color has one.
bool ColorToIdent(int32_t Color, QString& Ident);

}  // namespace kx
