// Returns the payment formulas of a bridge to their neutral state when a scope ends,
// also when an exception leaves it.
#pragma once

#include "bridge/EngDataCalc.h"

namespace kx {

class TPaymentResetScope {
public:
    explicit TPaymentResetScope(TeEngDataCalc& Bridge) : FBridge(Bridge) {}
    ~TPaymentResetScope() { FBridge.ResetPaymentFunctions(); }
    TPaymentResetScope(const TPaymentResetScope&) = delete;
    TPaymentResetScope& operator=(const TPaymentResetScope&) = delete;

private:
    TeEngDataCalc& FBridge;
};

}  // namespace kx
