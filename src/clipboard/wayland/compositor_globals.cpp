// SPDX-License-Identifier: GPL-3.0-or-later
#include "clipboard/wayland/compositor_globals.h"

#include "clipboard/wayland/event_loop.h"

#include <wayland-client.h>

namespace wayland {

namespace {

struct Look {
  QList<QByteArray> interfaces;
  bool answered = false;
};

void OnGlobal(void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
  static_cast<Look*>(data)->interfaces.append(QByteArray(interface));
}
void OnGlobalRemove(void*, wl_registry*, uint32_t) {}
constexpr wl_registry_listener kRegistryListener{OnGlobal, OnGlobalRemove};

void OnDone(void* data, wl_callback*, uint32_t) { static_cast<Look*>(data)->answered = true; }
constexpr wl_callback_listener kDoneListener{OnDone};

}  // namespace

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
  DispatchUntil(connection, [&] { return look.answered; }, std::chrono::steady_clock::now() + deadline);
  wl_callback_destroy(done);
  wl_registry_destroy(registry);
  wl_display_disconnect(connection);
  if (!look.answered) return std::nullopt;
  return look.interfaces;
}

}  // namespace wayland
