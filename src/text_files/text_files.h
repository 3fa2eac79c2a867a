// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Open, add and save of code page 932 text files, on the text box and through
// the platform's file dialog. MainForm's menu handlers hand on to these.

#include "text_files/text_file_io.h"

#include <QString>

#include <functional>

class BusyHold;
class Platform;
class QPlainTextEdit;
class QWidget;

class TextFileCommands {
 public:
  // `window` parents the dialogs and messages; `box` is the text box; `hold`
  // (the exchange's, may be null) is taken while a file is read and goes into
  // the box, or is encoded and written.
  TextFileCommands(QWidget& window, QPlainTextEdit& box, Platform& platform, BusyHold* hold);

  // Shows the open dialog and reads the chosen file, off the GUI thread. A
  // null string when nothing was read (cancelled, or failed and reported);
  // an empty file gives an empty, non-null string.
  QString ReadTextFile();
  void Open();  // replaces the box's text
  void Add();   // inserts at the selection start
  void Save();  // writes the box's text, off the GUI thread

  // Reads and decodes one file; runs on a worker thread. Replaceable in tests.
  std::function<text_files::ReadResult(const QString& path)> Reader = text_files::ReadWhole;
  // Writes the encoded text; runs on a worker thread. Replaceable in tests.
  std::function<QString(const QString& path, QByteArrayView bytes)> Writer = text_files::WriteWhole;

 private:
  QWidget& window_;
  QPlainTextEdit& box_;
  Platform& platform_;
  BusyHold* hold_;
};
