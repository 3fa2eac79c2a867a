// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Code page 932 (Windows-31J) <-> UTF-16, on glibc's iconv "CP932" table.
//
// Nothing is lost in either direction: a byte that is not valid code page 932
// (a lone or unpaired lead byte, 0x80, 0xA0, 0xFD-0xFF, an unassigned pair's
// lead byte) decodes to the private-use character U+F780 + (byte - 0x80) and
// encodes back to that same byte, so open -> save rewrites such files
// unchanged. Characters code page 932 cannot hold are reported, not hidden;
// so is an escape character whose byte would read back as something else (a
// half-width katakana byte, or a lead byte that would pair with the byte
// written after it), since it may also come from a pasted private-use
// character or from typing next to an escaped byte.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <vector>

namespace cp932 {

inline constexpr char16_t kEscapeBase = 0xF780;  // U+F780..U+F7FF stand for bytes 0x80..0xFF

// True for the characters that stand for an undecodable byte.
constexpr bool IsEscapedByte(char16_t u) { return u >= kEscapeBase && u <= kEscapeBase + 0x7F; }

struct Decoded {
  QString text;
  qsizetype invalidBytes = 0;  // bytes that became escape characters
};

// Never fails; every input byte is accounted for in the text.
Decoded Decode(QByteArrayView bytes);

struct Unencodable {
  qsizetype position;  // code-unit offset in the input text
  char32_t character;  // a whole code point; a lone surrogate stands for itself
};

struct Encoded {
  QByteArray bytes;                      // each unencodable character written as '?'
  std::vector<Unencodable> unencodable;  // in text order
};

Encoded Encode(QStringView text);

}  // namespace cp932
