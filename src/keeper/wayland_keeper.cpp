// SPDX-License-Identifier: GPL-3.0-or-later
#include "keeper/wayland_keeper.h"

#include "common/clipboard_types.h"
#include "keeper/keeper_process.h"
#include "clipboard/wayland/data_control_api.h"
#include "clipboard/wayland/event_loop.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

namespace keeper {
namespace {

using Clock = std::chrono::steady_clock;
using wayland::DataControlInterfaces;

// Once another program owns the clipboard, the keeper is not to linger: a
// paste still being written gets this long to finish.
constexpr std::chrono::seconds kGraceAfterCancel{1};
using wayland::DestroyProxy;

class WaylandKeeper {
 public:
  explicit WaylandKeeper(std::string text) : text_(std::move(text)) {}
  WaylandKeeper(const WaylandKeeper&) = delete;
  WaylandKeeper& operator=(const WaylandKeeper&) = delete;

  ~WaylandKeeper() {
    for (const Write& w : writes_) close(w.fd);
    if (!display_) return;
    if (source_) DestroyProxy(source_, EXT_DATA_CONTROL_SOURCE_V1_DESTROY);
    if (device_) DestroyProxy(device_, EXT_DATA_CONTROL_DEVICE_V1_DESTROY);
    if (manager_) DestroyProxy(manager_, EXT_DATA_CONTROL_MANAGER_V1_DESTROY);
    if (seat_) wl_seat_destroy(seat_);
    if (registry_) wl_registry_destroy(registry_);
    wl_display_flush(display_);
    wl_display_disconnect(display_);
  }

  // Offers the text on the first seat; true once the compositor has made it
  // the selection.
  bool Take() {
    display_ = wl_display_connect(nullptr);
    if (!display_) return Fail("cannot reach the Wayland display");
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &kRegistryListener, this);
    if (wl_display_roundtrip(display_) < 0) return Fail("lost the Wayland display");
    const uint32_t managerName = extName_ ? extName_ : wlrName_;
    if (!managerName) return Fail("the compositor offers no data control");
    if (!seatName_) return Fail("the compositor has no seat");
    api_ = extName_ ? &wayland::kExtDataControl : &wayland::kWlrDataControl;
    seat_ = static_cast<wl_seat*>(wl_registry_bind(registry_, seatName_, &wl_seat_interface, 1));
    manager_ = static_cast<wl_proxy*>(wl_registry_bind(registry_, managerName, api_->manager, 1));
    device_ = wl_proxy_marshal_flags(manager_, EXT_DATA_CONTROL_MANAGER_V1_GET_DATA_DEVICE, api_->device, 1, 0,
                                     nullptr, seat_);
    wayland::AddListener(device_, kDeviceListener, this);
    source_ = wl_proxy_marshal_flags(manager_, EXT_DATA_CONTROL_MANAGER_V1_CREATE_DATA_SOURCE, api_->source, 1, 0,
                                     nullptr);
    wayland::AddListener(source_, kSourceListener, this);
    for (std::string_view type : clipboard_types::kWaylandOffered)
      wl_proxy_marshal_flags(source_, EXT_DATA_CONTROL_SOURCE_V1_OFFER, nullptr, 1, 0, type.data());
    wl_proxy_marshal_flags(device_, EXT_DATA_CONTROL_DEVICE_V1_SET_SELECTION, nullptr, 1, 0, source_);
    // The compositor handles requests in order: by the end of this round trip
    // our source is the selection, unless it was cancelled on the way.
    if (wl_display_roundtrip(display_) < 0) return Fail("lost the Wayland display");
    if (!source_ || finished_) return Fail("cannot take the clipboard");
    return true;
  }

  // Serves pastes until another program took the clipboard; pastes begun
  // before that get a little longer to finish.
  int Run() {
    while (source_ || (!writes_.empty() && Clock::now() < cancelledAt_ + kGraceAfterCancel)) {
      if (finished_) return 0;  // data control went away: nothing more to serve
      wayland::PreparedRead turn(display_);
      if (turn.Lost()) return 1;
      // Built after the queued events ran: a paste they started is waited on too.
      std::vector<pollfd> fds;
      for (const Write& w : writes_) fds.push_back({w.fd, POLLOUT, 0});
      if (!turn.Wait(fds, PollTimeoutMs())) return 1;
      ServiceWrites();
    }
    return 0;
  }

 private:
  struct Write {
    int fd;
    std::size_t done;
    Clock::time_point moved;
  };

