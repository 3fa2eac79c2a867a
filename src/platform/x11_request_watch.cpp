// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11_request_watch.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <string_view>
#include <utility>

namespace {

// Bounds what piles up should nobody take the requests for a while.
constexpr std::size_t kMaxSeen = 1024;
// When the cache reaches this size, AtomName empties it entirely rather than dropping one entry.
constexpr std::size_t kMaxNames = 256;

}  // namespace

// Gives nullptr when there is no Qt application, Qt is not on X11, or CLIPBOARD cannot be
// interned. Each intern is a blocking round trip. A missing _NET_ACTIVE_WINDOW atom does not stop
// the install; it only makes ActiveClient give 0. The filter stays installed until the returned
// watch is destroyed.
std::unique_ptr<X11RequestWatch> X11RequestWatch::Install() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* c = x11 ? x11->connection() : nullptr;
  if (!c) return nullptr;
  auto intern = [c](std::string_view name) -> quint32 {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(name.size()), name.data()), nullptr);
    if (!reply) return XCB_ATOM_NONE;
    const quint32 atom = reply->atom;
    std::free(reply);
    return atom;
  };
  const quint32 clipboard = intern("CLIPBOARD");
  if (clipboard == XCB_ATOM_NONE) return nullptr;
  std::unique_ptr<X11RequestWatch> watch(new X11RequestWatch(c, clipboard, intern("_NET_ACTIVE_WINDOW")));
  qGuiApp->installNativeEventFilter(watch.get());
  return watch;
}

X11RequestWatch::X11RequestWatch(xcb_connection_t* connection, quint32 clipboard, quint32 activeWindow)
    : connection_(connection), clipboard_(clipboard), activeWindow_(activeWindow) {
  // The id base and mask pick out windows this connection created. The first screen's root is
  // where the active window is read; with no screen, root_ stays NONE.
  const xcb_setup_t* setup = xcb_get_setup(connection);
  ownIdBase_ = setup->resource_id_base;
  ownIdMask_ = setup->resource_id_mask;
  const xcb_screen_iterator_t screen = xcb_setup_roots_iterator(setup);
  root_ = screen.rem ? screen.data->root : quint32{XCB_WINDOW_NONE};
}

X11RequestWatch::~X11RequestWatch() {
  if (qGuiApp) qGuiApp->removeNativeEventFilter(this);
}

// Hands over every request seen since the last Take and leaves the list empty.
std::vector<ClipboardRequest> X11RequestWatch::Take() { return std::exchange(seen_, {}); }

bool X11RequestWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (eventType != "xcb_generic_event_t") return false;
  auto* event = static_cast<xcb_generic_event_t*>(message);
  // The top bit is set on events another client sent with SendEvent. Masking it off lets those
  // requests match as well.
  if ((event->response_type & 0x7F) != XCB_SELECTION_REQUEST) return false;
  auto* request = reinterpret_cast<xcb_selection_request_event_t*>(event);
  if (request->selection != clipboard_) return false;
  if ((request->requestor & ~ownIdMask_) == ownIdBase_) return false;  // the program itself
  // When the list is full the oldest request is dropped, so at most kMaxSeen of the newest are
  // kept.
  if (seen_.size() >= kMaxSeen) seen_.erase(seen_.begin());
  ClipboardRequest seen;
  seen.target = AtomName(request->target);
  seen.requestor = request->requestor;
  seen.time = request->time;
  seen.receivedMs = MonotonicMs();
  // The server gives every client the same id mask, so the id's other bits
  // name the client that made the window.
  seen.client = request->requestor & ~ownIdMask_;
  seen.activeClient = ActiveClient();
  seen_.push_back(std::move(seen));
  return false;  // Qt answers it as usual
}

// Gives 0 when either atom or the root is missing, the property cannot be read, or it holds no
// window.
quint32 X11RequestWatch::ActiveClient() {
  // Asked at each request: the active window may have changed since the last.
  if (activeWindow_ == XCB_ATOM_NONE || root_ == XCB_WINDOW_NONE) return 0;
  quint32 client = 0;
  if (xcb_get_property_reply_t* reply = xcb_get_property_reply(
          connection_, xcb_get_property(connection_, 0, root_, activeWindow_, XCB_ATOM_WINDOW, 0, 1), nullptr)) {
    // Only a single 32-bit window id is taken. A property of any other shape leaves the result at
    // 0.
    if (reply->format == 32 && xcb_get_property_value_length(reply) == 4) {
      const quint32 window = *static_cast<const quint32*>(xcb_get_property_value(reply));
      if (window != XCB_WINDOW_NONE) client = window & ~ownIdMask_;
    }
    std::free(reply);
  }
  return client;
}

// The server is asked only about atoms not yet cached, each time with a blocking round trip. A
// failed lookup caches an empty name, so it is not asked again until the cache is cleared.
QByteArray X11RequestWatch::AtomName(quint32 atom) {
  if (auto known = names_.find(atom); known != names_.end()) return known->second;
  QByteArray name;
  if (xcb_get_atom_name_reply_t* reply =
          xcb_get_atom_name_reply(connection_, xcb_get_atom_name(connection_, atom), nullptr)) {
    name = QByteArray(xcb_get_atom_name_name(reply), xcb_get_atom_name_name_length(reply));
    std::free(reply);
  }
  if (names_.size() >= kMaxNames) names_.clear();
  names_.emplace(atom, name);
  return name;
}
