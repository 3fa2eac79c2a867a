// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/compositor_globals.h"

#include <wayland-client.h>

#include <poll.h>

#include <cerrno>

namespace wayland {

namespace {

// The listeners fill this through their data pointer: every global the registry announces, and
// whether the sync's done callback has fired.
struct Look {
  QList<QByteArray> interfaces;
  bool answered = false;
};

// Only the interface name is kept. Name and version are dropped, and an interface announced twice
// is appended twice.
void OnGlobal(void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
  static_cast<Look*>(data)->interfaces.append(QByteArray(interface));
}
// Removals do nothing: the list is read once, up to the sync.
void OnGlobalRemove(void*, wl_registry*, uint32_t) {}
constexpr wl_registry_listener kRegistryListener{OnGlobal, OnGlobalRemove};

void OnDone(void* data, wl_callback*, uint32_t) { static_cast<Look*>(data)->answered = true; }
constexpr wl_callback_listener kDoneListener{OnDone};

}  // namespace

// Opens a connection of its own and always closes it before returning. Gives nullopt when
// connecting fails, or when the done callback has not arrived by the time the loop ends on the
// deadline or an error.
std::optional<QList<QByteArray>> CompositorGlobals(const QByteArray& display, std::chrono::milliseconds deadline) {
  wl_display* connection = wl_display_connect(display.constData());
  if (connection == nullptr) return std::nullopt;
  Look look;
  wl_registry* registry = wl_display_get_registry(connection);
  wl_registry_add_listener(registry, &kRegistryListener, &look);
  // The compositor answers the sync after it has listed every global. A
  // compositor that hangs must not hang the start-up: wait with a deadline
  // instead of wl_display_roundtrip.
  wl_callback* done = wl_display_sync(connection);
  wl_callback_add_listener(done, &kDoneListener, &look);
  const auto until = std::chrono::steady_clock::now() + deadline;
  bool failed = false;
  while (!look.answered && !failed) {
    // prepare_read refuses while events are already queued, so those are dispatched first; that
    // dispatch may set answered.
    while (wl_display_prepare_read(connection) != 0) {
      if (wl_display_dispatch_pending(connection) < 0) break;
    }
    if (look.answered) {
      wl_display_cancel_read(connection);
      break;
    }
    // EAGAIN only means the socket buffer is full, so polling goes on.
    if (wl_display_flush(connection) < 0 && errno != EAGAIN) {
      wl_display_cancel_read(connection);
      failed = true;
      break;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    pollfd fd{wl_display_get_fd(connection), POLLIN, 0};
    // Once the deadline has passed, this counts as a timeout without polling.
    const int ready = left.count() > 0 ? poll(&fd, 1, int(left.count())) : 0;
    // An interrupted poll tries again with whatever time is left.
    if (ready < 0 && errno == EINTR) {
      wl_display_cancel_read(connection);
      continue;
    }
    if (ready <= 0) {
      wl_display_cancel_read(connection);
      failed = true;
      break;
    }
    // A failed read or dispatch ends the loop. The result then rests on whether the done event was
    // dispatched before the failure.
    if (wl_display_read_events(connection) < 0 || wl_display_dispatch_pending(connection) < 0) failed = true;
  }
  wl_callback_destroy(done);
  wl_registry_destroy(registry);
  wl_display_disconnect(connection);
  if (!look.answered) return std::nullopt;
  return look.interfaces;
}

}  // namespace wayland
