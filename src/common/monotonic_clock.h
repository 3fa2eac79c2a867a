// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One millisecond clock for the program and the keeper: no Qt here.

#include <chrono>
#include <cstdint>

// Milliseconds on a monotonic clock: unaffected by changes of the wall clock.
inline std::int64_t MonotonicMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
