// SPDX-License-Identifier: GPL-3.0-or-later
#include "clipboard/x11/x11_clipboard_reader.h"

#include "common/clipboard_types.h"
#include "clipboard/x11/xcb_util.h"

#include <QGuiApplication>

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct X11ClipboardReader::Atoms {
  uint32_t clipboard, targets, incr, secretHint;
  std::array<uint32_t, clipboard_types::kX11ReadOrder.size()> text;  // in reading order
  // Each request gets the next of these, so a late answer to an abandoned
  // request is never taken for the answer to a newer one.
  uint32_t properties[8];
};

namespace {

using Clock = std::chrono::steady_clock;

using x11::InternAtom;
using x11::Owned;

// A new owner of CLIPBOARD, as XFixes announced it.
struct Change {
  uint32_t owner;
  quint64 generation;  // the arming it arrived under
};

// One read's conversation with the owner, on the reader's own connection.
class Session {
 public:
  Session(xcb_connection_t* c, uint32_t window, int wakeFd, uint8_t xfixesEvent, uint32_t clipboard,
          const uint32_t (&properties)[8], std::chrono::milliseconds step, const std::atomic<bool>& quit,
          const std::atomic<bool>& armed, const std::atomic<quint64>& generation)
      : c_(c),
        window_(window),
        wakeFd_(wakeFd),
        xfixesEvent_(xfixesEvent),
        clipboard_(clipboard),
        properties_(properties),
        step_(step),
        quit_(quit),
        armed_(armed),
        generation_(generation) {}

  std::deque<Change> notices;  // arrived, not yet handled
  Change latest{XCB_NONE, 0};  // the newest owner, armed or not
  Clock::time_point latestAt{};
  bool ownerChanged = false;  // a new owner arrived during the current read
  bool ownerGone = false;     // the owner being read went away during the read
  uint32_t reading = XCB_NONE;
  quint64 readingGeneration = 0;
  bool once = false;  // a read for a paste, which the watch's arming does not concern

  // Waits until `match` takes an event or the step's deadline passes.
  // Notices that arrive meanwhile are kept for later.
  template <typename Match>
  bool WaitFor(Match match) {
    const auto end = Clock::now() + step_;
    for (;;) {
      while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
        Owned<xcb_generic_event_t> owned(event);
        if (Take(event)) continue;
        if (match(event)) return true;
      }
      // A newer owner makes this read stale: its text would be dropped anyway.
      if (xcb_connection_has_error(c_) || quit_ || ownerGone || ownerChanged ||
          (!once && generation_ != readingGeneration))
        return false;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
      if (left <= 0) return false;
      Poll(static_cast<int>(left));
    }
  }

