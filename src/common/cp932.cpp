// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/cp932.h"

#include <QSysInfo>

#include <algorithm>
#include <array>
#include <bitset>
#include <cerrno>
#include <cstdint>
#include <iconv.h>
#include <iterator>
#include <utility>
#include <vector>

namespace cp932 {
namespace {

constexpr const char* kCodePage = "CP932";
constexpr const char* kUtf16 =
    QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "UTF-16LE" : "UTF-16BE";

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);
constexpr size_t kIconvFailed = static_cast<size_t>(-1);

// iconv descriptors carry state and are not thread-safe, so each thread
// opens its own pair once instead of paying iconv_open on every call.
class Converters {
 public:
  Converters()
      : toText_(iconv_open(kUtf16, kCodePage)), toBytes_(iconv_open(kCodePage, kUtf16)) {}
  ~Converters() {
    if (toText_ != kNoConverter) iconv_close(toText_);
    if (toBytes_ != kNoConverter) iconv_close(toBytes_);
  }
  Converters(const Converters&) = delete;
  Converters& operator=(const Converters&) = delete;

  iconv_t toText() const { return toText_; }
  iconv_t toBytes() const { return toBytes_; }

 private:
  iconv_t toText_;
  iconv_t toBytes_;
};

Converters& ThreadConverters() {
  thread_local Converters converters;
  return converters;
}

constexpr bool IsLeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
constexpr bool IsSingleByteCharacter(unsigned char b) { return b >= 0xA1 && b <= 0xDF; }

// Every two-byte code glibc decodes, and the characters that more than one
// code decodes to. Built once, on the first save that needs it.
struct PairTable {
  std::bitset<65536> valid;  // index: lead << 8 | trail
  struct Alternatives {
    char16_t character;
    std::uint16_t preferred;              // the code iconv writes, as Windows does
    std::array<std::uint16_t, 3> codes;  // ascending; no character has more than three
    int count;
  };
  std::vector<Alternatives> shared;  // sorted by character

  const Alternatives* Find(char16_t c) const {
    auto it = std::lower_bound(shared.begin(), shared.end(), c,
                               [](const Alternatives& a, char16_t ch) { return a.character < ch; });
    return it != shared.end() && it->character == c ? &*it : nullptr;
  }
};

const PairTable& Pairs() {
  static const PairTable table = [] {
    PairTable t;
    iconv_t toText = iconv_open(kUtf16, kCodePage);
    iconv_t toBytes = iconv_open(kCodePage, kUtf16);
    if (toText == kNoConverter || toBytes == kNoConverter) {
      if (toText != kNoConverter) iconv_close(toText);
      if (toBytes != kNoConverter) iconv_close(toBytes);
      return t;
    }
    std::vector<std::pair<char16_t, std::uint16_t>> decoded;
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
      if (!IsLeadByte(static_cast<unsigned char>(lead))) continue;
      for (int trail = 0x40; trail <= 0xFC; ++trail) {
        char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        char16_t out[4];
        char* inPtr = in;
        size_t inLeft = sizeof in;
        char* outPtr = reinterpret_cast<char*>(out);
        size_t outLeft = sizeof out;
        iconv(toText, nullptr, nullptr, nullptr, nullptr);
        if (iconv(toText, &inPtr, &inLeft, &outPtr, &outLeft) == kIconvFailed) continue;
        if (inLeft != 0 || sizeof out - outLeft != sizeof(char16_t)) continue;
        const auto code = static_cast<std::uint16_t>(lead << 8 | trail);
        t.valid.set(code);
        decoded.emplace_back(out[0], code);
      }
    }
    std::sort(decoded.begin(), decoded.end());
    for (size_t i = 0; i < decoded.size();) {
      size_t j = i;
      while (j < decoded.size() && decoded[j].first == decoded[i].first) ++j;
      if (j - i > 1) {
        PairTable::Alternatives a{decoded[i].first, 0, {}, 0};
        for (size_t k = i; k < j && a.count < static_cast<int>(a.codes.size()); ++k)
          a.codes[static_cast<size_t>(a.count++)] = decoded[k].second;
        char16_t in[1] = {a.character};
        unsigned char out[4];
        char* inPtr = reinterpret_cast<char*>(in);
        size_t inLeft = sizeof in;
        char* outPtr = reinterpret_cast<char*>(out);
        size_t outLeft = sizeof out;
        iconv(toBytes, nullptr, nullptr, nullptr, nullptr);
        if (iconv(toBytes, &inPtr, &inLeft, &outPtr, &outLeft) != kIconvFailed && sizeof out - outLeft == 2) {
          a.preferred = static_cast<std::uint16_t>(out[0] << 8 | out[1]);
          t.shared.push_back(a);
        }
      }
      i = j;
    }
    iconv_close(toText);
    iconv_close(toBytes);
    return t;
  }();
  return table;
}

