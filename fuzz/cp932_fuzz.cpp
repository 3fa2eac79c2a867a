// SPDX-License-Identifier: GPL-3.0-or-later
// For any bytes: opening never fails and keeps every byte; saving what was
// opened gives the same bytes back, except that a character with two codes
// gets Windows' code (or, after a lone lead byte, whichever code keeps the
// two apart); and opening the saved bytes gives the same text again.

#include "common/cp932.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void Fail(const char* what, const std::uint8_t* data, size_t size) {
  std::fprintf(stderr, "cp932 property broken: %s\ninput:", what);
  for (size_t i = 0; i < size && i < 64; ++i) std::fprintf(stderr, " %02X", data[i]);
  std::fprintf(stderr, "\n");
  std::abort();
}

// Bytes a decoded character came from: every escape and every character
// below U+0080 or in the half-width katakana is one byte, the rest two.
qsizetype CodeLength(char16_t c) {
  if (cp932::IsEscapedByte(c) || c < 0x80 || (c >= 0xFF61 && c <= 0xFF9F)) return 1;
  return 2;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const QByteArrayView input(data, static_cast<qsizetype>(size));
  const cp932::Decoded opened = cp932::Decode(input);
  const cp932::Encoded saved = cp932::Encode(opened.text);

  if (!saved.unencodable.empty()) Fail("opened text has characters that cannot be saved", data, size);
  if (saved.bytes.size() != input.size()) Fail("saving changed the length", data, size);

  qsizetype escapes = 0;
  qsizetype at = 0;
  for (qsizetype i = 0; i < opened.text.size(); ++i) {
    const char16_t c = opened.text.at(i).unicode();
    const qsizetype length = CodeLength(c);
    if (cp932::IsEscapedByte(c)) ++escapes;
    if (at + length > input.size()) Fail("text holds more than the bytes", data, size);
    const QByteArrayView was = input.sliced(at, length);
    const QByteArrayView now = QByteArrayView(saved.bytes).sliced(at, length);
    if (was != now) {
      // Only a character with another code may change, and only to a code
      // of that same character.
      const QString wasText = cp932::Decode(was).text;
      const QString nowText = cp932::Decode(now).text;
      if (length != 2 || wasText.size() != 1 || wasText != nowText || wasText.at(0) != opened.text.at(i))
        Fail("saving changed a character's bytes to another character's", data, size);
      const bool afterEscape = i > 0 && cp932::IsEscapedByte(opened.text.at(i - 1).unicode());
      if (!afterEscape && cp932::Encode(QStringView(opened.text).sliced(i, 1)).bytes != now)
        Fail("a character with two codes was not saved with Windows' code", data, size);
    }
    at += length;
  }
  if (at != input.size()) Fail("text does not account for every byte", data, size);
  if (escapes != opened.invalidBytes) Fail("invalid byte count is off", data, size);

  if (cp932::Decode(saved.bytes).text != opened.text) Fail("saved bytes read back as other text", data, size);
  return 0;
}
