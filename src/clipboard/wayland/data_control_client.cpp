// SPDX-License-Identifier: GPL-3.0-or-later
#include "clipboard/wayland/data_control_client.h"

#include "common/clipboard_types.h"
#include "clipboard/wayland/offer_types.h"

#include "clipboard/wayland/data_control_api.h"
#include "clipboard/wayland/event_loop.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <QStringList>

#include <wayland-client.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <optional>
#include <poll.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace wayland {
namespace {

using Clock = std::chrono::steady_clock;

// A writer to a reader that went away must get EPIPE, not end the program:
// the signal is blocked on this thread and any pending one is taken back.
void DropPendingSigpipe() {
  // Only SIGPIPE is collected: with a zero timeout each sigtimedwait takes one pending instance
  // and fails once none is left, ending the loop. This works because Loop blocks SIGPIPE, so a
  // broken pipe leaves it pending rather than delivered.
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  const timespec zero{0, 0};
  while (sigtimedwait(&pipe, nullptr, &zero) > 0) {
  }
}

}  // namespace

// All Wayland state of one connection; while the client thread runs, the GUI thread touches only
// the atomics and the mutex-guarded fields, and Stop takes over the rest after joining it.
struct DataControlClient::Impl {
  // The owner, whose signals are emitted from the client thread.
  DataControlClient* q = nullptr;
  const DataControlInterfaces* api = nullptr;
  wl_display* display = nullptr;
  wl_registry* registry = nullptr;
  wl_seat* seat = nullptr;
  wl_proxy* manager = nullptr;
  wl_proxy* device = nullptr;
  // Names and versions noted by Global during Start's round trip; a name of 0 means that global
  // was not listed.
  uint32_t extName = 0, extVersion = 0, wlrName = 0, wlrVersion = 0, seatName = 0;
  // Written by the GUI thread so the client thread's poll wakes for a new request or for Stop.
  int wakeFd = -1;
  std::thread thread;
  std::atomic<bool> running{false};
  // How long a transfer may go without progress; atomic because SetReadDeadline changes it from
  // the GUI thread.
  std::atomic<int> readDeadlineMs{1000};
  // Filled by Start with 16 random hex digits; a selection offering it is skipped, and OnSend
  // sends nothing for it.
  QString marker;  // a type only our own offers carry

  std::mutex mutex;  // guards the fields below
  // Set by SetText, taken by the next round; a newer SetText before then replaces it, so only the
  // latest text is offered.
  std::optional<QByteArray> pendingSet;
  bool stop = false;
  bool ownedAsked = false;
  bool readingWanted = false;
  // The since of ReadSince, taken once by the next round; SetReading(false) drops it.
  std::optional<Clock::time_point> catchUpSince;
  // The outer optional says whether the loop has answered OwnedText yet, the inner one whether we
  // still own the selection.
  std::optional<std::optional<QByteArray>> ownedAnswer;
  std::condition_variable answered;

  // Client thread only from here on.
  bool reading = false;  // each new selection of another program is read
  // The latest selection as Selection noted it; report stays false for one of ours or one marked
  // secret, so CatchUp skips it.
  struct Current {
    wl_proxy* offer = nullptr;  // its offer while it holds text; kept until the next selection
    QString type;               // the text type a read asks for
    Clock::time_point at{};     // when it became the selection
    bool report = false;        // another program's, not marked secret: a read reports it
  } current;
  // Only this source's send requests get data; older ones get an empty answer.
  wl_proxy* source = nullptr;  // our current selection, until cancelled
  QByteArray sourceText;
  // Types each offer announced; an entry is erased whenever its proxy is destroyed.
  std::map<wl_proxy*, QStringList> offerTypes;
  // One transfer from another program, or a placeholder for an empty clipboard with fd -1 and ok
  // true.
  struct Read {
    int fd = -1;  // -1: finished
    QString type;
    QByteArray bytes;
    Clock::time_point deadline;
    bool ok = false;
  };
  // A finished read behind an unfinished older one waits, so texts leave in the order the
  // selections came.
  std::deque<Read> reads;  // in selection order; handed on from the front
  // One answer to another program's send request, written as far as the pipe takes each round.
  struct Write {
    int fd;
    QByteArray bytes;
    qsizetype done = 0;
    Clock::time_point deadline;
  };
  std::vector<Write> writes;

