// Work split over threads that all end before the caller goes on.
#pragma once

#include <cstddef>
#include <functional>

namespace orvanta::reading {

// Runs work(0) on the calling thread and work(1) to work(count - 1) each on a thread of its own,
// and returns when all have ended. A failure of one of them is thrown again here (the first by
// its number) once all have ended.
void runSideBySide(std::size_t count, const std::function<void(std::size_t)>& work);

// How many threads are worth running side by side here: one per core, at least one, at most 16.
unsigned threadsForCores();

}  // namespace orvanta::reading
