// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the main window needs from the desktop, behind one seam so that tests
// can hand in fakes. Each method states its contract in one line.

#include "clipboard/desktop_clipboard.h"
#include "common/geometry.h"

#include <QSize>
#include <QString>

class QWidget;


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

class Platform {
 public:
  virtual ~Platform() = default;
  // The desktop's clipboard, chosen for the window system at start-up.
  virtual clipboard::DesktopClipboard& Clipboard() = 0;
  // True when `window` is the application's active window.
  virtual bool IsActiveWindow(const QWidget* window) = 0;
  virtual ScreenInfo PrimaryScreen() = 0;
  virtual Dialog& FileDialog() = 0;
  // A modal error with the application's caption.
  virtual void ShowError(QWidget* parent, const QString& text) = 0;
  // A modal yes/no question; true for yes.
  virtual bool Confirm(QWidget* parent, const QString& text) = 0;
};