  // Runs for each global during Start's round trip; when both protocols are listed both are noted
  // and Start takes ext.
  static void Global(void* data, wl_registry*, uint32_t name, const char* interface, uint32_t version) {
    auto* d = static_cast<Impl*>(data);
    if (std::strcmp(interface, ext_data_control_manager_v1_interface.name) == 0) {
      d->extName = name;
      d->extVersion = version;
    } else if (std::strcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0) {
      d->wlrName = name;
      d->wlrVersion = version;
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && d->seatName == 0) {
      d->seatName = name;  // the first seat: the one the user types on
    }
  }
  static void GlobalRemove(void*, wl_registry*, uint32_t) {}
  static constexpr wl_registry_listener kRegistryListener{Global, GlobalRemove};

  // An offer's types arrive after data_offer and before the selection event that names it.
  static void OnOfferType(void* data, wl_proxy* offer, const char* type) {
    static_cast<Impl*>(data)->offerTypes[offer].append(QString::fromUtf8(type));
  }
  static constexpr OfferListener kOfferListener{OnOfferType};

  static void OnDataOffer(void* data, wl_proxy*, wl_proxy* offer) {
    auto* d = static_cast<Impl*>(data);
    // The empty entry records every offer proxy, so Stop destroys even one that never listed a
    // type or became the selection.
    d->offerTypes[offer];
    AddListener(offer, kOfferListener, d);
  }
  static void OnSelection(void* data, wl_proxy*, wl_proxy* offer) { static_cast<Impl*>(data)->Selection(offer); }
  // The compositor no longer serves this device; the loop sees running false at the end of the
  // round and ends via Lost.
  static void OnFinished(void* data, wl_proxy*) {
    auto* d = static_cast<Impl*>(data);
    d->running = false;
  }
  // The primary selection is not used; its offers are destroyed at once and leave no entry in
  // offerTypes.
  static void OnPrimarySelection(void* data, wl_proxy*, wl_proxy* offer) {
    auto* d = static_cast<Impl*>(data);
    if (offer) d->DropOffer(offer);
  }
  static constexpr DeviceListener kDeviceListener{OnDataOffer, OnSelection, OnFinished, OnPrimarySelection};

  static void OnSend(void* data, wl_proxy* source, const char* type, int32_t fd) {
    auto* d = static_cast<Impl*>(data);
    // A request for an older source or for the marker type is answered by closing the fd, which
    // the asker reads as empty data.
    if (source != d->source || QString::fromUtf8(type) == d->marker) {
      close(fd);
      return;
    }
    // Non-blocking, so a reader that stops reading cannot stall the loop; ServiceWrites writes
    // what fits each round.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    // Emitted from the client thread, before any byte is written.
    emit d->q->OwnTextRequested();
    // The text is taken as it is now, so a later SetText does not change an answer already under
    // way.
    d->writes.push_back({fd, d->sourceText, 0, Clock::now() + std::chrono::milliseconds(d->readDeadlineMs.load())});
  }
  static void OnCancelled(void* data, wl_proxy* source) {
    auto* d = static_cast<Impl*>(data);
    // A cancellation for an older source leaves source alone; the ext destroy opcode also serves
    // wlr, by the checks in data_control_api.h.
    if (source == d->source) d->source = nullptr;
    DestroyProxy(source, EXT_DATA_CONTROL_SOURCE_V1_DESTROY);
  }
  static constexpr SourceListener kSourceListener{OnSend, OnCancelled};

  // Destroys the proxy too; the caller must not use offer afterwards.
  void DropOffer(wl_proxy* offer) {
    offerTypes.erase(offer);
    DestroyProxy(offer, EXT_DATA_CONTROL_OFFER_V1_DESTROY);
  }

