// SPDX-License-Identifier: GPL-3.0-or-later
// What the clipboard keeper answers for each text target, and the pieces of
// a long answer.

#include "keeper/selection_text.h"

#include <QByteArray>
#include <QList>
#include <QTest>

#include <string>

using keeper::SelectionText;

namespace {
// Copies by explicit size so embedded NULs are kept, letting answer fields be compared byte for
// byte.
QByteArray Bytes(std::string_view s) { return QByteArray(s.data(), static_cast<qsizetype>(s.size())); }
}  // namespace

// Checks which answer SelectionText gives each selection target, what TARGETS lists, and how
// IncrPieces cuts long data.
class TestKeeperText : public QObject {
  Q_OBJECT

 private slots:
  // Each row gives the UTF-8 selection text, the requested target name, whether it is served, and
  // the type and bytes of the answer. The rows show TEXT answered as STRING when the text fits
  // Latin-1 and as UTF8_STRING otherwise. STRING holds the Latin-1 bytes or is refused.
  void answers_data() {
    QTest::addColumn<QByteArray>("utf8");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<bool>("served");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArray>("data");
    const QByteArray ascii = "abc def\r\n";
    const QByteArray kana = "\xE3\x81\x82\xE3\x81\x84\r\n";  // あい CR LF
    const QByteArray cafe = "caf\xC3\xA9";
    QTest::newRow("ascii as UTF8_STRING") << ascii << QByteArray("UTF8_STRING") << true << QByteArray("UTF8_STRING") << ascii;
    QTest::newRow("ascii as STRING") << ascii << QByteArray("STRING") << true << QByteArray("STRING") << ascii;
    QTest::newRow("ascii as TEXT is STRING") << ascii << QByteArray("TEXT") << true << QByteArray("STRING") << ascii;
    QTest::newRow("kana as UTF8_STRING") << kana << QByteArray("UTF8_STRING") << true << QByteArray("UTF8_STRING") << kana;
    QTest::newRow("kana as text/plain utf-8")
        << kana << QByteArray("text/plain;charset=utf-8") << true << QByteArray("text/plain;charset=utf-8") << kana;
    QTest::newRow("kana as TEXT is UTF8_STRING") << kana << QByteArray("TEXT") << true << QByteArray("UTF8_STRING") << kana;
    QTest::newRow("kana has no STRING") << kana << QByteArray("STRING") << false << QByteArray() << QByteArray();
    // The two-byte UTF-8 sequence for é becomes the single Latin-1 byte E9.
    QTest::newRow("latin-1 letter as STRING") << cafe << QByteArray("STRING") << true << QByteArray("STRING")
                                              << QByteArray("caf\xE9");
    // These three rows bound STRING: U+0080 and U+00FF convert, and U+0100 is refused.
    QTest::newRow("lowest two-byte character") << QByteArray("\xC2\x80") << QByteArray("STRING") << true
                                               << QByteArray("STRING") << QByteArray("\x80");
    QTest::newRow("last latin-1 character") << QByteArray("\xC3\xBF") << QByteArray("STRING") << true
                                            << QByteArray("STRING") << QByteArray("\xFF");
    QTest::newRow("first character past latin-1")
        << QByteArray("\xC4\x80") << QByteArray("STRING") << false << QByteArray() << QByteArray();
    QTest::newRow("euro sign past latin-1")
        << QByteArray("1\xE2\x82\xAC") << QByteArray("TEXT") << true << QByteArray("UTF8_STRING") << QByteArray("1\xE2\x82\xAC");
    // A UTF-8 sequence cut off at the end cannot be converted, so STRING is refused.
    QTest::newRow("cut-off lead byte has no STRING")
        << QByteArray("ab\xC3") << QByteArray("STRING") << false << QByteArray() << QByteArray();
    QTest::newRow("empty text is served") << QByteArray("") << QByteArray("UTF8_STRING") << true
                                          << QByteArray("UTF8_STRING") << QByteArray("");
    // The explicit length 3 keeps the NUL. Without it the QByteArray would end at "a".
    QTest::newRow("embedded NUL kept") << QByteArray("a\0b", 3) << QByteArray("STRING") << true << QByteArray("STRING")
                                       << QByteArray("a\0b", 3);
    QTest::newRow("image target refused") << ascii << QByteArray("image/png") << false << QByteArray() << QByteArray();
    // Target names must match exactly, including case.
    QTest::newRow("names are exact") << ascii << QByteArray("utf8_string") << false << QByteArray() << QByteArray();
  }

