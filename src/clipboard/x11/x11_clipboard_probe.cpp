// SPDX-License-Identifier: GPL-3.0-or-later
#include "clipboard/x11/x11_clipboard_probe.h"

#include "common/monotonic_clock.h"
#include "clipboard/x11/xcb_util.h"

#include <poll.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

using x11::InternAtom;

}  // namespace

// Uses a connection of its own to the default display, so waiting for answers here never consumes
// another connection's events. Returns nullptr when the connection, the screen or an atom fails.
std::unique_ptr<X11ClipboardProbe> X11ClipboardProbe::Connect(std::chrono::milliseconds deadline) {
  int screenNumber = 0;
  xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
  if (!c || xcb_connection_has_error(c)) {
    if (c) xcb_disconnect(c);
    return nullptr;
  }
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
  // When the display has fewer screens than screenNumber, rem reaches 0 and Connect gives up.
  for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
  if (!it.rem) {
    xcb_disconnect(c);
    return nullptr;
  }
  const uint32_t window = xcb_generate_id(c);
  // This 1×1 input-only window exists only to be the requestor that answers are addressed to.
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, it.data->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                    XCB_COPY_FROM_PARENT, 0, nullptr);
  const uint32_t clipboard = InternAtom(c, "CLIPBOARD");
  const uint32_t targets = InternAtom(c, "TARGETS");
  const uint32_t property = InternAtom(c, "TALTROVE_PROBE");
  if (clipboard == XCB_ATOM_NONE || targets == XCB_ATOM_NONE || property == XCB_ATOM_NONE) {
    xcb_disconnect(c);
    return nullptr;
  }
  return std::unique_ptr<X11ClipboardProbe>(
      new X11ClipboardProbe(c, window, clipboard, targets, property, deadline));
}

X11ClipboardProbe::X11ClipboardProbe(xcb_connection_t* connection, uint32_t window, uint32_t clipboard,
                                     uint32_t targets, uint32_t property, std::chrono::milliseconds deadline)
    : connection_(connection),
      window_(window),
      clipboard_(clipboard),
      targets_(targets),
      property_(property),
      deadline_(deadline) {}

X11ClipboardProbe::~X11ClipboardProbe() { xcb_disconnect(connection_); }

// No owner counts as answering. An owner that stayed silent last time gets no new request; only
// its late answer clears it, so each tick costs it no wait. A new owner is sent a TARGETS request
// and given up to deadline_.
bool X11ClipboardProbe::OwnerAnswers() {
  xcb_get_selection_owner_reply_t* reply =
      xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, clipboard_), nullptr);
  if (!reply) return false;  // the display went away: don't risk a read
  const uint32_t owner = reply->owner;
  std::free(reply);
  if (owner == XCB_NONE) {
    silentOwner_ = 0;
    return true;
  }
  if (owner == silentOwner_) {
    if (!AnswerArrived(0)) return false;
    silentOwner_ = 0;
    return true;
  }
  AnswerArrived(0);  // drop what an earlier owner answered late
  SendRequest();
  if (AnswerArrived(static_cast<int>(deadline_.count()))) {
    silentOwner_ = 0;
    return true;
  }
  // Remembered so the next call for the same owner skips the wait.
  silentOwner_ = owner;
  return false;
}

void X11ClipboardProbe::SendRequest() {
  xcb_convert_selection(connection_, window_, clipboard_, targets_, property_, XCB_CURRENT_TIME);
  xcb_flush(connection_);
}

// Any SelectionNotify for our window and CLIPBOARD counts, whether it is a reply or a refusal.
// With waitMs 0, end is now, so one drain decides the result and poll is never reached.
bool X11ClipboardProbe::AnswerArrived(int waitMs) {
  const int64_t end = MonotonicMs() + waitMs;
  bool answered = false;
  for (;;) {
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
      if ((event->response_type & 0x7F) == XCB_SELECTION_NOTIFY) {
        auto* notify = reinterpret_cast<xcb_selection_notify_event_t*>(event);
        if (notify->requestor == window_ && notify->selection == clipboard_) answered = true;
      }
      std::free(event);
    }
    if (answered) {
      // Removes the target list the owner may have stored, so it doesn't stay on the window.
      xcb_delete_property(connection_, window_, property_);
      xcb_flush(connection_);
      return true;
    }
    if (xcb_connection_has_error(connection_)) return false;
    const int64_t left = end - MonotonicMs();
    if (left <= 0) return false;
    pollfd pfd{xcb_get_file_descriptor(connection_), POLLIN, 0};
    // Wakes on new data or when the remaining time runs out; the loop then drains the queue again.
    poll(&pfd, 1, static_cast<int>(left));
  }
}