  // Another program's selection is noted as it comes; its text is
  // transferred only while reading, or when a catch-up asks for it.
  void Selection(wl_proxy* offer) {
    // The previous offer is kept until now so that CatchUp could still read it.
    if (current.offer) DropOffer(std::exchange(current.offer, nullptr));
    const Clock::time_point now = Clock::now();
    // A null offer means the clipboard was cleared; it counts as another program's change and is
    // reported as "".
    if (!offer) {  // nobody holds the clipboard now
      current = {nullptr, {}, now, true};
      if (reading) ReportEmpty();
      return;
    }
    const QStringList types = offerTypes[offer];
    // Ours or marked secret: nothing is transferred, and current gets report false.
    if (types.contains(marker) || clipboard_types::MarkedByPasswordManager(types)) {
      DropOffer(offer);
      current = {};
      return;
    }
    const QString type = BestTextType(types);
    // An offer without a text type is reported like an empty clipboard.
    if (type.isEmpty()) {
      DropOffer(offer);
      current = {nullptr, {}, now, true};
      if (reading) ReportEmpty();
      return;
    }
    current = {offer, type, now, true};  // kept, so that it can still be read later
    if (reading) Receive(offer, type);
  }

  // The current selection, when another program made it after `since`.
  void CatchUp(Clock::time_point since) {
    // Strictly after since: with since at 10.0 s, a selection noted at 10.0 s is skipped and one
    // at 10.2 s is read.
    if (!current.report || current.at <= since) return;
    if (current.offer)
      Receive(current.offer, current.type);
    else
      ReportEmpty();
  }

  // Finished at once with ok true, so it is handed on in its place in the queue.
  void ReportEmpty() { reads.push_back({-1, {}, {}, {}, true}); }

  void Receive(wl_proxy* offer, const QString& type) {
    int fds[2];
    // When no pipe can be made nothing is queued, so this selection is never reported.
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    const QByteArray name = type.toUtf8();
    // The request carries a duplicate of the write end; ours is closed at once
    // so that the read sees the end of the data when the source closes its copy.
    wl_proxy_marshal_flags(offer, EXT_DATA_CONTROL_OFFER_V1_RECEIVE, nullptr, wl_proxy_get_version(offer), 0,
                           name.constData(), fds[1]);
    close(fds[1]);
    // The deadline counts from now; ServiceReads moves it on with each chunk.
    reads.push_back({fds[0], type, {}, Clock::now() + std::chrono::milliseconds(readDeadlineMs.load()), false});
  }

  // Makes a new source offering our text types plus the marker and sets it as the selection;
  // sourceText answers its send requests.
  void SetSelection(const QByteArray& text) {
    // api->source gives the new proxy its interface; the version is the manager's.
    wl_proxy* created = wl_proxy_marshal_flags(manager, EXT_DATA_CONTROL_MANAGER_V1_CREATE_DATA_SOURCE, api->source,
                                               wl_proxy_get_version(manager), 0, nullptr);
    if (!created) return;
    AddListener(created, kSourceListener, this);
    const QStringList types = OwnTextTypes() << marker;
    for (const QString& type : types) {
      const QByteArray name = type.toUtf8();
      wl_proxy_marshal_flags(created, EXT_DATA_CONTROL_SOURCE_V1_OFFER, nullptr, wl_proxy_get_version(created), 0,
                             name.constData());
    }
    wl_proxy_marshal_flags(device, EXT_DATA_CONTROL_DEVICE_V1_SET_SELECTION, nullptr, wl_proxy_get_version(device), 0,
                           created);
    // The old source stays until the compositor cancels it; its pending writes finish.
    source = created;
    sourceText = text;
  }

  // Reads what the sources wrote and hands on finished texts in order.
  static short Revents(const std::vector<pollfd>& fds, int fd) {
    // Pipes opened by this round's events were not polled yet: no entry.
    for (const pollfd& p : fds)
      if (p.fd == fd) return p.revents;
    // An fd opened by this round's events has no entry yet, so it is only checked against its
    // deadline.
    return 0;
  }

