// The flags a formula collects while it is evaluated (the German CHP law functions),
// kept on the formula object and on the data items whose formulas raised them.
#pragma once

#include "platform/stream/TypInfo.h"

namespace kx {

KX_ENUM(TMiscFlag, mfGermanCHPLaw)
using TMiscFlags = TSet<TMiscFlag>;

}  // namespace kx
