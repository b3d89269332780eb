/*
 * Holds the single report state, created on first call and shared.
 */
#include "economy/EcoReportState.h"

namespace kx {

TEcoReportState& EcoReportState()
{
    static TEcoReportState state;
    return state;
}

}  // namespace kx