  // Blocks until an event or a wake-up; false when the connection broke.
  bool Poll(int ms) {
    pollfd fds[2] = {{xcb_get_file_descriptor(c_), POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    poll(fds, 2, ms);
    if (fds[1].revents & POLLIN) {
      char buffer[64];
      while (read(wakeFd_, buffer, sizeof buffer) > 0) {
      }
    }
    return !xcb_connection_has_error(c_);
  }

  // Keeps an XFixes notice; true when `event` was one.
  bool Take(xcb_generic_event_t* event) {
    if ((event->response_type & 0x7F) != xfixesEvent_) return false;
    const auto* notice = reinterpret_cast<xcb_xfixes_selection_notify_event_t*>(event);
    if (notice->selection != clipboard_) return true;
    if (notice->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER) {
      // A change that came while the watch was off is never read later.
      notices.push_back({notice->owner, armed_ ? generation_.load() : 0});
      latest = notices.back();
      latestAt = Clock::now();
      // A paste's read starts from the owner of the moment, whose own
      // announcement may still be on its way.
      if (reading != XCB_NONE && !(once && notice->owner == reading)) ownerChanged = true;
    } else if (reading != XCB_NONE) {  // the owner closed or its window went: nothing more will come
      ownerGone = true;
    }
    return true;
  }

  // Asks the owner for `target` and returns the property holding its answer:
  // nullopt on a timeout, an empty array with type NONE for a refusal.
  struct Answer {
    uint32_t type = XCB_NONE;
    uint8_t format = 0;
    std::string data;
  };
  std::optional<Answer> Convert(uint32_t target) {
    property_ = properties_[next_++ % 8];
    xcb_delete_property(c_, window_, property_);
    xcb_convert_selection(c_, window_, clipboard_, target, property_, XCB_CURRENT_TIME);
    xcb_flush(c_);
    bool refused = false;
    const bool arrived = WaitFor([&](xcb_generic_event_t* event) {
      if ((event->response_type & 0x7F) != XCB_SELECTION_NOTIFY) return false;
      const auto* notify = reinterpret_cast<xcb_selection_notify_event_t*>(event);
      if (notify->requestor != window_ || notify->selection != clipboard_ || notify->target != target) return false;
      if (notify->property != XCB_NONE && notify->property != property_) return false;
      refused = notify->property == XCB_NONE;
      return true;
    });
    if (!arrived) return std::nullopt;
    if (refused) return Answer{};
    return GetAndDelete();
  }

  std::optional<Answer> GetAndDelete() {
    Owned<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c_, xcb_get_property(c_, 1, window_, property_, XCB_GET_PROPERTY_TYPE_ANY, 0, 0x1fffffff), nullptr));
    if (!reply) return std::nullopt;
    Answer answer;
    answer.type = reply->type;
    answer.format = reply->format;
    const auto* bytes = static_cast<const char*>(xcb_get_property_value(reply.get()));
    answer.data.assign(bytes, static_cast<size_t>(xcb_get_property_value_length(reply.get())));
    return answer;
  }

  // The rest of an INCR transfer: chunks until an empty one, each within the step's deadline.
  std::optional<std::string> ReadIncrementally(uint32_t type) {
    std::string data;
    for (;;) {
      const bool arrived = WaitFor([&](xcb_generic_event_t* event) {
        if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY) return false;
        const auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event);
        return notify->window == window_ && notify->atom == property_ && notify->state == XCB_PROPERTY_NEW_VALUE;
      });
      if (!arrived) return std::nullopt;
      std::optional<Answer> chunk = GetAndDelete();
      xcb_flush(c_);
      if (!chunk) return std::nullopt;
      if (chunk->data.empty()) return data;
      if (chunk->type != type && type != XCB_NONE) return std::nullopt;
      data += chunk->data;
    }
  }

 private:
  xcb_connection_t* c_;
  uint32_t window_;
  int wakeFd_;
  uint8_t xfixesEvent_;
  uint32_t clipboard_;
  const uint32_t (&properties_)[8];
  uint32_t property_ = XCB_NONE;
  unsigned next_ = 0;
  std::chrono::milliseconds step_;
  const std::atomic<bool>& quit_;
  const std::atomic<bool>& armed_;
  const std::atomic<quint64>& generation_;
};

std::vector<uint32_t> AtomList(const std::string& data) {
  std::vector<uint32_t> atoms(data.size() / 4);
  std::memcpy(atoms.data(), data.data(), atoms.size() * 4);
  return atoms;
}

}  // namespace

std::unique_ptr<X11ClipboardReader> X11ClipboardReader::ForApplication() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (!x11 || !x11->connection()) return nullptr;
  Options options;
  // The display the toolkit opened, whatever DISPLAY says now.
  if (Display* display = x11->display()) options.display = DisplayString(display);
  const xcb_setup_t* setup = xcb_get_setup(x11->connection());
  options.ownBase = setup->resource_id_base;
  options.ownMask = setup->resource_id_mask;
  return Connect(options);
}