  bool Fail(const char* why) {
    std::fprintf(stderr, "taltrove-keeper: %s\n", why);
    return false;
  }

  static void Global(void* data, wl_registry*, uint32_t name, const char* interface, uint32_t) {
    auto* k = static_cast<WaylandKeeper*>(data);
    if (std::strcmp(interface, ext_data_control_manager_v1_interface.name) == 0)
      k->extName_ = name;
    else if (std::strcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0)
      k->wlrName_ = name;
    else if (std::strcmp(interface, wl_seat_interface.name) == 0 && k->seatName_ == 0)
      k->seatName_ = name;  // the first seat: the one the user types on
  }
  static void GlobalRemove(void*, wl_registry*, uint32_t) {}
  static constexpr wl_registry_listener kRegistryListener{Global, GlobalRemove};

  // Offers of the selection, ours included, are of no use here.
  static void OnDataOffer(void*, wl_proxy*, wl_proxy*) {}
  static void OnSelection(void*, wl_proxy*, wl_proxy* offer) {
    if (offer) DestroyProxy(offer, EXT_DATA_CONTROL_OFFER_V1_DESTROY);
  }
  static void OnFinished(void* data, wl_proxy*) { static_cast<WaylandKeeper*>(data)->finished_ = true; }
  static constexpr wayland::DeviceListener kDeviceListener{OnDataOffer, OnSelection, OnFinished, OnSelection};

  static void OnSend(void* data, wl_proxy*, const char* type, int32_t fd) {
    static_cast<WaylandKeeper*>(data)->Send(type, fd);
  }
  static void OnCancelled(void* data, wl_proxy* source) {
    auto* k = static_cast<WaylandKeeper*>(data);
    DestroyProxy(source, EXT_DATA_CONTROL_SOURCE_V1_DESTROY);
    k->source_ = nullptr;
    k->cancelledAt_ = Clock::now();
  }
  static constexpr wayland::SourceListener kSourceListener{OnSend, OnCancelled};

  void Send(std::string_view type, int fd) {
    // Compositors pass on any type a paster names; only the offered ones get the text.
    const bool offered =
        std::ranges::find(clipboard_types::kWaylandOffered, type) != clipboard_types::kWaylandOffered.end();
    if (!offered || fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK) != 0) {
      close(fd);
      return;
    }
    writes_.push_back({fd, 0, Clock::now()});
    ServiceWrites();  // most texts fit the pipe at once
  }

  // Writes what each pipe takes now; closes finished, broken and stalled ones.
  void ServiceWrites() {
    const auto now = Clock::now();
    for (Write& w : writes_) {
      bool finished = false;
      while (w.done < text_.size()) {
        const ssize_t n = write(w.fd, text_.data() + w.done, text_.size() - w.done);
        if (n > 0) {
          w.done += static_cast<std::size_t>(n);
          w.moved = now;
        } else if (n < 0 && errno == EINTR) {
          continue;
        } else {
          finished = !(n < 0 && errno == EAGAIN);  // the paster went away
          break;
        }
      }
      if (finished || w.done == text_.size() || now - w.moved >= kStalledTransfer) {
        close(w.fd);
        w.fd = -1;
      }
    }
    std::erase_if(writes_, [](const Write& w) { return w.fd < 0; });
  }

  int PollTimeoutMs() const {
    if (writes_.empty()) return -1;
    auto next = Clock::time_point::max();
    for (const Write& w : writes_) next = std::min(next, w.moved + kStalledTransfer);
    if (!source_) next = std::min(next, cancelledAt_ + kGraceAfterCancel);
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 60000));
  }

  std::string text_;
  wl_display* display_ = nullptr;
  wl_registry* registry_ = nullptr;
  wl_seat* seat_ = nullptr;
  wl_proxy* manager_ = nullptr;
  wl_proxy* device_ = nullptr;
  wl_proxy* source_ = nullptr;  // ours until cancelled
  const DataControlInterfaces* api_ = nullptr;
  uint32_t extName_ = 0, wlrName_ = 0, seatName_ = 0;
  bool finished_ = false;
  Clock::time_point cancelledAt_;
  std::vector<Write> writes_;
};

}  // namespace

int KeepOnWayland(std::string utf8) {
  WaylandKeeper keeper(std::move(utf8));
  if (!keeper.Take() || !SayTaken()) return 1;
  return keeper.Run();
}

}  // namespace keeper
