// SPDX-License-Identifier: GPL-3.0-or-later
#include "keeper/x11_keeper.h"

#include "common/clipboard_types.h"
#include "keeper/keeper_process.h"
#include "keeper/selection_text.h"
#include "clipboard/x11/xcb_util.h"

#include <xcb/xcb.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace keeper {
namespace {

using Clock = std::chrono::steady_clock;

using x11::Owned;

// Atoms fetched once by InternAtoms; one whose reply failed stays XCB_NONE.
struct Atoms {
  xcb_atom_t clipboard = XCB_NONE, targets = XCB_NONE, timestamp = XCB_NONE, multiple = XCB_NONE,
             atomPair = XCB_NONE, incr = XCB_NONE, manager = XCB_NONE, saveTargets = XCB_NONE,
             netWmPid = XCB_NONE, own = XCB_NONE;
  // Convert looks up AnswerFor's types here with at(), so every type it returns must be among the
  // offered names.
  std::map<std::string_view, xcb_atom_t> byName;  // the text targets and their types
  // The subset TargetNamed recognises, keyed by atom so a request's target is found directly.
  std::map<xcb_atom_t, TextTarget> textTargets;
};

// Sends every intern request before reading a reply: one round trip, not one per atom. A failed
// reply makes the result false, but the rest are still read.
bool InternAtoms(xcb_connection_t* c, Atoms& atoms) {
  struct Wanted {
    const char* name;
    xcb_atom_t* into;
  };
  const Wanted wanted[] = {
      {"CLIPBOARD", &atoms.clipboard},      {"TARGETS", &atoms.targets},
      {"TIMESTAMP", &atoms.timestamp},      {"MULTIPLE", &atoms.multiple},
      {"ATOM_PAIR", &atoms.atomPair},       {"INCR", &atoms.incr},
      {"CLIPBOARD_MANAGER", &atoms.manager}, {"SAVE_TARGETS", &atoms.saveTargets},
      {"_NET_WM_PID", &atoms.netWmPid},     {"_TALTROVE_KEEPER", &atoms.own},
  };
  constexpr auto& kTextNames = clipboard_types::kX11KeeperOffered;
  std::vector<xcb_intern_atom_cookie_t> cookies;
  for (const Wanted& w : wanted) cookies.push_back(xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(w.name)), w.name));
  for (std::string_view name : kTextNames)
    cookies.push_back(xcb_intern_atom(c, 0, static_cast<uint16_t>(name.size()), name.data()));
  bool ok = true;
  // Cookie i is wanted[i] below ten, then text name i - 10: cookie 12 is text name 2.
  for (std::size_t i = 0; i < cookies.size(); ++i) {
    Owned<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookies[i], nullptr));
    if (!reply) {
      ok = false;
      continue;
    }
    if (i < std::size(wanted))
      *wanted[i].into = reply->atom;
    else
      atoms.byName[kTextNames[i - std::size(wanted)]] = reply->atom;
  }
  for (const auto& [name, atom] : atoms.byName)
    if (const auto target = SelectionText::TargetNamed(name)) atoms.textTargets[atom] = *target;
  return ok;
}

// Serves CLIPBOARD until it is lost or a clipboard manager saved the text; long answers run as
// INCR transfers.
class Keeper {
 public:
  // The Atoms passed in are held by reference and must outlive the keeper.
  Keeper(xcb_connection_t* c, xcb_window_t window, const Atoms& atoms, SelectionText text, std::size_t chunk,
         xcb_timestamp_t since)
      : c_(c), window_(window), atoms_(atoms), text_(std::move(text)), chunk_(chunk), since_(since) {}

