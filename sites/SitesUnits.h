// The start-up's entry for the sites, fuels, demands, transmissions and markets: the
// stream classes of the folder, the factory of the fuels object (id 400), the unit
// update service and the fuel hooks of the document.
#pragma once

namespace kx {

// Call once at start-up, after the external conditions and before the economy.
void RegisterSitesUnits();
// The end of the program: the service is freed and the hooks are emptied.
void FinalizeSitesUnits();

}  // namespace kx
