// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/is_wide.h"

#include <QSysInfo>
#include <QTest>

#include <array>
#include <clocale>
#include <cwchar>
#include <iconv.h>
#include <string_view>

using namespace std::literals;

namespace {

// Where Windows' best fit disagrees with glibc's CP932 table (Microsoft's
// bestfit932.txt); the generator must apply exactly these.
constexpr std::array<char16_t, 7> kBestFitWide = {0x00AB, 0x00AF, 0x00B5, 0x00B7, 0x00B8, 0x00BB, 0x3094};
// glibc's one-way two-byte codes, which files are saved with.
constexpr std::array<char16_t, 4> kGlibcOnlyTwoByte = {0x2014, 0x2016, 0x2212, 0x301C};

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

template <size_t N>
bool Contains(const std::array<char16_t, N>& list, char16_t u) {
  for (char16_t x : list)
    if (x == u) return true;
  return false;
}

}  // namespace

class TestIsWide : public QObject {
  Q_OBJECT

 private slots:
  void unit_data() {
    QTest::addColumn<uint>("unit");
    QTest::addColumn<bool>("wide");

    QTest::newRow("ASCII letter") << 0x41u << false;
    QTest::newRow("DEL") << 0x7Fu << false;
    QTest::newRow("NUL") << 0x00u << true;
    QTest::newRow("half-width katakana A") << 0xFF71u << false;
    QTest::newRow("full-width A") << 0xFF21u << true;
    QTest::newRow("hiragana a") << 0x3042u << true;
    QTest::newRow("kanji kan") << 0x6F22u << true;
    QTest::newRow("NEC row 13 circled one") << 0x2460u << true;
    QTest::newRow("IBM small roman one") << 0x2170u << true;
    QTest::newRow("user-defined area start") << 0xE000u << true;
    QTest::newRow("user-defined area end") << 0xE757u << true;
    QTest::newRow("past the user-defined area") << 0xE758u << false;
    QTest::newRow("high surrogate") << 0xD83Du << false;
    QTest::newRow("low surrogate") << 0xDE00u << false;
    QTest::newRow("middle dot, best fit to 81 45") << 0x00B7u << true;
    QTest::newRow("hiragana vu, best fit to 83 94") << 0x3094u << true;
    QTest::newRow("wave dash, saved as 81 60") << 0x301Cu << true;
    QTest::newRow("minus sign, saved as 81 7C") << 0x2212u << true;
    QTest::newRow("em dash, saved as 81 5C") << 0x2014u << true;
    QTest::newRow("double vertical line, saved as 81 61") << 0x2016u << true;
    QTest::newRow("horizontal bar, 81 5C") << 0x2015u << true;
    QTest::newRow("full-width tilde") << 0xFF5Eu << true;
    QTest::newRow("yen sign, one byte 5C") << 0x00A5u << false;
    QTest::newRow("overline, one byte 7E") << 0x203Eu << false;
    QTest::newRow("e acute, best fit to e") << 0x00E9u << false;
    QTest::newRow("no code: kanji outside code page 932") << 0x4E02u << true;
    QTest::newRow("no code: simplified men") << 0x4EECu << true;
    QTest::newRow("no code: first Hangul syllable") << 0xAC00u << true;
    QTest::newRow("no code: last Hangul syllable") << 0xD7A3u << true;
    QTest::newRow("no code: Hangul leading jamo") << 0x1100u << true;
    QTest::newRow("no code: Hangul vowel jamo combines") << 0x1160u << false;
    QTest::newRow("no code: watch emoji") << 0x231Au << true;
    QTest::newRow("no code: full-width white parenthesis") << 0xFF5Fu << true;
    QTest::newRow("no code: ideographic half fill space") << 0x303Fu << false;
    QTest::newRow("no code: combining acute") << 0x0301u << false;
    QTest::newRow("no code: replacement character") << 0xFFFDu << false;
    QTest::newRow("no code: noncharacter") << 0xFDD1u << false;
    QTest::newRow("no code: Cyrillic ghe with upturn") << 0x0490u << false;
    QTest::newRow("first escape character") << 0xF780u << false;
    QTest::newRow("last escape character") << 0xF7FFu << false;
  }

  void unit() {
    QFETCH(uint, unit);
    QFETCH(bool, wide);
    QCOMPARE(common::IsWideUnit(static_cast<char16_t>(unit)), wide);
  }

  void position_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("position");
    QTest::addColumn<bool>("wide");

    const QString mixed = QString::fromUtf16(u"a\u3042b");
    QTest::newRow("position 0") << mixed << qsizetype{0} << false;
    QTest::newRow("negative position") << mixed << qsizetype{-1} << false;
    QTest::newRow("first, narrow") << mixed << qsizetype{1} << false;
    QTest::newRow("second, wide") << mixed << qsizetype{2} << true;
    QTest::newRow("last, narrow") << mixed << qsizetype{3} << false;
    QTest::newRow("last, wide") << QString::fromUtf16(u"ab\u3042") << qsizetype{3} << true;
    QTest::newRow("one past the end") << QString::fromUtf16(u"ab\u3042") << qsizetype{4} << false;
    QTest::newRow("empty text") << QString() << qsizetype{1} << false;
  }

  void position() {
    QFETCH(QString, text);
    QFETCH(qsizetype, position);
    QFETCH(bool, wide);
    QCOMPARE(common::IsWide(text, position), wide);
  }

  // Every unit against glibc's table, apart from the best fit; without a
  // code, against wcwidth.
  void tableAgreesWithIconv() {
    QVERIFY(std::setlocale(LC_CTYPE, "C.UTF-8"));
    const char* utf16 = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "UTF-16LE" : "UTF-16BE";
    iconv_t cd = iconv_open("CP932", utf16);
    QVERIFY(cd != reinterpret_cast<iconv_t>(-1));
    int mismatches = 0;
    for (uint u = 0; u <= 0xFFFF; ++u) {
      const auto unit = static_cast<char16_t>(u);
      const int length = GlibcCodeLength(cd, unit);
      const bool glibcWide = length == 2;
      const bool isSurrogate = u >= 0xD800 && u <= 0xDFFF;
      const bool isEscape = u >= 0xF780 && u <= 0xF7FF;
      bool expected = length != 0 ? glibcWide : !isSurrogate && !isEscape && wcwidth(static_cast<wchar_t>(u)) == 2;
      if (u == 0 || Contains(kBestFitWide, unit)) {
        QVERIFY2(!glibcWide, qPrintable(QString::asprintf("U+%04X no longer needs a correction", u)));
        expected = true;
      } else if (Contains(kGlibcOnlyTwoByte, unit)) {
        QVERIFY2(glibcWide, qPrintable(QString::asprintf("U+%04X is no longer saved as two bytes", u)));
      }
      if (common::IsWideUnit(unit) != expected && ++mismatches <= 5)
        qWarning("U+%04X: table says %s", u, expected ? "narrow" : "wide");
    }
    iconv_close(cd);
    QCOMPARE(mismatches, 0);
  }
};

QTEST_APPLESS_MAIN(TestIsWide)
#include "test_is_wide.moc"
