// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small file and text-box helpers shared by the tests of open, add and save.

#include "main_window/main_form.h"

#include <QByteArray>
#include <QFile>
#include <QPlainTextEdit>
#include <QString>
#include <QTextDocument>

namespace file_support {

// The box's text with '\n' between lines and nothing else translated.
inline QString BoxText(const MainForm& form) {
  QString text = form.Tx->document()->toRawText();
  text.replace(QChar::ParagraphSeparator, u'\n');
  return text;
}

inline bool Write(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Null when the file can't be read.
inline QByteArray Read(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QByteArray bytes = file.readAll();
  return bytes.isNull() ? QByteArray("") : bytes;
}

}  // namespace file_support
