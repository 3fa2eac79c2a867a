// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/box_insertion.h"

#include "common/box_text.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <new>
#include <optional>
#include <sys/resource.h>
#include <unistd.h>

namespace box_insertion {
namespace {

// One field of a /proc file in kB ("MemAvailable:"), in bytes; -1 when absent.
qint64 ProcField(const char* file, QByteArrayView field) {
  QFile proc(QString::fromLatin1(file));
  if (!proc.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : proc.readAll().split('\n')) {
    if (!line.startsWith(field)) continue;
    bool ok = false;
    const qint64 kb = line.mid(field.size()).trimmed().split(' ').constFirst().toLongLong(&ok);
    return ok ? kb * 1024 : -1;
  }
  return -1;
}

}  // namespace

void InsertInPieces(QTextDocument& document, int position, int replaced, const QString& text, const QString& lead) {
  // Small enough that laying out one piece stays well inside a tenth of a
  // second on a busy machine.
  constexpr qsizetype kPiece = qsizetype{1} << 18;
  const qsizetype size = text.size();
  int at = position;
  qsizetype from = 0;
  do {
    qsizetype to = std::min(size, from + kPiece);
    // Not between CR and LF, which would make two line breaks, nor inside a
    // surrogate pair.
    while (to < size && to > from + 1 && ((text[to - 1] == u'\r' && text[to] == u'\n') || text[to - 1].isHighSurrogate()))
      --to;
    QTextCursor cursor(&document);
    if (from == 0) {
      cursor.beginEditBlock();
      if (replaced < 0) {
        cursor.select(QTextCursor::Document);
      } else {
        cursor.setPosition(at);
        if (replaced > 0) cursor.setPosition(at + replaced, QTextCursor::KeepAnchor);
      }
      if (!lead.isEmpty()) cursor.insertText(lead);
    } else {
      // A position, not the cursor of the piece before: should the tick
      // append a clipping meanwhile, it stays after this text.
      cursor.joinPreviousEditBlock();
      cursor.setPosition(at);
    }
    cursor.insertText(from == 0 && to == size ? text : text.mid(from, to - from));
    at = cursor.position();
    cursor.endEditBlock();
    from = to;
    if (from < size) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  } while (from < size);
}

qint64 BytesNeeded(qsizetype units, qsizetype lines) {
  // Measured with Qt 6.4: the document's text buffer grows by doubling (up to
  // 4 bytes a code unit), each line costs a block, a fragment and a layout.
  return qint64{4} * units + qint64{400} * lines;
}

qint64 BytesAvailable() {
  qint64 available = ProcField("/proc/meminfo", "MemAvailable:");
  for (const int resource : {RLIMIT_AS, RLIMIT_DATA}) {
    rlimit limit{};
    if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) continue;
    const qint64 used = ProcField("/proc/self/status", resource == RLIMIT_AS ? "VmSize:" : "VmData:");
    if (used < 0) continue;
    const qint64 left = std::max<qint64>(0, static_cast<qint64>(limit.rlim_cur) - used);
    available = available < 0 ? left : std::min(available, left);
  }
  return available;
}

QString NoRoomMessage(qsizetype units) {
  return QStringLiteral("テキスト（%1 文字）はメモリーに入りきらないため、テキストボックスに入れませんでした。")
      .arg(QLocale::system().toString(static_cast<qlonglong>(units)));
}

QString Inserter::Insert(QTextDocument& document, int position, int replaced, const QString& text,
                         const QString& lead) {
  if (text.size() + lead.size() < kLarge) {
    InsertInPieces(document, position, replaced, box_text::Incoming(text), lead);
    return {};
  }
  const BusyHold::Scope busy(hold_);
  WaitCursor wait;
  struct Converted {
    std::optional<QString> text;
    qsizetype lines = 0;
  };
  const Converted converted = OffGuiThread([&text]() -> Converted {
    try {
      Converted c;
      c.text = box_text::Incoming(text);
      c.lines = c.text->count(u'\n') + c.text->count(u'\r') + c.text->count(QChar::ParagraphSeparator);
      return c;
    } catch (const std::bad_alloc&) {
      return {};
    }
  });
  const qsizetype units = text.size() + lead.size();
  if (!converted.text || !Fits(units, converted.lines)) return NoRoomMessage(units);
  InsertInPieces(document, position, replaced, *converted.text, lead);
  return {};
}

}  // namespace box_insertion
