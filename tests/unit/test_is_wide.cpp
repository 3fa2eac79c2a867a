// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/is_wide.h"

#include <QTest>

// Checks the width of single UTF-16 units with common::IsWideUnit, and the width at positions in a
// string with common::IsWide.
class TestIsWide : public QObject {
  Q_OBJECT

 private slots:
  // Rows show that a unit with a code page 932 double-byte code is wide, one with a single-byte
  // code is narrow, and one with no code gets the width the box draws it with. The rows' names
  // give the codes.
  void unit_data() {
    QTest::addColumn<uint>("unit");
    QTest::addColumn<bool>("wide");

    QTest::newRow("ASCII letter") << 0x41u << false;
    QTest::newRow("DEL") << 0x7Fu << false;
    // Unlike the other ASCII rows, NUL counts as wide. The fold tests rely on this.
    QTest::newRow("NUL") << 0x00u << true;
    // The half-width and full-width forms of the same letter differ: the half-width one is narrow
    // and the full-width one is wide.
    QTest::newRow("half-width katakana A") << 0xFF71u << false;
    QTest::newRow("full-width A") << 0xFF21u << true;
    QTest::newRow("hiragana a") << 0x3042u << true;
    QTest::newRow("kanji kan") << 0x6F22u << true;
    QTest::newRow("NEC row 13 circled one") << 0x2460u << true;
    QTest::newRow("IBM small roman one") << 0x2170u << true;
    // These three rows pin both ends of the user-defined area: U+E000 and U+E757 are wide, and
    // U+E758 just past it is narrow.
    QTest::newRow("user-defined area start") << 0xE000u << true;
    QTest::newRow("user-defined area end") << 0xE757u << true;
    QTest::newRow("past the user-defined area") << 0xE758u << false;
    // Each surrogate half is narrow on its own, which is why a pair counts as two narrow columns
    // when folding.
    QTest::newRow("high surrogate") << 0xD83Du << false;
    QTest::newRow("low surrogate") << 0xDE00u << false;
    // Each of these units is wide because its best-fit code, shown in the row name, is
    // double-byte.
    QTest::newRow("left guillemet, best fit to 81 E1") << 0x00ABu << true;
    QTest::newRow("macron, best fit to 81 50") << 0x00AFu << true;
    QTest::newRow("micro sign, best fit to 83 CA") << 0x00B5u << true;
    QTest::newRow("middle dot, best fit to 81 45") << 0x00B7u << true;
    QTest::newRow("cedilla, best fit to 81 43") << 0x00B8u << true;
    QTest::newRow("right guillemet, best fit to 81 E2") << 0x00BBu << true;
    QTest::newRow("hiragana vu, best fit to 83 94") << 0x3094u << true;
    QTest::newRow("wave dash, saved as 81 60") << 0x301Cu << true;
    QTest::newRow("minus sign, saved as 81 7C") << 0x2212u << true;
    QTest::newRow("em dash, saved as 81 5C") << 0x2014u << true;
    QTest::newRow("double vertical line, saved as 81 61") << 0x2016u << true;
    QTest::newRow("horizontal bar, 81 5C") << 0x2015u << true;
    QTest::newRow("full-width tilde") << 0xFF5Eu << true;
    // A best fit to a single byte makes the unit narrow, even where the glyph looks like a wide
    // one.
    QTest::newRow("yen sign, one byte 5C") << 0x00A5u << false;
    QTest::newRow("overline, one byte 7E") << 0x203Eu << false;
    QTest::newRow("e acute, best fit to e") << 0x00E9u << false;
    // The rows from here to the combining marks have no code page 932 code, and their width
    // follows the box.
    QTest::newRow("no code: kanji outside code page 932") << 0x4E02u << true;
    QTest::newRow("no code: simplified men") << 0x4EECu << true;
    QTest::newRow("no code: first Hangul syllable") << 0xAC00u << true;
    QTest::newRow("no code: last Hangul syllable") << 0xD7A3u << true;
    QTest::newRow("no code: Hangul leading jamo") << 0x1100u << true;
    // Leading jamo U+1100 is wide, but vowel jamo U+1160 combines with it and is narrow.
    QTest::newRow("no code: Hangul vowel jamo combines") << 0x1160u << false;
    QTest::newRow("no code: watch emoji") << 0x231Au << true;
    QTest::newRow("no code: full-width white parenthesis") << 0xFF5Fu << true;
    QTest::newRow("no code: ideographic half fill space") << 0x303Fu << false;
    QTest::newRow("no code: combining acute") << 0x0301u << false;
    QTest::newRow("no code: replacement character") << 0xFFFDu << false;
    QTest::newRow("no code: noncharacter") << 0xFDD1u << false;
    QTest::newRow("no code: Cyrillic ghe with upturn") << 0x0490u << false;
    // U+F780 and the last row's U+F7FF bound the escape character range, and both ends are narrow.
    QTest::newRow("first escape character") << 0xF780u << false;
    // Code page 932's own codes, where Unicode calls the character narrow or
    // ambiguous: the code decides.
    QTest::newRow("tilde, one byte 7E") << 0x7Eu << false;
    QTest::newRow("section sign, 81 98") << 0xA7u << true;
    QTest::newRow("degree sign, 81 8B") << 0xB0u << true;
    QTest::newRow("multiplication sign, 81 7E") << 0xD7u << true;
    QTest::newRow("division sign, 81 80") << 0xF7u << true;
    QTest::newRow("Greek capital alpha, 83 9F") << 0x391u << true;
    QTest::newRow("Cyrillic capital a, 84 40") << 0x410u << true;
    QTest::newRow("hyphen, 81 5D") << 0x2010u << true;
    QTest::newRow("degree Celsius, 81 8E") << 0x2103u << true;
    QTest::newRow("numero sign, NEC 87 82") << 0x2116u << true;
    QTest::newRow("parallel to, 81 61") << 0x2225u << true;
    QTest::newRow("box drawing horizontal, 84 9F") << 0x2500u << true;
    QTest::newRow("black square, 81 A1") << 0x25A0u << true;
    QTest::newRow("ideographic space, 81 40") << 0x3000u << true;
    QTest::newRow("katakana middle dot, 81 45") << 0x30FBu << true;
    QTest::newRow("last level 2 kanji, EA 9E") << 0x9FA0u << true;
    QTest::newRow("IBM extension kanji, FA 90") << 0xFA0Eu << true;
    QTest::newRow("first half-width katakana, A1") << 0xFF61u << false;
    QTest::newRow("last half-width katakana, DF") << 0xFF9Fu << false;
    QTest::newRow("full-width yen, 81 8F") << 0xFFE5u << true;
    // No code: the width the box draws it with.
    QTest::newRow("no code: C1 control") << 0x80u << false;
    QTest::newRow("no code: no-break space") << 0xA0u << false;
    QTest::newRow("no code: Thai ko kai") << 0x0E01u << false;
    QTest::newRow("no code: euro sign") << 0x20ACu << false;
    QTest::newRow("no code: CJK radical repeat") << 0x2E80u << true;
    QTest::newRow("no code: combining voiced sound mark") << 0x3099u << false;
    QTest::newRow("no code: ideograph of extension A") << 0x3402u << true;
    QTest::newRow("no code: Hangul jamo extended A") << 0xA960u << true;
    QTest::newRow("no code: private use past the user-defined area") << 0xF8FFu << false;
    QTest::newRow("no code: vertical two dot leader") << 0xFE30u << true;
    QTest::newRow("last escape character") << 0xF7FFu << false;
  }

  // The cast to char16_t keeps each value unchanged, because every row's unit is at most 0xFFFF.
  void unit() {
    QFETCH(uint, unit);
    QFETCH(bool, wide);
    QCOMPARE(common::IsWideUnit(static_cast<char16_t>(unit)), wide);
  }

  // The rows show that IsWide counts positions from 1, so position 1 is the first unit. Position
  // 0, negative positions, positions past the end and empty text all give false.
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
};

QTEST_APPLESS_MAIN(TestIsWide)
#include "test_is_wide.moc"
