// SPDX-License-Identifier: GPL-3.0-or-later
#include "main_window/text_box.h"

#include "common/box_insertion.h"
#include "common/box_text.h"
#include "clipboard/desktop_clipboard.h"
#include "common/busy_hold.h"

#include <QClipboard>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextCursor>
#include <QTextDocument>

void TextBox::keyPressEvent(QKeyEvent* event) {
  // The editor's own Shift+Return inserts a soft break (U+2028) that looks
  // like a new line but is none for other programs; it gets a plain one.
  if (event->matches(QKeySequence::InsertLineSeparator)) {
    QKeyEvent plain(event->type(), event->key(), event->modifiers() & ~Qt::ShiftModifier, event->text(),
                    event->isAutoRepeat(), static_cast<quint16>(event->count()));
    QPlainTextEdit::keyPressEvent(&plain);
    event->setAccepted(plain.isAccepted());
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

void TextBox::insertFromMimeData(const QMimeData* source) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (source && Clipboard && !clipboard->ownsClipboard() && source == clipboard->mimeData(QClipboard::Clipboard)) {
    // Another program's text: a large one, or a slow owner, would freeze the
    // window while the toolkit reads it.
    if (Clipboard->CanReadOnce()) {
      if (const std::optional<QString> text = readPaste(*Clipboard)) insertPasted(*text);
      return;
    }
  }
  if (!source || !source->hasText()) {
    QPlainTextEdit::insertFromMimeData(source);
    return;
  }
  insertPasted(source->text());
}

std::optional<QString> TextBox::readPaste(clipboard::DesktopClipboard& reader) {
  const BusyHold::Scope busy(Insertion ? Insertion->Hold() : nullptr);
  box_insertion::WaitCursor wait;
  std::optional<QString> text;
  QEventLoop loop;
  const QMetaObject::Connection done =
      connect(&reader, &clipboard::DesktopClipboard::ReadDone, &loop, [&](bool ok, const QString& read) {
        if (ok) text = read;
        loop.quit();
      });
  reader.ReadOnce();
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  disconnect(done);
  return text;
}

void TextBox::insertPasted(const QString& pasted) {
  if (!Insertion || pasted.size() < box_insertion::kLarge) {
    QMimeData text;
    text.setText(box_text::Incoming(pasted));
    QPlainTextEdit::insertFromMimeData(&text);
    return;
  }
  // A large text goes in as a file does, in place of the selection.
  const QTextCursor selection = textCursor();
  const int start = selection.selectionStart();
  const int replaced = selection.selectionEnd() - start;
  const int before = document()->characterCount();
  if (const QString why = Insertion->Insert(*document(), start, replaced, pasted); !why.isEmpty()) {
    emit Refused(why);
    return;
  }
  // The caret after the pasted text, as the editor's own paste leaves it.
  QTextCursor caret(document());
  caret.setPosition(start + replaced + document()->characterCount() - before);
  setTextCursor(caret);
  ensureCursorVisible();
}
