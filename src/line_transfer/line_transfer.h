// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The 100 ms exchange between the text box and the clipboard: what was last
// sent or collected, whether the window was active at the previous tick, and
// what the last tick computed. While the window is away and the watch is on,
// other programs' texts arrive from the platform's clipboard reader, read off
// the window's thread, and go into the box at the next tick; where there is no
// reader, the tick reads the clipboard.

#include "line_transfer/next_line_on_paste.h"
#include "platform/platform.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

class QPlainTextEdit;
namespace box_insertion {
class Inserter;
}
class QWidget;
class StatusPanel;

class LineTransfer : public QObject {
  Q_OBJECT

 public:
  // The options the next tick reads.
  struct Options {
    int columns = 60;
    bool fold = true;
    bool addBreak = true;
    bool watch = false;
    bool nextOnPaste = false;  // a paste elsewhere moves on to the next line
  };

  LineTransfer(Platform& platform, const QWidget* window, std::function<Options()> options);
  // The box whose caret line is sent and the panel that shows it.
  void Attach(QPlainTextEdit* tx, StatusPanel* panel1);

  bool WasActive = false;  // active at the previous tick
  QString LastText;        // last text put on or taken from the clipboard

  void SendLine();
  void Tick();
  // Between ticks: once another program's paste is over, the next line goes
  // out at once, so fast pastes each get their own line.
  void PasteCheck();
  // Milliseconds from now until a pending paste is over and PasteCheck
  // should run, unless another request comes first (0: at once); none while
  // no paste is pending.
  std::optional<qint64> PasteLookIn();

  // How collected texts go into the box (a large one as a file does); without
  // one, they go in at once and the tick is not held.
  box_insertion::Inserter* Insertion = nullptr;

 signals:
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
  std::function<Options()> options_;
  std::chrono::steady_clock::time_point lastActive_{};  // the last tick that found the window active
  QPlainTextEdit* tx_ = nullptr;
  StatusPanel* panel1_ = nullptr;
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