  // Asks a clipboard manager, if one runs, to take a copy; its answer ends the keeping.
  void OfferToManager() {
    Owned<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, atoms_.manager), nullptr));
    // Without a manager the keeper serves until another client takes CLIPBOARD.
    if (!owner || owner->owner == XCB_NONE) return;
    // No list of targets given: the manager saves every target it finds.
    xcb_delete_property(c_, window_, atoms_.own);
    // The manager's answer comes back as a SelectionNotify, judged in Handle.
    xcb_convert_selection(c_, window_, atoms_.manager, atoms_.saveTargets, atoms_.own, since_);
  }

  // Queued events are drained before polling, since events xcb already read off the socket would
  // not wake poll; the flush sends what the last handler wrote.
  int Run() {
    const int fd = xcb_get_file_descriptor(c_);
    while (!done_) {
      xcb_flush(c_);
      if (Owned<xcb_generic_event_t> event{xcb_poll_for_event(c_)}) {
        Handle(*event);
        continue;
      }
      if (xcb_connection_has_error(c_)) return 1;
      pollfd p{fd, POLLIN, 0};
      // Wakes on X traffic or the next stall deadline; the result is unused because the loop
      // re-reads events either way.
      poll(&p, 1, PollTimeoutMs());
      DropStalled();
    }
    xcb_flush(c_);
    return 0;
  }

 private:
  struct Transfer {
    IncrPieces pieces;
    xcb_atom_t type;
    Clock::time_point moved;
  };
  using Key = std::pair<xcb_window_t, xcb_atom_t>;  // requestor and its property

  void Handle(const xcb_generic_event_t& event) {
    // Masking 0x7f drops the sent-event flag, so forwarded events are handled like the server's
    // own.
    switch (event.response_type & 0x7f) {
      case 0: {  // an error: a requestor that went away takes its transfers with it
        const auto& error = reinterpret_cast<const xcb_generic_error_t&>(event);
        if (error.error_code == XCB_WINDOW) DropWindow(error.resource_id);
        break;
      }
      case XCB_SELECTION_REQUEST:
        OnRequest(reinterpret_cast<const xcb_selection_request_event_t&>(event));
        break;
      case XCB_PROPERTY_NOTIFY:
        OnPropertyNotify(reinterpret_cast<const xcb_property_notify_event_t&>(event));
        break;
      case XCB_SELECTION_CLEAR:
        // Only losing CLIPBOARD, the one selection this window owns, ends the keeping.
        if (reinterpret_cast<const xcb_selection_clear_event_t&>(event).selection == atoms_.clipboard) done_ = true;
        break;
      case XCB_SELECTION_NOTIFY: {
        const auto& notify = reinterpret_cast<const xcb_selection_notify_event_t&>(event);
        // A manager that saved the text serves it from now on.
        if (notify.selection == atoms_.manager && notify.property != XCB_NONE) done_ = true;
        break;
      }
      default:
        break;
    }
  }

  void OnRequest(const xcb_selection_request_event_t& request) {
    xcb_atom_t property = request.property == XCB_NONE ? request.target : request.property;  // pre-ICCCM requestors
    // A request timed before since_ is aimed at an earlier owner and is refused; CurrentTime is
    // accepted.
    const bool ours = request.selection == atoms_.clipboard &&
                      (request.time == XCB_CURRENT_TIME || request.time >= since_);
    if (!ours) {
      Notify(request, XCB_NONE);
      return;
    }
    // MULTIPLE needs a real property to hold its pairs, so the pre-ICCCM fallback does not apply.
    if (request.target == atoms_.multiple) {
      if (request.property == XCB_NONE || !ConvertMultiple(request.requestor, property)) property = XCB_NONE;
    } else if (!Convert(request.requestor, request.target, property)) {
      property = XCB_NONE;
    }
    Notify(request, property);
  }

  // Converts each pair's target into its property, sets refused ones (a nested MULTIPLE included)
  // to None, and writes the list back so the requestor sees which succeeded. Up to 1 << 16
  // four-byte units are read: 32768 pairs.
  bool ConvertMultiple(xcb_window_t requestor, xcb_atom_t property) {
    Owned<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, requestor, property, atoms_.atomPair, 0, 1 << 16), nullptr));
    if (!reply || reply->format != 32) return false;
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    const auto* begin = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    std::vector<xcb_atom_t> pairs(begin, begin + count);
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
      if (pairs[i] == atoms_.multiple || !Convert(requestor, pairs[i], pairs[i + 1])) pairs[i + 1] = XCB_NONE;
    }
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, requestor, property, atoms_.atomPair, 32,
                        static_cast<uint32_t>(pairs.size()), pairs.data());
    return true;
  }

  // False makes the requestor get None; other targets must be text targets the text can be given
  // as.
  bool Convert(xcb_window_t requestor, xcb_atom_t target, xcb_atom_t property) {
    if (property == XCB_NONE) return false;
    if (target == atoms_.targets) {
      // TARGETS, TIMESTAMP and MULTIPLE first, then the text targets in order of preference.
      std::vector<xcb_atom_t> list{atoms_.targets, atoms_.timestamp, atoms_.multiple};
      for (std::string_view name : text_.Targets()) list.push_back(atoms_.byName.at(name));
      xcb_change_property(c_, XCB_PROP_MODE_REPLACE, requestor, property, XCB_ATOM_ATOM, 32,
                          static_cast<uint32_t>(list.size()), list.data());
      return true;
    }
    if (target == atoms_.timestamp) {
      xcb_change_property(c_, XCB_PROP_MODE_REPLACE, requestor, property, XCB_ATOM_INTEGER, 32, 1, &since_);
      return true;
    }
    const auto text = atoms_.textTargets.find(target);
    if (text == atoms_.textTargets.end()) return false;
    const auto answer = text_.AnswerFor(text->second);
    if (!answer) return false;
    const xcb_atom_t type = atoms_.byName.at(answer->type);
    if (answer->data.size() <= chunk_) {
      xcb_change_property(c_, XCB_PROP_MODE_REPLACE, requestor, property, type, 8,
                          static_cast<uint32_t>(answer->data.size()), answer->data.data());
      return true;
    }
    // Too long for one request: INCR, one piece per deletion by the requestor.
    // Watching must start before the INCR property can be deleted.
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c_, requestor, XCB_CW_EVENT_MASK, &mask);
    // The INCR property carries the answer's size, clamped to what 32 bits hold.
    const uint32_t size = static_cast<uint32_t>(std::min<std::size_t>(answer->data.size(), UINT32_MAX));
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, requestor, property, atoms_.incr, 32, 1, &size);
    // One transfer per requestor window and property: a repeat request replaces it. The pieces
    // view text_, which lives with the keeper.
    transfers_.insert_or_assign(Key{requestor, property},
                                Transfer{IncrPieces(answer->data, chunk_), type, Clock::now()});
    return true;
  }

  // With no propagation and an empty mask the event goes to the client that created the requestor
  // window; None marks a refusal.
  void Notify(const xcb_selection_request_event_t& request, xcb_atom_t property) {
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.property = property;
    xcb_send_event(c_, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
  }

  // Each deletion of a transfer's property is the requestor's call for the next piece. With 600000
  // bytes and 262076-byte pieces, deletions write 262076, 262076, 75848, then the empty piece that
  // ends the transfer.
  void OnPropertyNotify(const xcb_property_notify_event_t& event) {
    if (event.state != XCB_PROPERTY_DELETE) return;
    const auto found = transfers_.find(Key{event.window, event.atom});
    if (found == transfers_.end()) return;
    Transfer& transfer = found->second;
    const auto piece = transfer.pieces.Next();
    if (piece) {
      xcb_change_property(c_, XCB_PROP_MODE_REPLACE, event.window, event.atom, transfer.type, 8,
                          static_cast<uint32_t>(piece->size()), piece->data());
      transfer.moved = Clock::now();
    }
    // Ends the transfer after its empty piece, or if no piece is left.
    if (!piece || piece->empty()) Finish(found);
  }

  // Stops watching the window only once no other transfer uses it; the mask is this client's own,
  // so other clients keep theirs.
  void Finish(std::map<Key, Transfer>::iterator it) {
    const xcb_window_t window = it->first.first;
    transfers_.erase(it);
    const bool stillWatched =
        std::any_of(transfers_.begin(), transfers_.end(), [&](const auto& t) { return t.first.first == window; });
    if (!stillWatched) {
      const uint32_t none = XCB_EVENT_MASK_NO_EVENT;
      xcb_change_window_attributes(c_, window, XCB_CW_EVENT_MASK, &none);
    }
  }

  void DropWindow(xcb_window_t window) {
    std::erase_if(transfers_, [&](const auto& t) { return t.first.first == window; });
  }

  void DropStalled() {
    const auto now = Clock::now();
    for (auto it = transfers_.begin(); it != transfers_.end();) {
      // The next iterator is taken first because Finish erases `it`.
      auto next = std::next(it);
      if (now - it->second.moved >= kStalledTransfer) Finish(it);
      it = next;
    }
  }

  // The extra millisecond offsets duration_cast truncating: 9999.6 ms left gives 9999 + 1 = 10000,
  // so poll does not wake just short of the deadline with nothing stalled yet.
  int PollTimeoutMs() const {
    if (transfers_.empty()) return -1;
    auto oldest = Clock::time_point::max();
    for (const auto& t : transfers_) oldest = std::min(oldest, t.second.moved);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(oldest + kStalledTransfer - Clock::now());
    return static_cast<int>(std::clamp<long long>(left.count() + 1, 0, 60000));
  }

  xcb_connection_t* c_;
  xcb_window_t window_;
  const Atoms& atoms_;
  SelectionText text_;
  std::size_t chunk_;
  xcb_timestamp_t since_;
  std::map<Key, Transfer> transfers_;
  bool done_ = false;
};

