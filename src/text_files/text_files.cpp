// SPDX-License-Identifier: GPL-3.0-or-later
#include "text_files/text_files.h"

#include "common/box_insertion.h"
#include "common/box_text.h"
#include "common/busy_hold.h"
#include "platform/platform.h"

#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

#include <utility>

namespace {

using box_insertion::OffGuiThread;
using box_insertion::WaitCursor;

// Puts `text` into the box at `position`, or in place of everything, as one undo step.
void InsertInPieces(QPlainTextEdit& box, int position, const QString& text, bool replaceAll) {
  box_insertion::InsertInPieces(*box.document(), position, replaceAll ? -1 : 0, text);
}

}  // namespace

TextFileCommands::TextFileCommands(QWidget& window, QPlainTextEdit& box, Platform& platform, BusyHold* hold)
    : window_(window), box_(box), platform_(platform), hold_(hold) {}

QString TextFileCommands::ReadTextFile() {
  Dialog& dialog = platform_.FileDialog();
  dialog.Flags = Dialog::kOpenFlags;
  if (!dialog.ShowOpen(&window_)) return {};
  const QString path = dialog.FileName;
  if (path.isEmpty()) return {};
  text_files::ReadResult read;
  {
    const BusyHold::Scope busy(hold_);
    WaitCursor wait;
    read = OffGuiThread([&reader = Reader, path] {
      text_files::ReadResult r = reader(path);
      if (r.text) r.text = box_text::Incoming(*r.text);
      return r;
    });
  }
  if (!read.text) {
    platform_.ShowError(&window_, read.error);
    return {};
  }
  if (read.text->isNull()) return QStringLiteral("");
  return *std::move(read.text);
}

void TextFileCommands::Open() {
  const QString text = ReadTextFile();
  if (text.isNull()) return;  // the box keeps what the user had
  const BusyHold::Scope busy(hold_);
  WaitCursor wait;
  // One step in the box's undo history, unlike setPlainText.
  InsertInPieces(box_, 0, text, true);
  // A new text is read from its start.
  QTextCursor caret = box_.textCursor();
  caret.movePosition(QTextCursor::Start);
  box_.setTextCursor(caret);
}

void TextFileCommands::Add() {
  // The selection is read only after the dialog: the tick may have collected
  // a clipping into the box while it was open.
  const QString text = ReadTextFile();
  if (text.isEmpty()) return;
  const BusyHold::Scope busy(hold_);
  WaitCursor wait;
  InsertInPieces(box_, box_.textCursor().selectionStart(), text, false);
}

void TextFileCommands::Save() {
  Dialog& dialog = platform_.FileDialog();
  dialog.Flags = Dialog::kSaveFlags;
  if (!dialog.ShowSave(&window_)) return;
  const QString path = dialog.FileName;
  if (path.isEmpty()) return;
  // The text as it is now; line breaks, encoding and writing are done off
  // the GUI thread with the exchange held, as while a file is read.
  struct Prepared {
    QString text;
    cp932::Encoded encoded;
  };
  Prepared prepared;
  {
    const BusyHold::Scope busy(hold_);
    WaitCursor wait;
    // The raw text, not toPlainText(): that one also turns no-break spaces into spaces.
    prepared = OffGuiThread([raw = box_.document()->toRawText()] {
      Prepared p;
      p.text = box_text::Outgoing(raw);
      p.encoded = cp932::Encode(p.text);
      return p;
    });
  }
  const QString& text = prepared.text;
  const cp932::Encoded& encoded = prepared.encoded;
  if (!encoded.unencodable.empty() &&
      !platform_.Confirm(&window_, text_files::UnencodableQuestion(text, encoded.unencodable)))
    return;
  QString error;
  {
    const BusyHold::Scope busy(hold_);
    WaitCursor wait;
    error = OffGuiThread([&writer = Writer, &path, &encoded] { return writer(path, encoded.bytes); });
  }
  if (!error.isEmpty()) platform_.ShowError(&window_, error);
}