std::unique_ptr<X11ClipboardReader> X11ClipboardReader::Connect(const Options& options) {
  xcb_connection_t* c = xcb_connect(options.display.isEmpty() ? nullptr : options.display.constData(), nullptr);
  if (!c || xcb_connection_has_error(c)) {
    if (c) xcb_disconnect(c);
    return nullptr;
  }
  const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_xfixes_id);
  Owned<xcb_xfixes_query_version_reply_t> version(
      extension && extension->present ? xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 1, 0), nullptr)
                                      : nullptr);
  if (!version) {
    xcb_disconnect(c);
    return nullptr;
  }
  auto atoms = std::make_unique<Atoms>(Atoms{InternAtom(c, "CLIPBOARD"), InternAtom(c, "TARGETS"),
                                              InternAtom(c, "INCR"),
                                              InternAtom(c, clipboard_types::kPasswordManagerHint), {}, {}});
  for (std::size_t i = 0; i < atoms->text.size(); ++i)
    atoms->text[i] = InternAtom(c, clipboard_types::kX11ReadOrder[i]);
  for (int i = 0; i < 8; ++i)
    atoms->properties[i] = InternAtom(c, "TALTROVE_WATCH" + std::to_string(i));
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const uint32_t window = xcb_generate_id(c);
  const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                    XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
  xcb_xfixes_select_selection_input(c, window, atoms->clipboard,
                                    XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                        XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                        XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
  xcb_flush(c);
  return std::unique_ptr<X11ClipboardReader>(new X11ClipboardReader(c, options, std::move(atoms), window));
}

X11ClipboardReader::X11ClipboardReader(xcb_connection_t* connection, const Options& options,
                                       std::unique_ptr<Atoms> atoms, uint32_t window)
    : connection_(connection), options_(options), atoms_(std::move(atoms)), window_(window) {
  xfixesEvent_ = static_cast<uint8_t>(xcb_get_extension_data(connection_, &xcb_xfixes_id)->first_event +
                                      XCB_XFIXES_SELECTION_NOTIFY);
  if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) wake_[0] = wake_[1] = -1;
  connect(this, &X11ClipboardReader::finishedRead, this,
          [this](const QString& text, quint64 generation) {
            // Texts of an earlier arming, or read after Stop, are dropped here.
            if (started_ && generation == generation_) emit TextChanged(text);
          },
          Qt::QueuedConnection);
  connect(this, &X11ClipboardReader::finishedReadOnce, this, &X11ClipboardReader::ReadDone, Qt::QueuedConnection);
  thread_ = std::thread([this] { Run(); });
}

X11ClipboardReader::~X11ClipboardReader() {
  quit_ = true;
  Wake();
  thread_.join();
  xcb_disconnect(connection_);
  for (int fd : wake_)
    if (fd >= 0) close(fd);
}

void X11ClipboardReader::Wake() {
  if (wake_[1] >= 0) [[maybe_unused]] auto written = write(wake_[1], "w", 1);
}

void X11ClipboardReader::Start() {
  if (started_) return;
  started_ = true;
  ++generation_;
  armed_ = true;
}

void X11ClipboardReader::StartSince(std::chrono::steady_clock::time_point since) {
  if (started_) return;
  Start();
  catchUpSince_ = std::chrono::duration_cast<std::chrono::nanoseconds>(since.time_since_epoch()).count();
  Wake();
}

void X11ClipboardReader::Stop() {
  if (!started_) return;
  started_ = false;
  armed_ = false;
  ++generation_;
  Wake();  // a read under way gives up
}

void X11ClipboardReader::ReadOnce() {
  readOnce_ = true;
  Wake();
}