// The code to write for `c` right after the lone byte `lead`, or 0 to let
// iconv write its usual one: a lead byte written alone must not pair with
// the next code on reading, so where Windows' code for the character would
// pair with it and another code would not, that other code is written.
std::uint16_t CodeApartFrom(unsigned char lead, char16_t c) {
  const PairTable& pairs = Pairs();
  const PairTable::Alternatives* alt = pairs.Find(c);
  if (!alt || !pairs.valid.test(static_cast<size_t>(lead << 8 | alt->preferred >> 8))) return 0;
  for (int i = 0; i < alt->count; ++i) {
    const std::uint16_t code = alt->codes[static_cast<size_t>(i)];
    if (!pairs.valid.test(static_cast<size_t>(lead << 8 | code >> 8))) return code;
  }
  return 0;
}

}  // namespace

Decoded Decode(QByteArrayView bytes) {
  Decoded result;
  const qsizetype size = bytes.size();
  // Each byte yields at most one code unit; should iconv ever want more
  // room, the buffer grows.
  result.text = QString(size, Qt::Uninitialized);
  char16_t* begin = reinterpret_cast<char16_t*>(result.text.data());
  char16_t* out = begin;

  const char* in = bytes.data();
  const char* const end = in + size;
  iconv_t cd = ThreadConverters().toText();

  while (in < end) {
    if (cd != kNoConverter) {
      char* inPtr = const_cast<char*>(in);
      size_t inLeft = static_cast<size_t>(end - in);
      char* outPtr = reinterpret_cast<char*>(out);
      size_t outLeft = static_cast<size_t>(result.text.size() - (out - begin)) * sizeof(char16_t);
      const size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
      const int error = errno;
      in = inPtr;
      out = reinterpret_cast<char16_t*>(outPtr);
      if (r != kIconvFailed) break;
      if (error == E2BIG || out == begin + result.text.size()) {
        const qsizetype used = out - begin;
        result.text.resize(result.text.size() * 2 + 16);
        begin = reinterpret_cast<char16_t*>(result.text.data());
        out = begin + used;
        if (error == E2BIG) continue;
      }
      // A failed call may leave a half-read sequence behind.
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      if (in >= end) break;
    }
    // The byte iconv stopped at (invalid, unassigned pair's lead, lone lead
    // at the end), or every byte when there is no converter at all.
    const auto b = static_cast<unsigned char>(*in++);
    if (b < 0x80) {
      *out++ = b;
    } else {
      *out++ = static_cast<char16_t>(kEscapeBase + (b - 0x80));
      ++result.invalidBytes;
    }
  }
  result.text.truncate(out - begin);
  return result;
}

