// Running the independent cases of one test side by side, for cases that
// each start programs of their own and spend their time waiting on them:
// the test then lasts about as long as its longest case, not their sum.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <iterator>
#include <thread>
#include <vector>

namespace tibrask::test {

// Calls body(c) for each case c of cases, at most `at_once` at a time, each
// in a thread of its own, and returns when all have ended. A case's
// SCOPED_TRACE and failures are its thread's, as GoogleTest keeps them per
// thread; an ASSERT that fails ends that case alone. A case must share
// nothing it changes with another: its own folder, its own programs.
template <typename Cases, typename Body>
void side_by_side(const Cases& cases, Body body, std::size_t at_once = 4) {
  const auto first = std::begin(cases);
  const std::size_t count = static_cast<std::size_t>(std::distance(first, std::end(cases)));
  std::atomic<std::size_t> next{0};
  auto worker = [&] {
    for (std::size_t i = next++; i < count; i = next++) {
      try {
        body(*std::next(first, static_cast<std::ptrdiff_t>(i)));
      } catch (const std::exception& e) {
        ADD_FAILURE() << "case " << i + 1 << " threw: " << e.what();
      } catch (...) {
        ADD_FAILURE() << "case " << i + 1 << " threw";
      }
    }
  };
  std::vector<std::thread> workers;
  for (std::size_t k = 0; k < std::min(at_once, count); ++k) workers.emplace_back(worker);
  for (std::thread& w : workers) w.join();
}

}  // namespace tibrask::test
