// Names the main window's source files share (status keys, the load's timing controller).
#pragma once

namespace kx {

// The status key of a project load; each alternative's part has its own key after it.
inline constexpr char MainFormLoadStatusKey[] = "ProjectLoad";
// The timing controller of a project load.
inline constexpr char MainFormLoadTimingController[] = "ProjectLoadTime";

}  // namespace kx
