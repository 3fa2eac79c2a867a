// SPDX-License-Identifier: GPL-3.0-or-later
#include "main_window/text_box.h"

#include "common/box_text.h"

#include <QKeyEvent>
#include <QMimeData>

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
  if (!source || !source->hasText()) {
    QPlainTextEdit::insertFromMimeData(source);
    return;
  }
  QMimeData text;
  text.setText(box_text::Incoming(source->text()));
  QPlainTextEdit::insertFromMimeData(&text);
}
