// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small measurements of the running program shared by tests and benchmarks.

#include <QFile>
#include <QList>
#include <QPlainTextEdit>
#include <QString>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace box_rows {

// The rows the text box shows for `text` as its only line, by its own layout:
// the length of each.
inline QList<int> Rows(QPlainTextEdit& box, const QString& text, int settleMs = 50) {
  box.setPlainText(text);
  QTest::qWait(settleMs);
  QTextLayout* layout = box.document()->firstBlock().layout();
  QList<int> rows;
  for (int i = 0; i < layout->lineCount(); ++i) rows << layout->lineAt(i).textLength();
  return rows;
}

// This process's resident peak in MB, or -1 where it cannot be read.
inline qint64 ResidentPeakMb() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').constFirst().toLongLong() / 1024;
  return -1;
}

}  // namespace box_rows
