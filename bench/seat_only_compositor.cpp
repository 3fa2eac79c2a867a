// SPDX-License-Identifier: GPL-3.0-or-later
// A Wayland compositor that lists a seat and nothing else, as GNOME's offers no
// data control: with it as WAYLAND_DISPLAY the program looks at the globals at
// start-up and then opens its window through X11. Prints the socket's name,
// then serves until stdin closes.

#include <wayland-server.h>

#include <unistd.h>

#include <cstdio>

int main() {
  wl_display* display = wl_display_create();
  const char* socket = wl_display_add_socket_auto(display);
  if (socket == nullptr) return 1;
  wl_global_create(display, &wl_seat_interface, 1, nullptr, [](wl_client* client, void*, uint32_t version, uint32_t id) {
    wl_resource_create(client, &wl_seat_interface, int(version), id);
  });
  std::printf("%s\n", socket);
  std::fflush(stdout);
  wl_event_loop* loop = wl_display_get_event_loop(display);
  wl_event_loop_add_fd(loop, 0, WL_EVENT_READABLE | WL_EVENT_HANGUP,
                       [](int fd, uint32_t, void* data) {
                         char buffer[64];
                         if (read(fd, buffer, sizeof buffer) <= 0) wl_display_terminate(static_cast<wl_display*>(data));
                         return 0;
                       },
                       display);
  wl_display_run(display);
  wl_display_destroy(display);
  return 0;
}
