// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one way large texts go into the text box, whatever brings them (a file,
// a paste, a drop, a clipping the watch collected): converted off the window's
// thread, inserted a piece at a time as one undo step with the window painting
// in between, a busy cursor at once, and the exchange held meanwhile (see
// busy_hold.h). A text that would not fit in memory is refused before the box
// is touched.

#include "common/busy_hold.h"

#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QObject>
#include <QString>
#include <QThread>

#include <functional>
#include <memory>

class QTextDocument;

namespace box_insertion {

// From this many code units on, a text takes the long way in.
inline constexpr qsizetype kLarge = qsizetype{1} << 20;

// Reading, converting and laying out a large text takes a moment.
class WaitCursor {
 public:
  WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

// Runs `work` on a thread of its own while the window keeps painting and its
// timer keeps ticking. User input waits until the work is done, so nothing
// the user does can meet a half-finished command.
template <class Work>
auto OffGuiThread(Work work) {
  decltype(work()) result{};
  QEventLoop loop;
  std::unique_ptr<QThread> worker(QThread::create([&] { result = work(); }));
  QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
  worker->start();
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  // The loop also ends when the program is quitting; the result is still awaited.
  worker->wait();
  return result;
}

// Replaces `replaced` code units at `position` of `document` (all of its text
// when `replaced` is negative) with `lead` followed by `text`, as one undo
// step. A large text goes in a piece at a time with the window painting in
// between (user input waits); pieces never split a CR LF or a surrogate pair.
void InsertInPieces(QTextDocument& document, int position, int replaced, const QString& text,
                    const QString& lead = {});

// Bytes the box needs to take in `units` more code units holding `lines`
// line breaks: its document keeps the text and a block with its layout per
// line, and the undo history keeps what the insertion replaced.
qint64 BytesNeeded(qsizetype units, qsizetype lines);
// Bytes this process may still take: the lesser of what the system has free
// and what its own address-space limit leaves; -1 when neither is known.
qint64 BytesAvailable();

// What a refused text is told with: why it did not go in.
QString NoRoomMessage(qsizetype units);

// The long way in for one text, with the exchange to hold while it goes in.
class Inserter {
 public:
  // `hold` (may be null) is the exchange's; taken while a large text goes in.
  explicit Inserter(BusyHold* hold = nullptr) : hold_(hold) {}
  BusyHold* Hold() const { return hold_; }

  // Puts `text` (converted for the box on a worker thread when large) in place
  // of `replaced` code units at `position` (all when negative), after `lead`.
  // Returns an empty string when it went in, else why it did not; the box is
  // then as it was.
  QString Insert(QTextDocument& document, int position, int replaced, const QString& text,
                 const QString& lead = {});

  // Whether `units` more code units with `lines` line breaks fit; replaceable in tests.
  std::function<bool(qsizetype units, qsizetype lines)> Fits = [](qsizetype units, qsizetype lines) {
    const qint64 available = BytesAvailable();
    return available < 0 || BytesNeeded(units, lines) <= available;
  };

 private:
  BusyHold* hold_;
};

}  // namespace box_insertion
