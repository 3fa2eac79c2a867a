// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/box_text.h"

#include <algorithm>

namespace box_text {
namespace {

constexpr char16_t kLineSeparator = 0x2028;
constexpr char16_t kParagraphSeparator = 0x2029;
constexpr char16_t kFrameStart = 0xFDD0;
constexpr char16_t kFrameEnd = 0xFDD1;

constexpr bool IsSeparator(char16_t c) { return c == kLineSeparator || c == kParagraphSeparator; }

}  // namespace

QString Incoming(const QString& text) {
  const auto special = [](QChar c) {
    const char16_t u = c.unicode();
    return u == kLineSeparator || u == kFrameStart || u == kFrameEnd;
  };
  if (std::none_of(text.begin(), text.end(), special)) return text;
  QString out(text.size(), Qt::Uninitialized);
  char16_t* w = reinterpret_cast<char16_t*>(out.data());
  for (QChar c : text) {
    const char16_t u = c.unicode();
    // The box reads U+2029 as one line break on its own, also right after a
    // CR, where an LF would instead join the CR into one break.
    *w++ = u == kLineSeparator ? kParagraphSeparator : (u == kFrameStart || u == kFrameEnd) ? char16_t{0xFFFD} : u;
  }
  return out;
}

QString Outgoing(const QString& text) {
  const qsizetype breaks = std::count_if(text.begin(), text.end(), [](QChar c) { return IsSeparator(c.unicode()); });
  if (breaks == 0) return text;
  QString out(text.size() + breaks, Qt::Uninitialized);
  char16_t* w = reinterpret_cast<char16_t*>(out.data());
  for (QChar c : text) {
    if (IsSeparator(c.unicode())) {
      *w++ = u'\r';
      *w++ = u'\n';
    } else {
      *w++ = c.unicode();
    }
  }
  return out;
}

}  // namespace box_text