Encoded Encode(QStringView text) {
  Encoded result;
  const qsizetype size = text.size();
  // A code unit yields at most two bytes, three where a lone lead byte is
  // kept apart from the next code; the buffer grows should that be wrong.
  result.bytes = QByteArray(size * 2, Qt::Uninitialized);
  char* begin = result.bytes.data();
  char* out = begin;

  const char16_t* const units = text.utf16();
  qsizetype pos = 0;
  iconv_t cd = ThreadConverters().toBytes();
  // Escaped lead bytes as written, checked against the byte after them once
  // everything is written.
  struct WrittenLead {
    qsizetype position;
    qsizetype offset;
  };
  std::vector<WrittenLead> leads;

  while (pos < size) {
    if (cd != kNoConverter) {
      char* inPtr = reinterpret_cast<char*>(const_cast<char16_t*>(units + pos));
      size_t inLeft = static_cast<size_t>(size - pos) * sizeof(char16_t);
      char* outPtr = out;
      size_t outLeft = static_cast<size_t>(result.bytes.size() - (out - begin));
      const size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
      const int error = errno;
      pos = size - static_cast<qsizetype>(inLeft / sizeof(char16_t));
      out = outPtr;
      if (r != kIconvFailed) break;
      if (error == E2BIG || result.bytes.size() - (out - begin) < 3) {
        const qsizetype used = out - begin;
        result.bytes.resize(result.bytes.size() * 2 + 16);
        begin = result.bytes.data();
        out = begin + used;
        if (error == E2BIG) continue;
      }
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      if (pos >= size) break;
    }
    const char16_t u = units[pos];
    if (IsEscapedByte(u)) {
      const auto b = static_cast<unsigned char>(u - kEscapeBase + 0x80);
      // A half-width katakana byte would read back as the katakana.
      if (IsSingleByteCharacter(b)) {
        result.unencodable.push_back({pos, u});
        *out++ = '?';
        ++pos;
        continue;
      }
      if (IsLeadByte(b)) leads.push_back({pos, out - begin});
      *out++ = static_cast<char>(b);
      ++pos;
      if (pos < size && IsLeadByte(b) && units[pos] >= 0x80 && !IsEscapedByte(units[pos]) &&
          !QChar::isSurrogate(units[pos])) {
        if (const std::uint16_t code = CodeApartFrom(b, units[pos])) {
          *out++ = static_cast<char>(code >> 8);
          *out++ = static_cast<char>(code & 0xFF);
          ++pos;
        }
      }
      continue;
    }
    if (cd == kNoConverter && u < 0x80) {
      *out++ = static_cast<char>(u);
      ++pos;
      continue;
    }
    char32_t character = u;
    qsizetype length = 1;
    if (QChar::isHighSurrogate(u) && pos + 1 < size && QChar::isLowSurrogate(units[pos + 1])) {
      character = QChar::surrogateToUcs4(u, units[pos + 1]);
      length = 2;
    }
    result.unencodable.push_back({pos, character});
    *out++ = '?';
    pos += length;
  }
  result.bytes.truncate(out - begin);

  // A lead byte written alone pairs with the next byte on reading when the
  // two form a character: both would read back as something else. Such a
  // byte can't be written as it is, like a character code page 932 lacks.
  if (!leads.empty()) {
    const PairTable& pairs = Pairs();
    std::vector<Unencodable> merging;
    for (const WrittenLead& lead : leads) {
      if (lead.offset + 1 >= result.bytes.size()) continue;
      const auto b = static_cast<unsigned char>(result.bytes[lead.offset]);
      const auto next = static_cast<unsigned char>(result.bytes[lead.offset + 1]);
      if (!pairs.valid.test(static_cast<size_t>(b << 8 | next))) continue;
      result.bytes[lead.offset] = '?';
      merging.push_back({lead.position, units[lead.position]});
    }
    if (!merging.empty()) {
      std::vector<Unencodable> all;
      all.reserve(result.unencodable.size() + merging.size());
      std::merge(result.unencodable.begin(), result.unencodable.end(), merging.begin(), merging.end(),
                 std::back_inserter(all), [](const Unencodable& a, const Unencodable& b) { return a.position < b.position; });
      result.unencodable = std::move(all);
    }
  }
  return result;
}

}  // namespace cp932