// A server timestamp: the time of a property change on our own window.
xcb_timestamp_t Now(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property) {
  // A zero-byte append changes nothing yet makes the server send a PropertyNotify stamped with its
  // time; the window selects property changes for this.
  xcb_change_property(c, XCB_PROP_MODE_APPEND, window, property, XCB_ATOM_STRING, 8, 0, "");
  xcb_flush(c);
  // A closed connection ends the wait with CurrentTime, which the caller treats as failure.
  while (Owned<xcb_generic_event_t> event{xcb_wait_for_event(c)}) {
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) continue;
    const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(*event);
    if (notify.window == window && notify.atom == property) return notify.time;
  }
  return XCB_CURRENT_TIME;
}

void SetText(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type, std::string_view value) {
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, property, type, 8, static_cast<uint32_t>(value.size()),
                      value.data());
}

}  // namespace

// Connects, finds the screen, creates a hidden window, takes CLIPBOARD at a real server time,
// confirms ownership, tells the caller, and only then serves.
int KeepOnX11(std::string text) {
  int screenNumber = 0;
  xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
  if (xcb_connection_has_error(c)) {
    std::fputs("taltrove-keeper: cannot reach the X display\n", stderr);
    return 1;
  }
  const xcb_setup_t* setup = xcb_get_setup(c);
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
  for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
  if (!screens.rem) return 1;

  Atoms atoms;
  if (!InternAtoms(c, atoms)) return 1;

  const xcb_window_t window = xcb_generate_id(c);
  const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
  // Never mapped: it only needs an identity to own the selection and receive property events.
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screens.data->root, -10, -10, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
  SetText(c, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, "taltrove-keeper");
  // WM_CLASS holds the instance name and the class name, each ending in NUL: 16 + 9 = 25 bytes,
  // hence the explicit length.
  SetText(c, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, std::string_view("taltrove-keeper\0Taltrove\0", 25));
  const uint32_t pid = static_cast<uint32_t>(getpid());
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atoms.netWmPid, XCB_ATOM_CARDINAL, 32, 1, &pid);

  // Ownership is taken at this server time, not CurrentTime, so it can be compared with request
  // times later.
  const xcb_timestamp_t since = Now(c, window, atoms.own);
  if (since == XCB_CURRENT_TIME) return 1;
  xcb_set_selection_owner(c, window, atoms.clipboard, since);
  // SetSelectionOwner has no reply and a too-old time is ignored, so ownership is confirmed by
  // asking.
  Owned<xcb_get_selection_owner_reply_t> owner(
      xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atoms.clipboard), nullptr));
  if (!owner || owner->owner != window) {
    std::fputs("taltrove-keeper: cannot take the clipboard\n", stderr);
    return 1;
  }
  if (!SayTaken()) return 1;

  // The largest property one plain request can carry, less the request's header.
  const std::size_t chunk = std::size_t{setup->maximum_request_length} * 4 - 64;
  // With a maximum request length of 65535 four-byte units, chunk is 65535 * 4 - 64 = 262076
  // bytes.
  Keeper keeper(c, window, atoms, SelectionText(std::move(text)), chunk, since);
  keeper.OfferToManager();
  const int status = keeper.Run();
  xcb_disconnect(c);
  return status;
}

}  // namespace keeper
