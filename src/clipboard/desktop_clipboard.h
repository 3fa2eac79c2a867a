// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The desktop's clipboard as the program uses it, one implementation per
// window system (x11/, wayland/, fallback/), chosen once at start-up by
// ForWindowSystem. Each method states its contract in one line. All of it
// belongs to the GUI thread.

#include "clipboard/clipboard_reader.h"
#include "clipboard/paste_request.h"
#include "common/monotonic_clock.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace clipboard {

class DesktopClipboard : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;
  ~DesktopClipboard() override = default;

  // Puts plain text on the clipboard; false when the write did not take.
  virtual bool Write(const QString& text) = 0;

  // The watch's source of other programs' texts. Where it is not available,
  // the watch reads the clipboard with Read on each tick instead.
  virtual ClipboardReader& Watch() = 0;
  // The clipboard's plain text ("" when it holds none), for a watch without a
  // reader; nullopt when it can't be read now.
  virtual std::optional<QString> Read() = 0;
  // Why the watch cannot work on this desktop, in words for the user; empty when it can.
  virtual QString WatchUnavailable() { return {}; }

  // Whether ReadOnce works here.
  virtual bool CanReadOnce() { return false; }
  // Reads the clipboard's current text once, away from the window's thread,
  // for a paste into the box: a text marked secret is read too. Answered by ReadDone.
  virtual void ReadOnce() {}

  // Requests other programs made for the text this program owns on the
  // clipboard since the last call, oldest first; the toolkit or the client
  // answers them itself. Empty where they can't be seen.
  virtual std::vector<PasteRequest> TakeRequests() { return {}; }
  // From now on `recorded` runs on the window's thread each time a request
  // is recorded for TakeRequests (once the taking has started); an empty one
  // stops that. It may run in the midst of the window system's events, so it
  // only schedules a look.
  virtual void NotifyRequests(std::function<void()> recorded) { (void)recorded; }
  // The clock of PasteRequest::at.
  virtual qint64 NowMs() { return MonotonicMs(); }

  // As the program ends: what it put on the clipboard stays there after it
  // has gone, and the ending is not held up by other programs.
  virtual void Keep() = 0;

 signals:
  // The answer to ReadOnce: the text, or ok false when the owner did not
  // answer in time or went away meanwhile.
  void ReadDone(bool ok, const QString& text);
};

}  // namespace clipboard
