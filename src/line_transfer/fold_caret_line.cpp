// SPDX-License-Identifier: GPL-3.0-or-later
#include "line_transfer/fold_caret_line.h"

#include "common/is_wide.h"

#include <algorithm>

namespace line_transfer {

QString FoldCaretLine(QStringView text, qsizetype caret, int columns, bool fold, bool addBreak) {
  const char16_t* const data = text.utf16();
  const qsizetype length = text.size();
  caret = std::clamp<qsizetype>(caret, 0, length);

  // The line starts after the last LF before the caret.
  const char16_t* first = data + caret;
  while (first > data && first[-1] != u'\n') --first;
  // ...and ends at the first CR after that, even one before the caret.
  const char16_t* last = first;
  const char16_t* const end = data + length;
  while (last < end && *last != u'\r') ++last;
  const qsizetype lineLength = last - first;

  if (!fold) {
    QString out;
    out.reserve(lineLength + 2);
    out.append(QStringView(first, lineLength));
    if (addBreak) out.append(u"\r\n");
    return out;
  }

  const qsizetype width = columns;
  // Every break closes a row of at least width - 1 columns, and a line has
  // at most two columns per unit; the buffer still grows if that were wrong.
  const qsizetype breaks = 2 * lineLength / std::max<qsizetype>(width - 1, 1) + 1;
  QString out(lineLength + 2 * breaks + 2, Qt::Uninitialized);
  char16_t* w = reinterpret_cast<char16_t*>(out.data());
  char16_t* limit = w + out.size();

  qsizetype col = 0;
  for (const char16_t* p = first; p < last; ++p) {
    if (limit - w < 5) {  // room for CR LF, the unit, CR LF
      const qsizetype used = w - reinterpret_cast<char16_t*>(out.data());
      out.resize(out.size() * 2 + 8);
      w = reinterpret_cast<char16_t*>(out.data()) + used;
      limit = reinterpret_cast<char16_t*>(out.data()) + out.size();
    }
    const char16_t ch = *p;
    const bool wide = common::IsWideUnit(ch);
    // Breaks are rare; the width itself is added without a branch, as text
    // mixes wide and narrow characters unpredictably. A surrogate pair is one
    // character in two narrow units: like a wide character it moves to the
    // next row whole, as a split pair would reach other programs as two
    // broken halves.
    const bool lastColumn = col == width - 1;
    if (lastColumn && (wide || (QChar::isHighSurrogate(ch) && p + 1 < last && QChar::isLowSurrogate(p[1])))) [[unlikely]] {
      *w++ = u'\r';
      *w++ = u'\n';
      col = 0;
    }
    col += 1 + static_cast<qsizetype>(wide);
    *w++ = ch;
    if (col == width) [[unlikely]] {
      *w++ = u'\r';
      *w++ = u'\n';
      col = 0;
    }
  }
  if (addBreak) {
    if (limit - w < 2) {
      const qsizetype used = w - reinterpret_cast<char16_t*>(out.data());
      out.resize(used + 2);
      w = reinterpret_cast<char16_t*>(out.data()) + used;
    }
    *w++ = u'\r';
    *w++ = u'\n';
  }
  out.truncate(w - reinterpret_cast<const char16_t*>(out.constData()));
  return out;
}

}  // namespace line_transfer
