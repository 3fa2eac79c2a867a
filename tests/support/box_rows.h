// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small measurements of the running program shared by tests and benchmarks.

#include <QFile>
#include <QList>
#include <QPlainTextEdit>
#include <QString>
#include <QStringList>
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

// The client width that holds `columns` half-width cells at 96 dpi with
// Fusion: 6 px cells, the box's 24 px of chrome (frame 2, scroll bar 14,
// document margins 8) and 2 px to spare. With a 1 px window frame the outer
// width is 6n + 28.
inline int GridWidth(int columns) { return columns * 6 + 26; }

// Empty when the box shows exactly n cells per row, for half-width and for
// full-width text: n and n + 1 half-width characters on one and two rows, n / 2
// and n / 2 + 1 full-width ones likewise. Else what it showed. Clears the box.
inline QString GridFault(QPlainTextEdit& box, int n, int settleMs = 50) {
  const QChar wide(0x3042);  // あ
  const struct {
    QString text;
    QList<int> rows;
  } cases[] = {
      {QString(n, u'x'), {n}},
      {QString(n + 1, u'x'), {n, 1}},
      {QString(n / 2, wide), {n / 2}},
      {QString(n / 2 + 1, wide), {n / 2, 1}},
  };
  QStringList faults;
  for (const auto& c : cases) {
    const QList<int> rows = Rows(box, c.text, settleMs);
    if (rows == c.rows) continue;
    QStringList seen;
    for (int r : rows) seen << QString::number(r);
    faults << QStringLiteral("%1 x U+%2 shown as rows of %3")
                  .arg(c.text.size())
                  .arg(c.text.front().unicode(), 4, 16, QLatin1Char('0'))
                  .arg(seen.join(u'+'));
  }
  box.clear();
  return faults.isEmpty() ? QString() : QStringLiteral("%1 columns: %2").arg(n).arg(faults.join(QStringLiteral("; ")));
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
