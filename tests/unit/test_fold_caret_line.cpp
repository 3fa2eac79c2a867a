// SPDX-License-Identifier: GPL-3.0-or-later
#include "line_transfer/fold_caret_line.h"

#include "common/is_wide.h"

#include <QRandomGenerator>
#include <QTest>

#include <array>
#include <string_view>

using namespace std::literals;

namespace {

// Builds the QString from the view's explicit size rather than stopping at a terminator, so rows
// holding NUL units, such as "NUL takes two columns", keep them.
QString Text(std::u16string_view s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }

// Counts a row's display columns the way the checks below expect the fold to: a unit that
// common::IsWideUnit reports as wide adds 2 and any other unit adds 1. Surrogate halves are
// counted one by one, and neither is wide, so a pair adds 2.
qsizetype Columns(QStringView row) {
  qsizetype n = 0;
  for (QChar c : row) n += common::IsWideUnit(c.unicode()) ? 2 : 1;
  return n;
}

}  // namespace

// Checks line_transfer::FoldCaretLine against fixed table cases and against a randomized property
// test. Both test slots use the same width rules as Columns.
class TestFoldCaretLine : public QObject {
  Q_OBJECT

 private slots:
  // Each row gives the input text, the caret index, the row width in columns, whether folding is
  // on, whether a trailing CR LF is asked for, and the exact result. Together the rows show that
  // only the caret's line comes back: it starts after the last LF before the caret and stops at
  // the first CR after that start. Inserted row breaks are CR LF, and a row that reaches the full
  // width is followed by a break even at the end of the line.
  void fold_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("caret");
    QTest::addColumn<int>("columns");
    QTest::addColumn<bool>("fold");
    QTest::addColumn<bool>("addBreak");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty text") << QString() << qsizetype{0} << 10 << true << false << QString();
    QTest::newRow("empty text, break") << QString() << qsizetype{0} << 10 << true << true << Text(u"\r\n");
    // In "abc\r\ndefg", caret 6 is on 'e'. The last LF before index 5 is at index 4, so the line
    // starts at index 5 and is "defg".
    QTest::newRow("second line of CR LF text") << Text(u"abc\r\ndefg") << qsizetype{6} << 10 << true << false
                                               << Text(u"defg");
    // The CR at index 0 ends the line at once, so the line is empty and only the requested break
    // comes back.
    QTest::newRow("caret 0 before CR LF is an empty line") << Text(u"\r\nabc") << qsizetype{0} << 10 << true << true
                                                           << Text(u"\r\n");
    QTest::newRow("row breaks when full") << Text(u"0123456789AB") << qsizetype{0} << 10 << true << false
                                          << Text(u"0123456789\r\nAB");
    // The ten units fill the row exactly, so a fold break follows them, and addBreak then adds a
    // second CR LF.
    QTest::newRow("full row then the line break") << Text(u"0123456789") << qsizetype{3} << 10 << true << true
                                                  << Text(u"0123456789\r\n\r\n");
    // Nine narrow units use 9 columns. U+3042 needs two, but only column 10 is left, so it moves
    // to the next row and the first row stays at 9 columns.
    QTest::newRow("wide char cannot start in the last column") << Text(u"123456789\u3042") << qsizetype{0} << 10
                                                               << true << false << Text(u"123456789\r\n\u3042");
    // 8 narrow columns plus one wide unit make exactly 10, so the break comes after the wide unit.
    QTest::newRow("wide char fills the row exactly") << Text(u"12345678\u3042x") << qsizetype{0} << 10 << true
                                                     << false << Text(u"12345678\u3042\r\nx");
    // 5 × 2 = 10 columns, so the row is full and gets a break even though nothing follows and
    // addBreak is false.
    QTest::newRow("five full-width letters fill ten columns") << Text(u"\uff21\uff22\uff23\uff24\uff25")
                                                              << qsizetype{0} << 10 << true << false
                                                              << Text(u"\uff21\uff22\uff23\uff24\uff25\r\n");
    // 7 + 2 = 9 columns are used, and the second wide unit cannot fit into the single column left.
    QTest::newRow("wide char in the last column after a wide char")
        << Text(u"1234567\u3042\u3044") << qsizetype{0} << 10 << true << false
        << Text(u"1234567\u3042\r\n\u3044");
    // With folding off, no break is inserted whatever the width.
    QTest::newRow("fold off keeps a long line") << Text(u"0123456789ABCDEF") << qsizetype{0} << 10 << false << false
                                                << Text(u"0123456789ABCDEF");
    QTest::newRow("fold off, break") << Text(u"0123456789ABCDEF") << qsizetype{0} << 10 << false << true
                                     << Text(u"0123456789ABCDEF\r\n");
    // 7 + 3 = 10, because these half-width units count one column each. X then starts a new row.
    QTest::newRow("half-width katakana take one column each")
        << Text(u"1234567\uff71\uff72\uff73X") << qsizetype{0} << 10 << true << false
        << Text(u"1234567\uff71\uff72\uff73\r\nX");
    // 4 + 3 × 2 = 10, so X starts the next row.
    QTest::newRow("full-width letters take two columns each")
        << Text(u"1234\uff21\uff22\uff23X") << qsizetype{0} << 10 << true << false
        << Text(u"1234\uff21\uff22\uff23\r\nX");
    QTest::newRow("circled one takes two columns") << Text(u"12345678\u2460X") << qsizetype{0} << 10 << true
                                                   << false << Text(u"12345678\u2460\r\nX");
    // Without a code page 932 code: as wide as the box draws them.
    QTest::newRow("six wave dashes: five to a row") << Text(u"\u301c\u301c\u301c\u301c\u301c\u301c") << qsizetype{0}
                                                   << 10 << true << false
                                                   << Text(u"\u301c\u301c\u301c\u301c\u301c\r\n\u301c");
    QTest::newRow("minus, em dash, double bar take two columns")
        << Text(u"1234\u2212\u2014\u2016X") << qsizetype{0} << 10 << true << false
        << Text(u"1234\u2212\u2014\u2016\r\nX");
    // Five two-column syllables fill the ten columns. The other three use 6 columns, and since
    // that row is not full, no break follows it.
    QTest::newRow("eight Hangul syllables: five and three")
        << Text(u"\ud55c\uad6d\uc5b4\ud55c\uad6d\uc5b4\ud55c\uad6d") << qsizetype{0} << 10 << true << false
        << Text(u"\ud55c\uad6d\uc5b4\ud55c\uad6d\r\n\uc5b4\ud55c\uad6d");
    QTest::newRow("ideograph outside code page 932: five and two")
        << Text(u"\u4eec\u4eec\u4eec\u4eec\u4eec\u4eec\u4eec") << qsizetype{0} << 10 << true << false
        << Text(u"\u4eec\u4eec\u4eec\u4eec\u4eec\r\n\u4eec\u4eec");
    QTest::newRow("wide emoji of the basic plane: five and two")
        << Text(u"\u231a\u231a\u231a\u231a\u231a\u231a\u231a") << qsizetype{0} << 10 << true << false
        << Text(u"\u231a\u231a\u231a\u231a\u231a\r\n\u231a\u231a");
    QTest::newRow("Hangul cannot start in the last column") << Text(u"123456789\ud55c") << qsizetype{0} << 10
                                                            << true << false << Text(u"123456789\r\n\ud55c");
    // U+0490 counts one column, so 9 + 1 = 10 and X moves on.
    QTest::newRow("accented letter without a code stays narrow")
        << Text(u"123456789\u0490X") << qsizetype{0} << 10 << true << false << Text(u"123456789\u0490\r\nX");
    // The high surrogate alone would fit in column 10, but a pair is not split. Both units move to
    // the next row, which then holds the pair and X in 3 columns.
    QTest::newRow("surrogate pair at the row end moves whole")
        << Text(u"123456789\U0001F600X") << qsizetype{0} << 10 << true << false
        << Text(u"123456789\r\n\U0001F600X");
    // 8 + 2 = 10, so the pair fits in columns 9 and 10.
    QTest::newRow("surrogate pair counts two narrow columns")
        << Text(u"12345678\U0001F600X") << qsizetype{0} << 10 << true << false
        << Text(u"12345678\U0001F600\r\nX");
    // 7 + 2 = 9 columns are used, and the pair needs two columns, so it moves to the next row.
    QTest::newRow("pair moved after a wide char") << Text(u"1234567\u3042\U0001F600") << qsizetype{0} << 10
                                                  << true << false << Text(u"1234567\u3042\r\n\U0001F600");
    // A high surrogate not followed by a low one counts as a single narrow unit. It fills column
    // 10 and stays there.
    QTest::newRow("lone high surrogate in the last column stays")
        << Text(u"123456789\xd83dX") << qsizetype{0} << 10 << true << false
        << Text(u"123456789\xd83d\r\nX");
    // The line stops at the CR, so the high surrogate is the line's last unit and the low
    // surrogate after the CR is not returned. The full row still gets its break.
    QTest::newRow("high surrogate at the line end stays") << Text(u"123456789\xd83d\r\xde00") << qsizetype{0} << 10
                                                          << true << false << Text(u"123456789\xd83d\r\n");
    // NUL counts two columns, so 8 + 2 = 10.
    QTest::newRow("NUL takes two columns") << Text(u"12345678\0X"sv) << qsizetype{0} << 10 << true << false
                                           << Text(u"12345678\0\r\nX"sv);
    // In "abc\ndef", caret 5 is on 'e'. The LF at index 3 is before it, so the line starts at
    // index 4.
    QTest::newRow("lone LF before the caret starts the line") << Text(u"abc\ndef") << qsizetype{5} << 10 << true
                                                              << false << Text(u"def");
    // The LF search starts at caret − 1 = 3, which is the LF itself, so the line starts at 4.
    QTest::newRow("caret right after LF") << Text(u"abc\ndef") << qsizetype{4} << 10 << true << false
                                          << Text(u"def");
    // The search from index 2 finds no LF, so the line starts at 0. An LF after the start does not
    // end the line, so the whole text comes back.
    QTest::newRow("caret right before LF") << Text(u"abc\ndef") << qsizetype{3} << 10 << true << false
                                           << Text(u"abc\ndef");
    // The LF inside the line counts as one narrow column. "abc\ndefghi" is 10 units and fills the
    // row, leaving "j" for the next.
    QTest::newRow("LF after the caret is a narrow char") << Text(u"abc\ndefghij") << qsizetype{0} << 10 << true
                                                         << false << Text(u"abc\ndefghi\r\nj");
    // In "x\nab\rcd", caret 6 is on 'd'. The LF at index 1 starts the line at 2, and the CR at
    // index 4 ends it, so the caret past the CR still gets "ab".
    QTest::newRow("lone CR before the caret ends the line") << Text(u"x\nab\rcd") << qsizetype{6} << 10 << true
                                                            << true << Text(u"ab\r\n");
    QTest::newRow("stops at CR even with fold off") << Text(u"ab\rcd\ref") << qsizetype{0} << 10 << false << false
                                                    << Text(u"ab");
    // Caret 100 is clamped to the text length 7, and the line found from there is "def".
    QTest::newRow("caret past the end is the end") << Text(u"abc\ndef") << qsizetype{100} << 10 << true << false
                                                   << Text(u"def");
    // Caret −5 is clamped to 0, which gives the whole first line "abc\ndef".
    QTest::newRow("negative caret is the start") << Text(u"abc\ndef") << qsizetype{-5} << 10 << true << false
                                                 << Text(u"abc\ndef");
    // Five hiragana fill each ten-column row. The eleventh ends up alone in the last row, followed
    // by the addBreak CR LF.
    QTest::newRow("several rows") << Text(u"\u3042\u3044\u3046\u3048\u304a\u304b\u304d\u304f\u3051\u3053\u3055")
                                  << qsizetype{0} << 10 << true << true
                                  << Text(u"\u3042\u3044\u3046\u3048\u304a\r\n\u304b\u304d\u304f\u3051\u3053\r\n"
                                          u"\u3055\r\n");
  }

  // Runs one table row and requires the result to match exactly, including every CR LF.
  void fold() {
    QFETCH(QString, text);
    QFETCH(qsizetype, caret);
    QFETCH(int, columns);
    QFETCH(bool, fold);
    QFETCH(bool, addBreak);
    QFETCH(QString, expected);
    QCOMPARE(line_transfer::FoldCaretLine(text, caret, columns, fold, addBreak), expected);
  }

  // Each row fixes the generator seed, so a failure reproduces on every run. It also gives the
  // column range to draw from and says whether row widths are checked.
  void randomTexts_data() {
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("minColumns");
    QTest::addColumn<int>("maxColumns");
    QTest::addColumn<bool>("rowsFit");

    QTest::newRow("usual widths") << 1u << 10 << 120 << true;
    QTest::newRow("narrow widths") << 2u << 2 << 12 << true;
    // Below two columns a wide char cannot fit: only nothing lost counts.
    QTest::newRow("degenerate widths") << 3u << -3 << 1 << false;
  }

  // The rows, joined again, are the line unchanged, and none is too wide.
  void randomTexts() {
    QFETCH(quint32, seed);
    QFETCH(int, minColumns);
    QFETCH(int, maxColumns);
    QFETCH(bool, rowsFit);

    // The alphabet mixes narrow, wide and half-width units, NUL, and both surrogate halves. Drawn
    // at random, the halves form pairs, split pairs and lone halves.
    static constexpr std::array<char16_t, 12> kAlphabet = {
        u'a', u' ', u'\0', 0x3042, 0xFF71, 0x2460, 0xD83D, 0xDE00, 0x00B7, 0x301C, 0xF780, 0x6F22};
    // The fixed seed makes all 500 rounds the same on every run.
    QRandomGenerator rng(seed);
    for (int round = 0; round < 500; ++round) {
      QString text;
      // bounded(0, 200) gives 0 to 199, so empty texts are drawn too.
      const int length = rng.bounded(0, 200);
      for (int i = 0; i < length; ++i) {
        // Line ends are rare, so lines get long enough to fold.
        if (rng.bounded(40) == 0)
          text += rng.bounded(2) == 0 ? u'\n' : u'\r';
        else
          text += QChar(kAlphabet[rng.bounded(static_cast<quint32>(kAlphabet.size()))]);
      }
      // The caret ranges from −2 to length + 2, so clamping at both ends gets tested.
      const qsizetype caret = rng.bounded(-2, length + 3);
      // The + 1 makes maxColumns itself one of the widths drawn.
      const int columns = rng.bounded(minColumns, maxColumns + 1);
      const bool addBreak = rng.bounded(2) == 1;

      // Finds the expected line on its own, by the rule the table shows. The caret is clamped to
      // [0, size], the line starts after the last LF before the caret, and it stops at the first
      // CR or at the text's end.
      const qsizetype clamped = std::clamp<qsizetype>(caret, 0, text.size());
      // (lastIndexOf reads a negative start as counting from the end)
      const qsizetype start = clamped == 0 ? 0 : text.lastIndexOf(u'\n', clamped - 1) + 1;
      qsizetype stop = text.indexOf(u'\r', start);
      if (stop < 0) stop = text.size();
      const QString line = text.mid(start, stop - start);

      // Folding is always on here, so every check is about where the line is cut.
      QString out = line_transfer::FoldCaretLine(text, caret, columns, true, addBreak);
      // The QByteArray is kept in a variable of its own, because context points into its buffer
      // and must stay valid for each QVERIFY2.
      const QByteArray where =
          QString::asprintf("round %d, columns %d, caret %lld", round, columns, static_cast<long long>(caret))
              .toUtf8();
      const char* context = where.constData();
      // A requested break must be the last two units. Chopping it leaves only the fold breaks.
      if (addBreak) {
        QVERIFY2(out.endsWith(u"\r\n"), context);
        out.chop(2);
      }
      // The line holds no CR, since it stops at the first one, so every CR LF in the output is an
      // inserted break and splitting on it gives back the rows exactly.
      const QStringList rows = out.split(QStringLiteral("\r\n"));
      // The joined rows must equal the line: nothing dropped, added or reordered.
      QCOMPARE(rows.join(QString()), line);
      if (rowsFit) {
        // No row may take more columns than the width.
        for (const QString& row : rows) QVERIFY2(Columns(row) <= columns, context);
        for (qsizetype i = 0; i + 1 < rows.size(); ++i) {  // no row is cut short without cause
          // Only a two-column item can leave one column free. For example, at width 10 a row may
          // stop at 9 before U+3042, but never at 8.
          QVERIFY2(Columns(rows[i]) >= columns - 1, context);
          // A surrogate pair may never be split across a break.
          QVERIFY2(!(rows[i].endsWith(QChar(0xD83D)) && rows[i + 1].startsWith(QChar(0xDE00))), context);
        }
      }
    }
  }
};

QTEST_APPLESS_MAIN(TestFoldCaretLine)
#include "test_fold_caret_line.moc"
