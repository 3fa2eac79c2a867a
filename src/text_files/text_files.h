// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Open, add and save of code page 932 text files, on the text box and through
// the platform's file dialog. MainForm's menu handlers call these.

#include "text_files/text_file_io.h"

#include <QString>

#include <functional>

class Platform;
class QObject;
class QPlainTextEdit;
class QWidget;

class TextFileCommands {
 public:
  // `window` parents the dialogs and messages; `box` is the text box; the
  // signals of `tick` (the exchange's timer, may be null) wait while a file
  // is read and goes into the box, or is encoded and written, as they would
  // for a command that ran without handing control back: nothing is
  // collected into a text that is about to be replaced, nor a half-loaded
  // line sent.
  TextFileCommands(QWidget& window, QPlainTextEdit& box, Platform& platform, QObject* tick);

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
  QObject* tick_;
};
