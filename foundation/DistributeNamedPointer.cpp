/*
 * Passes each named notification to the registered callbacks, restoring their typed form from the
 * stored raw one.
 */
#include "foundation/DistributeNamedPointer.h"

namespace kx {

void TDistributeNamedPointer::SendNamedPointer(const QString& ID, void* P)
{
    Broadcast([&](const TMethod& m) { TSendNamedPointer::FromRaw(m)(ID, P); });
}

TDistributeNamedPointer& DistributeNamedPointer()
{
    static TDistributeNamedPointer instance;
    return instance;
}

}  // namespace kx
