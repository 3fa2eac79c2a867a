// SPDX-License-Identifier: GPL-3.0-or-later
// Another program on the Wayland clipboard, for the tests: it offers TEXT
// under the given types and answers every read, or with --hang never writes
// nor closes the pipe, as a stalled program would, or with --slow writes it
// in eight pieces 100 ms apart, as a slow but steady one would. It stays until another
// selection replaces it (with --hang, until it is killed). Prints "ready" once
// the selection is set, and "send" on stderr for each read asked of it.
// TEXT is percent-encoded, so any bytes can be sent.
// Usage: wl_offer [--hang|--slow] TEXT TYPE...

#include "wlr-data-control-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct State {
  wl_seat* seat = nullptr;
  zwlr_data_control_manager_v1* manager = nullptr;
  bool hang = false;
  bool slow = false;
  std::string text;
  bool cancelled = false;
  std::vector<int> held;
};

void Global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  auto* s = static_cast<State*>(data);
  if (std::strcmp(interface, wl_seat_interface.name) == 0 && !s->seat)
    s->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  if (std::strcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0)
    s->manager = static_cast<zwlr_data_control_manager_v1*>(
        wl_registry_bind(registry, name, &zwlr_data_control_manager_v1_interface, 1));
}
void GlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistry{Global, GlobalRemove};

void Send(void* data, zwlr_data_control_source_v1*, const char*, int32_t fd) {
  auto* s = static_cast<State*>(data);
  std::fprintf(stderr, "send\n");
  std::fflush(stderr);
  if (s->hang) {
    s->held.push_back(fd);
    return;
  }
  const std::size_t pieces = s->slow ? 8 : 1;
  const std::size_t piece = (s->text.size() + pieces - 1) / pieces;
  for (std::size_t at = 0; at < s->text.size(); at += piece) {
    if (at > 0) {
      const timespec gap{0, 100'000'000};
      nanosleep(&gap, nullptr);
    }
    [[maybe_unused]] ssize_t n = write(fd, s->text.data() + at, std::min(piece, s->text.size() - at));
  }
  close(fd);
}
void Cancelled(void* data, zwlr_data_control_source_v1*) { static_cast<State*>(data)->cancelled = true; }
const zwlr_data_control_source_v1_listener kSource{Send, Cancelled};

void Ignore(void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
  if (offer) zwlr_data_control_offer_v1_destroy(offer);
}
void IgnoreNew(void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1*) {}
void Finished(void*, zwlr_data_control_device_v1*) {}
const zwlr_data_control_device_v1_listener kDevice{IgnoreNew, Ignore, Finished, Ignore};

std::string PercentDecoded(const char* in) {
  std::string out;
  for (; *in; ++in) {
    if (in[0] == '%' && in[1] && in[2]) {
      out += char(std::stoi(std::string(in + 1, 2), nullptr, 16));
      in += 2;
    } else {
      out += *in;
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  State s;
  int i = 1;
  if (i < argc && std::strcmp(argv[i], "--hang") == 0) {
    s.hang = true;
    ++i;
  } else if (i < argc && std::strcmp(argv[i], "--slow") == 0) {
    s.slow = true;
    ++i;
  }
  if (argc - i < 2) {
    std::fprintf(stderr, "usage: wl_offer [--hang|--slow] TEXT TYPE...\n");
    return 2;
  }
  s.text = PercentDecoded(argv[i++]);
  wl_display* display = wl_display_connect(nullptr);
  if (!display) return 1;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistry, &s);
  wl_display_roundtrip(display);
  if (!s.seat || !s.manager) return 1;
  zwlr_data_control_device_v1* device = zwlr_data_control_manager_v1_get_data_device(s.manager, s.seat);
  zwlr_data_control_device_v1_add_listener(device, &kDevice, &s);
  zwlr_data_control_source_v1* source = zwlr_data_control_manager_v1_create_data_source(s.manager);
  zwlr_data_control_source_v1_add_listener(source, &kSource, &s);
  for (; i < argc; ++i) zwlr_data_control_source_v1_offer(source, argv[i]);
  zwlr_data_control_device_v1_set_selection(device, source);
  wl_display_roundtrip(display);
  std::printf("ready\n");
  std::fflush(stdout);
  while ((s.hang || !s.cancelled) && wl_display_dispatch(display) >= 0) {
  }
  for (int fd : s.held) close(fd);
  wl_display_disconnect(display);
  return 0;
}
