/*
 * Getter and setter share one static pointer, null until set, which does not own the state.
 */
#include "bridge/TradeState.h"

namespace kx {

namespace {
TBridgeTradeState*& Slot()
{
    static TBridgeTradeState* state = nullptr;
    return state;
}
}  // namespace

TBridgeTradeState* BridgeTradeState() { return Slot(); }

void SetBridgeTradeState(TBridgeTradeState* State) { Slot() = State; }

}  // namespace kx
