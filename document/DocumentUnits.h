// The start-up's entry for the project document: its stream classes, the settings
// object, the project identification with its calculation-side factory, and the
// alternatives' hooks that this layer can answer itself.
#pragma once

namespace kx {

// Call once at start-up, before the first alternative is made. The calculation-side
// factory of the project identification is added here, so the factories of later
// subsystems come after it in the list.
void RegisterDocumentUnits();

// Points the alternatives' settings, project-identification and refresh hooks at the
// process-wide settings object and the current alternative's calculation-side
// objects; the other hooks stay as they are. Safe to call again.
void WireDocumentHooks();

// The end of the program: empties the factory list.
void FinalizeDocumentUnits();

}  // namespace kx
