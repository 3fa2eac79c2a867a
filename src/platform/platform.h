// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the main window needs from the desktop, behind one seam so that tests
// can hand in fakes. Each method states its contract in one line.

#include "common/monotonic_clock.h"
#include "platform/clipboard_reader.h"

#include <QByteArray>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

struct ScreenInfo {
  QSize size;                 // primary screen, whole area, device-independent pixels
  double logicalDpi = 96.0;   // decides the twips per pixel
};

// The common file dialog: the caller sets only Flags and reads FileName.
class Dialog {
 public:
  // Behaviour flags, with the values of the Windows common dialog.
  enum : unsigned {
    OverwritePrompt = 0x2,
    HideReadOnly = 0x4,
    PathMustExist = 0x800,
    FileMustExist = 0x1000,
    CreatePrompt = 0x2000,
    NoReadOnlyReturn = 0x8000,
    Explorer = 0x80000,
    LongNames = 0x200000,
  };
  static constexpr unsigned kOpenFlags = HideReadOnly | PathMustExist | FileMustExist | Explorer | LongNames;
  static constexpr unsigned kSaveFlags =
      OverwritePrompt | HideReadOnly | CreatePrompt | NoReadOnlyReturn | Explorer | LongNames;

  virtual ~Dialog() = default;
  unsigned Flags = 0;
  QString FileName;
  // Modal; true when the user chose a file (then FileName holds it).
  virtual bool ShowOpen(QWidget* parent) = 0;
  virtual bool ShowSave(QWidget* parent) = 0;
};

// Another client's request for the clipboard this program owns.
struct ClipboardRequest {
  QByteArray target;       // the form asked for, by name (TARGETS, a text type...)
  quint32 requestor = 0;   // the asking client's window
  quint32 time = 0;        // the asking client's timestamp; 0 for "now"
  qint64 receivedMs = 0;   // when it arrived, on the clock of NowMs
  quint32 client = 0;        // the asking client (its resource-id base on X11); 0 when unknown
  quint32 activeClient = 0;  // the client of the active window when it asked; 0 when unknown
  quint32 process = 0;        // the asking client's process; 0 when unknown
  quint32 activeProcess = 0;  // the process of the active window when it asked; 0 when unknown
};

class Platform {
 public:
  virtual ~Platform() = default;
  // The clipboard's plain text ("" when it holds none); nullopt when it can't be read now.
  virtual std::optional<QString> ReadClipboard() = 0;
  // The watch's source of other programs' clipboard texts; not available
  // everywhere (then the watch falls back to ReadClipboard on each tick).
  virtual ClipboardReader& ClipboardWatch() = 0;
  // Puts plain text on the clipboard; false when the write did not take.
  virtual bool WriteClipboard(const QString& text) = 0;
  // Why the clipboard watch cannot work on this desktop; empty when it can.
  virtual QString WatchUnavailable() { return {}; }
  // True when `window` is the application's active window.
  virtual bool IsActiveWindow(const QWidget* window) = 0;
  virtual ScreenInfo PrimaryScreen() = 0;
  virtual Dialog& FileDialog() = 0;
  // A modal error with the application's caption.
  virtual void ShowError(QWidget* parent, const QString& text) = 0;
  // A modal yes/no question; true for yes.
  virtual bool Confirm(QWidget* parent, const QString& text) = 0;
  // Requests other clients made for the clipboard since the last call, oldest
  // first; the toolkit answers them itself. Empty where they can't be seen.
  virtual std::vector<ClipboardRequest> TakeClipboardRequests() { return {}; }
  // From now on `recorded` runs on the window's thread each time a request
  // is recorded for TakeClipboardRequests (once the watching has started);
  // an empty one stops that. It may run in the midst of the window system's
  // events, so it only schedules a look.
  virtual void NotifyClipboardRequests(std::function<void()> recorded) { (void)recorded; }
  // The clock of ClipboardRequest::receivedMs.
  virtual qint64 NowMs() { return MonotonicMs(); }
  // As the program ends: what it put on the clipboard stays there after it
  // has gone, and the ending is not held up by other programs.
  virtual void KeepClipboard() = 0;
};
