// A loop whose passes are independent, run on a few threads kept for such loops.
#pragma once

#include <cstddef>
#include <functional>

namespace kx {

// The processors this process may run on (its CPU mask, as taskset or a container's
// cpuset leave it), at least 1: a thread per processor of the machine would only
// wait for the ones it may not use.
unsigned UsableProcessors();

// Body(0) to Body(Count - 1) on up to Threads threads (the calling one among them), each
// index once, in no fixed order; returns when all have run. The bodies must not depend on
// one another. An exception of a body is thrown again here after the others have ended:
// the one of the lowest index, as a loop in order would have met it first. Threads <= 1
// or Count <= 1: the plain loop on the calling thread.
void ParallelFor(size_t Count, unsigned Threads, const std::function<void(size_t)>& Body);

}  // namespace kx
