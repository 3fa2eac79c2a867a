// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The 100 ms exchange between the text box and the clipboard: the tick's work
// and its state (what was last sent or collected, whether the window was
// active at the previous tick, the options the tick reads, what the last tick
// computed) and the hold that makes it wait. While the window is away and the
// watch is on, other programs' texts arrive from the desktop clipboard's
// watch reader, read off the window's thread, and go into the box at the next
// tick; where there is no reader, the tick reads the clipboard. Other
// programs' pastes of the sent line move the caret on (NextLineOnPaste). What
// it sends it reports as Sent; showing it is the window's business.

#include "common/busy_hold.h"
#include "line_transfer/next_line_on_paste.h"
#include "platform/platform.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <optional>

class QPlainTextEdit;
namespace box_insertion {
class Inserter;
}
class QWidget;

class LineTransfer : public QObject {
  Q_OBJECT

 public:
  // The options the tick reads.
  struct Options {
    int Columns = 60;          // line width in half-width cells, >= 10
    bool Fold = true;          // fold the sent line at Columns
    bool AddBreak = true;      // end the sent line with CR LF
    bool Watch = false;        // collect clipboard texts while inactive
    bool NextOnPaste = false;  // a paste elsewhere moves on to the next line
  };

  LineTransfer(Platform& platform, const QWidget* window);
  // The box whose caret line is sent.
  void Attach(QPlainTextEdit* tx);

  bool WasActive = false;  // active at the previous tick
  QString LastText;        // last text put on or taken from the clipboard

  const Options& Opts() const { return options_; }
  // Emits OptionsChanged, whether or not anything changed.
  void SetOptions(const Options& options);
  void SetColumns(int columns);

  // Taken by whatever must not meet a tick halfway; while held the tick does nothing.
  BusyHold& Hold() { return hold_; }
  bool Held() const { return hold_.Held(); }

  void SendLine();
  // False, having done nothing, while held.
  bool Tick();
  // Between ticks: once another program's paste is over, the next line goes
  // out at once, so fast pastes each get their own line.
  void PasteCheck();
  // Milliseconds from now until a pending paste is over and PasteCheck
  // should run, unless another request comes first (0: at once); none while
  // no paste is pending.
  std::optional<qint64> PasteLookIn();

  // How collected texts go into the box (a large one as a file does); without
  // one, they go in at once.
  box_insertion::Inserter* Insertion = nullptr;

 signals:
  // Just before each write of `text` to the clipboard, a retried one included.
  void Sent(const QString& text);
  void OptionsChanged();
  // A collected text did not go into the box (LastText still took it, so it
  // is not tried again); `why` says so in words for the user.
  void Refused(const QString& why);

 private:
  void pasteCheck(bool option, bool active);
  void arm();
  bool connectReader();
  void disarm();
  void received(const QString& clip);
  void collect(const QString& clip);
  void appendCollected(const QString& clip);

  Platform& platform_;
  const QWidget* window_;
  Options options_;
  BusyHold hold_;
  std::chrono::steady_clock::time_point lastActive_{};  // the last tick that found the window active
  QPlainTextEdit* tx_ = nullptr;
  ClipboardReader* reader_ = nullptr;  // connected once the watch is first on
  bool readerTried_ = false;
  NextLineOnPaste nextLine_;
  QStringList arrived_;  // read since the last tick, in order

  // What the last tick computed, so an unchanged line is not refolded.
  struct SendCache {
    std::uint64_t edits = ~std::uint64_t{0};
    int position = -1, anchor = -1, columns = -1;
    bool fold = false, addBreak = false;
    QString out;
  } sendCache_;
  std::uint64_t edits_ = 0;  // bumps on every change to the document
};
