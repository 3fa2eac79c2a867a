// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the column table: one bit per UTF-16 code unit, set where the unit
// takes two columns. A unit with a code page 932 code takes the width of its
// code: two columns for a two-byte code (and NUL), one for a single byte.
// glibc's iconv "CP932" answers for almost every unit; the list below adds
// Windows' best fit where glibc has no code. A unit with no code at all
// counts as the text box draws it: two columns where Unicode makes it East
// Asian Wide or Fullwidth (glibc's wcwidth under a UTF-8 locale), else one.
//
// Usage: gen_wide_table <output-path>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <clocale>
#include <cwchar>
#include <iconv.h>

namespace {

// Best fit: Windows writes these as two-byte look-alikes (Microsoft's
// bestfit932.txt, WCTABLE); glibc has no code for them.
constexpr std::array<char16_t, 7> kWindowsBestFitWide = {
    0x00AB,  // LEFT-POINTING DOUBLE ANGLE QUOTATION MARK -> 81 E1 (much-less-than)
    0x00AF,  // MACRON -> 81 50 (fullwidth macron)
    0x00B5,  // MICRO SIGN -> 83 CA (Greek mu)
    0x00B7,  // MIDDLE DOT -> 81 45 (katakana middle dot)
    0x00B8,  // CEDILLA -> 81 43 (fullwidth comma)
    0x00BB,  // RIGHT-POINTING DOUBLE ANGLE QUOTATION MARK -> 81 E2 (much-greater-than)
    0x3094,  // HIRAGANA LETTER VU -> 83 94 (katakana vu)
};

// glibc writes U+2014, U+2016, U+2212 and U+301C (which an input method
// types for ~) one way as two-byte codes (81 5C, 81 61, 81 7C, 81 60), where
// Windows has no code for them. Files are saved through glibc, so they take
// two columns: the width, the saved bytes and the box agree.

// Checked, and needing nothing: U+00A5 YEN SIGN is 5C and U+203E OVERLINE is
// 7E in glibc; Windows best-fits U+00A5 to 5C and writes '?' for U+203E. One
// byte or none: narrow either way. The Latin-1 letters Windows best-fits to
// ASCII (U+00C0-00FF and the like) stay narrow as glibc's "unencodable" does.

// Our escape characters stand for single raw bytes.
constexpr char16_t kEscapeFirst = 0xF780;
constexpr char16_t kEscapeLast = 0xF7FF;

// Bytes glibc writes for one code unit: 0 when it has no code for it.
int GlibcCodeLength(iconv_t cd, char16_t unit) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char16_t in[1] = {unit};
  char out[8];
  char* inPtr = reinterpret_cast<char*>(in);
  size_t inLeft = sizeof in;
  char* outPtr = out;
  size_t outLeft = sizeof out;
  if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1)) return 0;
  return static_cast<int>(sizeof out - outLeft);
}

bool Contains(const auto& list, char16_t unit) {
  for (char16_t u : list)
    if (u == unit) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output-path>\n", argc > 0 ? argv[0] : "gen_wide_table");
    return 2;
  }
  const char* utf16 = [] {
    const std::uint16_t probe = 1;
    unsigned char first;
    std::memcpy(&first, &probe, 1);
    return first == 1 ? "UTF-16LE" : "UTF-16BE";
  }();
  // wcwidth knows East Asian widths only under a UTF-8 locale; C.UTF-8 is
  // built into glibc.
  if (!std::setlocale(LC_CTYPE, "C.UTF-8")) {
    std::fprintf(stderr, "gen_wide_table: no C.UTF-8 locale for wcwidth\n");
    return 1;
  }
  iconv_t cd = iconv_open("CP932", utf16);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    std::fprintf(stderr, "gen_wide_table: iconv has no CP932 converter: %s\n", std::strerror(errno));
    return 1;
  }

  std::array<std::uint8_t, 65536 / 8> bits{};
  int wideCount = 0;
  for (std::uint32_t u = 0; u <= 0xFFFF; ++u) {
    const auto unit = static_cast<char16_t>(u);
    bool wide;
    if (unit == 0) {
      wide = true;
    } else if ((unit >= 0xD800 && unit <= 0xDFFF) || (unit >= kEscapeFirst && unit <= kEscapeLast)) {
      wide = false;
    } else if (Contains(kWindowsBestFitWide, unit)) {
      wide = true;
    } else if (const int length = GlibcCodeLength(cd, unit); length != 0) {
      wide = length == 2;
    } else {
      wide = wcwidth(static_cast<wchar_t>(unit)) == 2;
    }
    if (wide) {
      bits[u >> 3] = static_cast<std::uint8_t>(bits[u >> 3] | (1u << (u & 7)));
      ++wideCount;
    }
  }
  // A converter that answers nothing would silently make every unit narrow.
  // So would a wcwidth without East Asian widths for the units without a code.
  const bool plausible = wideCount > 9000 && GlibcCodeLength(cd, 0x3042) == 2 && GlibcCodeLength(cd, 0xAC00) == 0 &&
                         wcwidth(static_cast<wchar_t>(0xAC00)) == 2;
  iconv_close(cd);
  if (!plausible) {
    std::fprintf(stderr, "gen_wide_table: iconv's CP932 table looks wrong (%d wide units)\n", wideCount);
    return 1;
  }

  std::FILE* f = std::fopen(argv[1], "w");
  if (!f) {
    std::fprintf(stderr, "gen_wide_table: cannot write %s: %s\n", argv[1], std::strerror(errno));
    return 1;
  }
  std::fprintf(f,
               "// Generated by gen_wide_table from glibc's CP932 table, Windows' best fit and wcwidth.\n"
               "// Bit (u & 7) of byte (u >> 3) is set when code unit u takes two columns.\n"
               "// %d wide code units.\n"
               "inline constexpr unsigned char kWideTable[%zu] = {\n",
               wideCount, bits.size());
  for (size_t i = 0; i < bits.size(); ++i)
    std::fprintf(f, "%s0x%02x,%s", i % 16 == 0 ? "  " : "", bits[i], i % 16 == 15 ? "\n" : " ");
  std::fprintf(f, "};\n");
  const bool writeFailed = std::ferror(f) != 0;
  if (std::fclose(f) != 0 || writeFailed) {
    std::fprintf(stderr, "gen_wide_table: cannot write %s\n", argv[1]);
    std::remove(argv[1]);
    return 1;
  }
  return 0;
}
