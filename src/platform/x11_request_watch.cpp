// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11_request_watch.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <utility>

namespace {

// Bounds what piles up should nobody take the requests for a while.
constexpr std::size_t kMaxSeen = 1024;
constexpr std::size_t kMaxNames = 256;

}  // namespace

std::unique_ptr<X11RequestWatch> X11RequestWatch::Install() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* c = x11 ? x11->connection() : nullptr;
  if (!c) return nullptr;
  const char name[] = "CLIPBOARD";
  xcb_intern_atom_reply_t* reply =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
  if (!reply) return nullptr;
  const quint32 clipboard = reply->atom;
  std::free(reply);
  std::unique_ptr<X11RequestWatch> watch(new X11RequestWatch(c, clipboard));
  qGuiApp->installNativeEventFilter(watch.get());
  return watch;
}

X11RequestWatch::X11RequestWatch(xcb_connection_t* connection, quint32 clipboard)
    : connection_(connection), clipboard_(clipboard) {
  const xcb_setup_t* setup = xcb_get_setup(connection);
  ownIdBase_ = setup->resource_id_base;
  ownIdMask_ = setup->resource_id_mask;
}

X11RequestWatch::~X11RequestWatch() {
  if (qGuiApp) qGuiApp->removeNativeEventFilter(this);
}

std::vector<ClipboardRequest> X11RequestWatch::Take() { return std::exchange(seen_, {}); }

bool X11RequestWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (eventType != "xcb_generic_event_t") return false;
  auto* event = static_cast<xcb_generic_event_t*>(message);
  if ((event->response_type & 0x7F) != XCB_SELECTION_REQUEST) return false;
  auto* request = reinterpret_cast<xcb_selection_request_event_t*>(event);
  if (request->selection != clipboard_) return false;
  if ((request->requestor & ~ownIdMask_) == ownIdBase_) return false;  // the program itself
  if (seen_.size() >= kMaxSeen) seen_.erase(seen_.begin());
  ClipboardRequest seen;
  seen.target = AtomName(request->target);
  seen.requestor = request->requestor;
  seen.time = request->time;
  seen.receivedMs = MonotonicMs();
  seen_.push_back(std::move(seen));
  return false;  // Qt answers it as usual
}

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