void X11ClipboardReader::Run() {
  const Atoms& a = *atoms_;
  Session session(connection_, window_, wake_[0], xfixesEvent_, a.clipboard, a.properties, options_.stepDeadline,
                  quit_, armed_, generation_);
  const auto own = [&](uint32_t owner) {
    return options_.ownMask && (owner & ~options_.ownMask) == options_.ownBase;
  };
  // The offered atoms this reader knows, by name; the others are neither
  // text nor the password managers' hint.
  const auto knownNames = [&](const std::vector<uint32_t>& offered) {
    std::vector<std::string_view> names;
    for (uint32_t atom : offered) {
      if (atom == a.secretHint) names.push_back(clipboard_types::kPasswordManagerHint);
      for (std::size_t i = 0; i < a.text.size(); ++i)
        if (atom == a.text[i]) names.push_back(clipboard_types::kX11ReadOrder[i]);
    }
    return names;
  };
  // The owner's text, read under `session`'s conditions; nullopt when it did
  // not answer, refused, or (with `honourSecret`) is a password manager's.
  const auto readTextOrThrow = [&](bool honourSecret) -> std::optional<QString> {
    std::optional<Session::Answer> targets = session.Convert(a.targets);
    if (!targets) return std::nullopt;
    std::vector<uint32_t> offered = AtomList(targets->data);
    const auto has = [&](uint32_t atom) { return std::find(offered.begin(), offered.end(), atom) != offered.end(); };
    if (honourSecret && clipboard_types::MarkedByPasswordManager(knownNames(offered))) return std::nullopt;
    // An owner without a list of formats is asked for the best text all the same.
    std::size_t best = 0;
    if (targets->type != XCB_NONE) {
      while (best < a.text.size() && !has(a.text[best])) ++best;
      if (best == a.text.size()) return QString();  // no text among the formats
    }
    const uint32_t target = a.text[best];
    std::optional<Session::Answer> answer = session.Convert(target);
    if (!answer) return std::nullopt;
    if (answer->type == XCB_NONE) {
      if (targets->type == XCB_NONE) return QString();
      return std::nullopt;  // it offered text, then refused it
    }
    std::string data = std::move(answer->data);
    if (answer->type == a.incr) {
      std::optional<std::string> rest = session.ReadIncrementally(XCB_NONE);
      if (!rest) return std::nullopt;
      data = std::move(*rest);
    }
    if (clipboard_types::kX11ReadOrder[best] == clipboard_types::kString)
      return QString::fromLatin1(data.data(), static_cast<qsizetype>(data.size()));
    return QString::fromUtf8(data.data(), static_cast<qsizetype>(data.size()));
  };
  // A text too large for the memory left is not read: the thread lives on.
  const auto readText = [&](bool honourSecret) -> std::optional<QString> {
    try {
      return readTextOrThrow(honourSecret);
    } catch (const std::bad_alloc&) {
      return std::nullopt;
    }
  };

  while (!quit_) {
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
      session.Take(event);
      std::free(event);
    }
    if (xcb_connection_has_error(connection_)) {
      if (readOnce_.exchange(false)) emit finishedReadOnce(false, QString());
      return;
    }
    if (readOnce_.exchange(false)) {
      Owned<xcb_get_selection_owner_reply_t> owner(
          xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, a.clipboard), nullptr));
      if (!owner || owner->owner == XCB_NONE) {
        emit finishedReadOnce(static_cast<bool>(owner), QString());
        continue;
      }
      session.reading = owner->owner;
      session.once = true;
      session.ownerChanged = session.ownerGone = false;
      std::optional<QString> text = readText(false);
      session.reading = XCB_NONE;
      session.once = false;
      const bool whole = text && !session.ownerChanged && !session.ownerGone;
      emit finishedReadOnce(whole, whole ? *std::move(text) : QString());
      continue;
    }
    if (const int64_t since = catchUpSince_.exchange(-1); since >= 0) {
      const Clock::time_point from{std::chrono::nanoseconds(since)};
      if (session.latestAt > from && armed_) {
        session.notices.clear();
        session.notices.push_back({session.latest.owner, generation_});
      }
    }
    if (session.notices.empty()) {
      session.Poll(-1);
      continue;
    }
    // Only the newest owner still holds the clipboard; older ones had their turn.
    const Change change = session.notices.back();
    session.notices.clear();
    if (change.generation == 0 || change.generation != generation_ || own(change.owner)) continue;
    if (change.owner == XCB_NONE) {  // emptied on purpose: the clipboard holds no text
      emit finishedRead(QString(), change.generation);
      continue;
    }

    session.reading = change.owner;
    session.readingGeneration = change.generation;
    session.ownerChanged = session.ownerGone = false;
    session.once = false;
    std::optional<QString> text = readText(true);
    session.reading = XCB_NONE;
    // A read that overlapped a change of owner may mix two owners' answers.
    if (!text || session.ownerChanged || session.ownerGone) continue;
    emit finishedRead(*text, change.generation);
  }
}