  void ServiceReads(const std::vector<pollfd>& fds) {
    const Clock::time_point now = Clock::now();
    for (Read& r : reads) {
      // An entry that has already finished waits here for an older one ahead of it.
      if (r.fd < 0) continue;
      const short revents = Revents(fds, r.fd);
      if (revents) {
        // Reads until the pipe would block, so one wake-up takes everything written so far.
        char buffer[65536];
        for (;;) {
          const ssize_t n = read(r.fd, buffer, sizeof buffer);
          if (n > 0) {
            r.bytes.append(buffer, n);
            r.deadline = now + std::chrono::milliseconds(readDeadlineMs.load());  // slow is not stalled
            continue;
          }
          // End of file: the source closed its end and the text is whole.
          if (n == 0) {
            r.ok = true;
          } else if (errno == EINTR) {
            continue;
          } else if (errno == EAGAIN) {
            break;
          }
          // Reached on end of file and on any error other than EINTR or EAGAIN; after an error ok
          // stays false and the text is dropped.
          close(r.fd);
          r.fd = -1;
          break;
        }
      }
      // With the default of 1000 ms, a source that writes some bytes and then falls silent is
      // given up 1 s after its last bytes.
      if (r.fd >= 0 && now >= r.deadline) {  // a stalled source: give up this one
        close(r.fd);
        r.fd = -1;
      }
    }
    // Only from the front: with A pending and B done, nothing is emitted until A finishes or times
    // out, then both go in order.
    while (!reads.empty() && reads.front().fd < 0) {
      const Read r = std::move(reads.front());
      reads.pop_front();
      // Failed or timed-out reads are left out; the signal is emitted from the client thread.
      if (r.ok) emit q->TextCopied(DecodeText(r.type, r.bytes));
    }
  }

  void ServiceWrites(const std::vector<pollfd>& fds) {
    const Clock::time_point now = Clock::now();
    for (Write& w : writes) {
      const short revents = Revents(fds, w.fd);
      bool finished = false;
      // POLLERR and POLLHUP lead to a write too, so its failure ends the answer in this round.
      if (revents & (POLLOUT | POLLERR | POLLHUP)) {
        while (w.done < w.bytes.size()) {
          const ssize_t n = write(w.fd, w.bytes.constData() + w.done, size_t(w.bytes.size() - w.done));
          if (n > 0) {
            w.done += n;
            w.deadline = now + std::chrono::milliseconds(readDeadlineMs.load());  // a slow reader still reads
          } else if (n < 0 && errno == EINTR) {
            continue;
          } else {
            // A reader that went away makes write fail with EPIPE; the SIGPIPE left pending on
            // this thread is taken back.
            if (errno == EPIPE) DropPendingSigpipe();
            // EAGAIN means the pipe is full and the rest goes next round; any other failure ends
            // this answer.
            finished = errno != EAGAIN;
            break;
          }
        }
      }
      // Whole text written, or no progress until the deadline; closing the fd gives the reader its
      // end of file.
      if (w.done == w.bytes.size() || now >= w.deadline) finished = true;
      if (finished) {
        close(w.fd);
        w.fd = -1;
      }
    }
    std::erase_if(writes, [](const Write& w) { return w.fd < 0; });
  }

  // The client thread: each round takes the GUI thread's requests under the mutex, answers
  // OwnedText, waits on the display, the wake fd and every transfer pipe, then services them; it
  // ends on stop or through Lost.
  void Loop() {
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    // Blocked on this thread only, so writes to readers that went away return EPIPE instead of
    // ending the program.
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    for (;;) {
      bool stopping;
      bool asked;
      std::optional<Clock::time_point> catchUp;
      {
        std::lock_guard lock(mutex);
        // Applied under the lock, so an OwnedText asked in the same round is answered about this
        // source.
        if (pendingSet) SetSelection(*std::exchange(pendingSet, std::nullopt));
        stopping = stop;
        asked = std::exchange(ownedAsked, false);
        // Taken once per round; the Selection events dispatched in this round follow it.
        reading = readingWanted;
        catchUp = std::exchange(catchUpSince, std::nullopt);
      }
      // Reads the selection noted in earlier rounds, before this round's events can replace it.
      if (catchUp) CatchUp(*catchUp);
      if (asked) {
        // A cancellation the compositor sent before this round trip is seen by its end.
        if (wl_display_roundtrip(display) < 0) return Lost();
        std::lock_guard lock(mutex);
        // After a cancellation source is null, meaning another program took the clipboard: the
        // inner answer is nullopt.
        ownedAnswer.emplace(source ? std::optional(sourceText) : std::nullopt);
        answered.notify_all();
      }
      if (stopping) {
        // The result does not matter: the loop stops either way.
        wl_display_roundtrip(display);  // the last selection reaches the compositor
        break;
      }
      PreparedRead turn(display);
      if (turn.Lost()) return Lost();
      // Built after the queued events ran: the pipes they opened are polled too.
      std::vector<pollfd> fds{{wakeFd, POLLIN, 0}};
      std::optional<Clock::time_point> next;
      // Keeps the earliest deadline among the transfers.
      auto sooner = [&](Clock::time_point t) { next = next ? std::min(*next, t) : t; };
      for (const Read& r : reads) {
        if (r.fd < 0) continue;
        fds.push_back({r.fd, POLLIN, 0});
        sooner(r.deadline);
      }
      for (const Write& w : writes) {
        fds.push_back({w.fd, POLLOUT, 0});
        sooner(w.deadline);
      }
      // With no transfer under way, poll waits until an event or the wake fd.
      int timeout = -1;
      if (next) {
        // Rounded up, so the poll does not wake just before a deadline and spin: 2.3 ms left gives
        // 3.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*next - Clock::now()).count();
        timeout = int(std::max<long long>(0, left));
      }
      if (!turn.Wait(fds, timeout)) return Lost();
      if (fds[0].revents & POLLIN) {
        uint64_t count;
        // Reading the eventfd resets its counter, so several wakes since the last round are taken
        // at once.
        [[maybe_unused]] const ssize_t n = read(wakeFd, &count, sizeof count);
      }
      ServiceReads(fds);
      ServiceWrites(fds);
      // OnFinished sets this during the round's dispatch.
      if (!running) return Lost();
    }
  }

