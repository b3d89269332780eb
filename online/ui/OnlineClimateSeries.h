// The command that turns a point's online climate data into weather series of the
// project: the selector, then one series per chosen quantity below a series group.
#pragma once

#include <functional>

namespace kx {

class TKVSubData;
class TNCARESystemBasicData;

// Runs the selector and adds the series below Group (the external conditions' series
// group when none is given). False when nothing was added.
bool AddOnlineClimateTimeSeries(TKVSubData* Group);
// Adds the enabled quantities of a loaded data set; the number of series made.
int AddClimateSeries(TKVSubData* Group, const TNCARESystemBasicData& Data);

// The selector the command runs; tests put their own in its place.
using TClimateSelector = std::function<bool(TNCARESystemBasicData& Data)>;
void SetClimateSelector(TClimateSelector Selector);

}  // namespace kx
