// The diagram folder's start-up: the built-in picture store, the graphics data (its
// settings and custom icons), the default shape settings, the skin "KXSkin" and the
// skin controller, in this order; the shutdown frees them in reverse.
#pragma once

namespace kx {

class TUnitList;

void RegisterDiagram(TUnitList& Units);
void UnregisterDiagram();

}  // namespace kx
