// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A turn of the event loop of a Wayland connection that one thread alone
// reads, in libwayland's prepare/read/dispatch order. Shared by the
// clipboard client, the look at the compositor's globals and the keeper:
// libwayland-client only, no Qt.

#include <poll.h>

#include <chrono>
#include <functional>
#include <span>

struct wl_display;

namespace wayland {

// Dispatches what is queued already, then holds the thread's claim to read
// the display until Wait; the claim is given back if Wait never comes.
class PreparedRead {
 public:
  explicit PreparedRead(wl_display* display);
  ~PreparedRead();
  PreparedRead(const PreparedRead&) = delete;
  PreparedRead& operator=(const PreparedRead&) = delete;

  // The connection failed: nothing more comes on it.
  bool Lost() const { return lost_; }

  // Sends what is buffered, waits until the display or one of `fds` is ready
  // (their revents filled in), `timeoutMs` passes (-1: no limit) or a signal
  // comes, then reads and dispatches what the compositor sent. Once only;
  // false when the connection failed.
  bool Wait(std::span<pollfd> fds, int timeoutMs);

 private:
  wl_display* display_;
  bool prepared_ = false;
  bool lost_ = false;
};

// Dispatches what arrives until `done` holds; false when the connection
// fails or `deadline` passes first.
bool DispatchUntil(wl_display* display, const std::function<bool()>& done,
                   std::chrono::steady_clock::time_point deadline);

}  // namespace wayland
