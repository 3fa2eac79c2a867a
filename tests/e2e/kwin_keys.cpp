// SPDX-License-Identifier: GPL-3.0-or-later
// Keys for a headless KWin through its fake-input protocol. KWin hands the
// protocol only to clients it can identify, so this runs as KWin's own user.
// Prints "ready", then reads lines of Linux key codes: presses them in order,
// releases them in reverse order, and prints "ok" once KWin has taken them.

#include "fake-input-client-protocol.h"

#include <wayland-client.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

org_kde_kwin_fake_input* g_input = nullptr;

void OnGlobal(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
  if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4)
    g_input = static_cast<org_kde_kwin_fake_input*>(wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4));
}
void OnGlobalRemove(void*, wl_registry*, uint32_t) {}
constexpr wl_registry_listener kListener{OnGlobal, OnGlobalRemove};

constexpr uint32_t kPressed = 1;  // wl_keyboard's key states
constexpr uint32_t kReleased = 0;

}  // namespace

int main() {
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "kwin_keys: no Wayland display\n");
    return 1;
  }
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kListener, nullptr);
  wl_display_roundtrip(display);
  if (g_input == nullptr) {
    std::fprintf(stderr, "kwin_keys: the compositor offers this client no fake input (version 4)\n");
    return 1;
  }
  org_kde_kwin_fake_input_authenticate(g_input, "taltrove tests", "keys for end-to-end tests");
  wl_display_roundtrip(display);
  std::printf("ready\n");
  std::fflush(stdout);
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::vector<uint32_t> codes;
    for (uint32_t code = 0; in >> code;) codes.push_back(code);
    for (uint32_t code : codes) org_kde_kwin_fake_input_keyboard_key(g_input, code, kPressed);
    wl_display_roundtrip(display);
    for (auto it = codes.rbegin(); it != codes.rend(); ++it) org_kde_kwin_fake_input_keyboard_key(g_input, *it, kReleased);
    wl_display_roundtrip(display);
    std::printf("ok\n");
    std::fflush(stdout);
  }
  org_kde_kwin_fake_input_destroy(g_input);
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  return 0;
}