  // Wakes any OwnedText waiter, whose predicate sees running false; IsRunning turns false, so
  // later calls refuse. The thread is joined only in Stop.
  void Lost() {
    running = false;
    std::lock_guard lock(mutex);
    answered.notify_all();
  }
};

DataControlClient::DataControlClient(QObject* parent) : QObject(parent) {}

DataControlClient::~DataControlClient() { Stop(); }

bool DataControlClient::Start(const QString& display) {
  // Once started, later calls only report; a failed Start leaves d_ empty, so it can be tried
  // again.
  if (d_) return IsRunning();
  auto d = std::make_unique<Impl>();
  d->q = this;
  d->wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (d->wakeFd < 0) {
    reason_ = QStringLiteral("eventfd: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    return false;
  }
  const QByteArray name = display.toLocal8Bit();
  // An empty name lets libwayland pick the display from WAYLAND_DISPLAY.
  d->display = wl_display_connect(display.isEmpty() ? nullptr : name.constData());
  if (!d->display) {
    close(d->wakeFd);
    reason_ = QStringLiteral("Wayland の画面に接続できません。");
    return false;
  }
  // Undoes what was made so far; no path that calls it has bound the manager or made the device
  // yet.
  auto fail = [&](const QString& why) {
    reason_ = why;
    if (d->seat) wl_seat_destroy(d->seat);
    if (d->registry) wl_registry_destroy(d->registry);
    wl_display_disconnect(d->display);
    close(d->wakeFd);
    return false;
  };
  d->registry = wl_display_get_registry(d->display);
  wl_registry_add_listener(d->registry, &Impl::kRegistryListener, d.get());
  // One round trip lists every global, filling the names through Global.
  if (wl_display_roundtrip(d->display) < 0) return fail(ConnectionLost());
  // ext is preferred when the compositor offers both protocols.
  if (d->extName) {
    protocol_ = Protocol::Ext;
    d->api = &kExtDataControl;
  } else if (d->wlrName) {
    protocol_ = Protocol::Wlr;
    d->api = &kWlrDataControl;
  } else {
    return fail(QStringLiteral("このデスクトップはクリップボードの監視を許していません"
                               "（ext-data-control も wlr-data-control もありません）。"));
  }
  if (!d->seatName) return fail(QStringLiteral("このデスクトップには入力席 (wl_seat) がありません。"));
  d->seat = static_cast<wl_seat*>(wl_registry_bind(d->registry, d->seatName, &wl_seat_interface, 1));
  // Version 1 of either protocol: the selection is all we need.
  d->manager = static_cast<wl_proxy*>(
      wl_registry_bind(d->registry, protocol_ == Protocol::Ext ? d->extName : d->wlrName, d->api->manager, 1));
  // The ext opcode is used for wlr too; the device gets the chosen protocol's interface at version
  // 1.
  d->device = wl_proxy_marshal_flags(d->manager, EXT_DATA_CONTROL_MANAGER_V1_GET_DATA_DEVICE, d->api->device, 1, 0,
                                     nullptr, d->seat);
  AddListener(d->device, Impl::kDeviceListener, d.get());
  // 16 hex digits, zero-padded.
  d->marker = QStringLiteral("application/x-taltrove-source-%1")
                  .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
  // Settings made before Start are handed over here.
  d->readDeadlineMs = readDeadlineMs_;
  d->readingWanted = reading_;
  d->running = true;
  d_ = std::move(d);
  // Started only after d_ holds the Impl, since the thread reads it through d_.
  d_->thread = std::thread([this] { d_->Loop(); });
  reason_.clear();
  return true;
}

// Sets stop, wakes and joins the thread, and only then destroys the Wayland objects on this
// thread; a second call does nothing.
void DataControlClient::Stop() {
  if (!d_) return;
  {
    std::lock_guard lock(d_->mutex);
    d_->stop = true;
  }
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = write(d_->wakeFd, &one, sizeof one);
  d_->thread.join();
  for (Impl::Read& r : d_->reads)
    if (r.fd >= 0) close(r.fd);
  for (Impl::Write& w : d_->writes) close(w.fd);
  while (!d_->offerTypes.empty()) d_->DropOffer(d_->offerTypes.begin()->first);
  if (d_->source) DestroyProxy(d_->source, EXT_DATA_CONTROL_SOURCE_V1_DESTROY);
  DestroyProxy(d_->device, EXT_DATA_CONTROL_DEVICE_V1_DESTROY);
  DestroyProxy(d_->manager, EXT_DATA_CONTROL_MANAGER_V1_DESTROY);
  wl_seat_destroy(d_->seat);
  wl_registry_destroy(d_->registry);
  // Sends the destroy requests before the connection closes.
  wl_display_flush(d_->display);
  wl_display_disconnect(d_->display);
  close(d_->wakeFd);
  d_.reset();
}

bool DataControlClient::IsRunning() const { return d_ && d_->running; }

// The text becomes the selection on the client thread's next round; true only means the request
// was queued and the wake was sent.
bool DataControlClient::SetText(const QString& text) {
  if (!IsRunning()) return false;
  {
    std::lock_guard lock(d_->mutex);
    d_->pendingSet = text.toUtf8();
  }
  const uint64_t one = 1;
  return write(d_->wakeFd, &one, sizeof one) == sizeof one;
}

// Blocks the caller up to deadline; nullopt on timeout, on a lost connection, or when another
// program owns the selection.
std::optional<QByteArray> DataControlClient::OwnedText(std::chrono::milliseconds deadline) {
  if (!IsRunning()) return std::nullopt;
  std::unique_lock lock(d_->mutex);
  d_->ownedAsked = true;
  // An answer left from an earlier call must not count.
  d_->ownedAnswer.reset();
  const uint64_t one = 1;
  if (write(d_->wakeFd, &one, sizeof one) != sizeof one) return std::nullopt;
  // The lock is released while waiting, so the loop can take ownedAsked and answer.
  d_->answered.wait_for(lock, deadline, [&] { return d_->ownedAnswer.has_value() || !d_->running; });
  return d_->ownedAnswer.value_or(std::nullopt);
}

// Kept without a client as well, so a later Start applies it.
void DataControlClient::SetReading(bool on) {
  reading_ = on;
  if (!d_) return;
  {
    std::lock_guard lock(d_->mutex);
    d_->readingWanted = on;
    // A catch-up not yet taken is dropped.
    if (!on) d_->catchUpSince.reset();
  }
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = write(d_->wakeFd, &one, sizeof one);
}

// Arms reading and asks the next round to report a selection made after since.
void DataControlClient::ReadSince(std::chrono::steady_clock::time_point since) {
  reading_ = true;
  if (!d_) return;
  {
    std::lock_guard lock(d_->mutex);
    d_->readingWanted = true;
    d_->catchUpSince = since;
  }
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = write(d_->wakeFd, &one, sizeof one);
}

// Existing deadlines stay; the new value counts from a transfer's next progress or start.
void DataControlClient::SetReadDeadline(int ms) {
  readDeadlineMs_ = ms;
  if (d_) d_->readDeadlineMs = ms;
}

}  // namespace wayland
