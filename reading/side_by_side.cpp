/*
 * Runs indexed work side by side, with index 0 on the calling thread and each other index on a
 * thread of its own, keeps each task's exception in a slot of its own, and rethrows only after
 * every thread has joined; threadsForCores suggests how many indexes are worth starting.
 */
#include "reading/side_by_side.h"

#include <algorithm>
#include <exception>
#include <thread>
#include <vector>

namespace orvanta::reading {

void runSideBySide(std::size_t count, const std::function<void(std::size_t)>& work) {
  if (count == 0) return;
  // One slot per index, written only by the task of that index, so the threads never write the
  // same slot and need no lock.
  std::vector<std::exception_ptr> failures(count);
  const auto run = [&](std::size_t index) {
    try {
      work(index);
    } catch (...) {
      failures[index] = std::current_exception();
    }
  };
  std::vector<std::thread> threads;
  threads.reserve(count - 1);
  for (std::size_t index = 1; index < count; ++index) threads.emplace_back(run, index);
  run(0);
  for (std::thread& thread : threads) thread.join();
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
}

unsigned threadsForCores() {
  constexpr unsigned kMostThreads = 16;
  // hardware_concurrency may return 0 when the count is unknown; the clamp turns that into 1.
  return std::clamp(std::thread::hardware_concurrency(), 1U, kMostThreads);
}

}  // namespace orvanta::reading
