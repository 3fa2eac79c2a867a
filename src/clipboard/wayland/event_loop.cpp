// SPDX-License-Identifier: GPL-3.0-or-later
#include "clipboard/wayland/event_loop.h"

#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <vector>

namespace wayland {

// wl_display_prepare_read fails while events are still queued, so each failure dispatches them and
// the loop tries again; the claim is taken only once the queue is empty. A failed dispatch marks
// the connection lost and leaves no claim, so the destructor then cancels nothing.
PreparedRead::PreparedRead(wl_display* display) : display_(display) {
  while (wl_display_prepare_read(display_) != 0) {
    if (wl_display_dispatch_pending(display_) < 0) {
      lost_ = true;
      return;
    }
  }
  prepared_ = true;
}

// A turn whose Wait never ran, such as one DispatchUntil leaves when done() already holds, still
// owns the read claim; cancelling it here gives it back.
PreparedRead::~PreparedRead() {
  if (prepared_) wl_display_cancel_read(display_);
}

bool PreparedRead::Wait(std::span<pollfd> fds, int timeoutMs) {
  if (!prepared_) return false;
  // Cleared before anything else: every path below either reads or cancels, which uses up the
  // claim, so the destructor must not cancel it a second time.
  prepared_ = false;
  const auto fail = [this] {
    wl_display_cancel_read(display_);
    lost_ = true;
    return false;
  };
  // A full socket is no failure: the rest goes once it takes more.
  bool flushBlocked = false;
  if (wl_display_flush(display_) < 0) {
    if (errno != EAGAIN) return fail();
    flushBlocked = true;
  }
  std::vector<pollfd> all;
  all.reserve(fds.size() + 1);
  // The display socket sits in slot 0. POLLOUT is added only when the flush was blocked, so the
  // poll also wakes once the socket drains.
  all.push_back({wl_display_get_fd(display_), static_cast<short>(POLLIN | (flushBlocked ? POLLOUT : 0)), 0});
  all.insert(all.end(), fds.begin(), fds.end());
  if (poll(all.data(), all.size(), timeoutMs) < 0 && errno != EINTR) return fail();
  // Slot i + 1 of the combined array is the caller's fds[i], because the display took slot 0.
  for (std::size_t i = 0; i < fds.size(); ++i) fds[i].revents = all[i + 1].revents;
  // POLLERR and POLLHUP are sent to wl_display_read_events too, so a broken socket shows up there
  // as a lost connection.
  if (all[0].revents & (POLLIN | POLLERR | POLLHUP)) {
    // Gives the claim back whether or not the read succeeds.
    if (wl_display_read_events(display_) < 0) {
      lost_ = true;
      return false;
    }
  } else {
    wl_display_cancel_read(display_);
  }
  if (wl_display_dispatch_pending(display_) < 0) {
    lost_ = true;
    return false;
  }
  return true;
}

// Each turn's PreparedRead dispatches what is queued before done() is checked, so events that
// already arrived count. For example, with 2.7 ms left the wait is 2 ms, and the next turn gives
// up once left reaches 0.
bool DispatchUntil(wl_display* display, const std::function<bool()>& done,
                   std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    PreparedRead turn(display);
    if (turn.Lost()) return false;
    if (done()) return true;
    // Whole milliseconds, rounded down: the wait never outlasts the deadline.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) return false;
    if (!turn.Wait({}, static_cast<int>(std::min<long long>(left, INT_MAX)))) return false;
  }
}

}  // namespace wayland