  void answers() {
    QFETCH(QByteArray, utf8);
    QFETCH(QByteArray, target);
    QFETCH(bool, served);
    QFETCH(QByteArray, type);
    QFETCH(QByteArray, data);
    const SelectionText text(utf8.toStdString());
    const auto named = SelectionText::TargetNamed(target.toStdString());
    // An unknown target name gives no target, which counts as not served, just like AnswerFor
    // returning nothing.
    const auto answer = named ? text.AnswerFor(*named) : std::nullopt;
    QCOMPARE(answer.has_value(), served);
    if (!answer) return;
    QCOMPARE(Bytes(answer->type), type);
    QCOMPARE(Bytes(answer->data), data);
  }

  // TARGETS lists exactly the text targets that are served.
  void targetsListWhatIsServed_data() {
    QTest::addColumn<QByteArray>("utf8");
    QTest::newRow("ascii") << QByteArray("abc");
    QTest::newRow("kana") << QByteArray("\xE3\x81\x82");
  }

  // For each of the four text targets, the name must be listed exactly when AnswerFor serves it,
  // so the kana text must not list STRING.
  void targetsListWhatIsServed() {
    QFETCH(QByteArray, utf8);
    const SelectionText text(utf8.toStdString());
    QList<QByteArray> listed;
    for (std::string_view name : text.Targets()) listed.append(Bytes(name));
    for (const QByteArray& name : {QByteArray("UTF8_STRING"), QByteArray("text/plain;charset=utf-8"),
                                   QByteArray("STRING"), QByteArray("TEXT")}) {
      const auto target = SelectionText::TargetNamed(name.toStdString());
      QVERIFY(target);
      QCOMPARE(listed.contains(name), text.AnswerFor(*target).has_value());
    }
    // If the list were empty, value(0) would give an empty array, so this fails instead of reading
    // out of range.
    QCOMPARE(listed.value(0), QByteArray("UTF8_STRING"));  // preferred first
  }

  // Rows show full chunks first, then the remainder, then one empty closing piece. A chunk size of
  // 0 is treated as 1.
  void incrPieces_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("chunk");
    QTest::addColumn<QList<int>>("pieces");
    QTest::newRow("empty: only the closing piece") << 0 << 4 << QList<int>{0};
    QTest::newRow("exactly one chunk") << 4 << 4 << QList<int>{4, 0};
    QTest::newRow("one byte over") << 5 << 4 << QList<int>{4, 1, 0};
    // 10 bytes in chunks of 3 give 3 + 3 + 3 + 1, then the closing 0.
    QTest::newRow("several chunks and a rest") << 10 << 3 << QList<int>{3, 3, 3, 1, 0};
    QTest::newRow("chunk of zero taken as one") << 2 << 0 << QList<int>{1, 1, 0};
  }

  void incrPieces() {
    QFETCH(int, size);
    QFETCH(int, chunk);
    QFETCH(QList<int>, pieces);
    std::string data;
    // The repeating letters make the joined check catch pieces that come back in the wrong order.
    for (int i = 0; i < size; ++i) data.push_back(static_cast<char>('a' + i % 26));
    keeper::IncrPieces incr(data, static_cast<std::size_t>(chunk));
    QList<int> sizes;
    std::string joined;
    while (const auto piece = incr.Next()) {
      sizes.append(static_cast<int>(piece->size()));
      joined += *piece;
      // Stops the loop as soon as more pieces come than expected, so a Next that never ends cannot
      // hang the test.
      QVERIFY(sizes.size() <= pieces.size());
    }
    QCOMPARE(sizes, pieces);
    QCOMPARE(joined, data);
    QVERIFY(!incr.Next());  // nothing after the closing piece
  }
};

QTEST_APPLESS_MAIN(TestKeeperText)
#include "test_keeper_text.moc"
