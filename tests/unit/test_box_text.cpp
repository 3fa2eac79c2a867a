// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/box_text.h"

#include <QTest>

namespace {
QString T(const char16_t* s) { return QString::fromUtf16(s); }
}  // namespace

class TestBoxText : public QObject {
  Q_OBJECT

 private slots:
  // Incoming keeps CR and LF as they are, turns U+2028 into U+2029, and turns U+FDD0 and U+FDD1
  // into U+FFFD. U+FDCF and U+FDD2 on either side of them are kept.
  void incoming_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain text") << T(u"a\r\nb\nc\rd") << T(u"a\r\nb\nc\rd");
    QTest::newRow("line separator is a line break") << T(u"a\u2028b") << T(u"a\u2029b");
    QTest::newRow("paragraph separator stays a line break") << T(u"a\u2029b") << T(u"a\u2029b");
    // The CR stays and the U+2028 after it still becomes U+2029, so the pair counts as two breaks,
    // not one.
    QTest::newRow("CR then line separator: two breaks") << T(u"a\r\u2028b") << T(u"a\r\u2029b");
    QTest::newRow("frame marks stay in their line") << T(u"a\ufdd0b\ufdd1c") << T(u"a\ufffdb\ufffdc");
    QTest::newRow("frame end alone") << T(u"a\ufdd1b") << T(u"a\ufffdb");
    QTest::newRow("frame start alone") << T(u"a\ufdd0b") << T(u"a\ufffdb");
    QTest::newRow("neighbours of the frame marks") << T(u"\ufdcf\ufdd2") << T(u"\ufdcf\ufdd2");
    QTest::newRow("empty") << QString() << QString();
  }
  void incoming() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(box_text::Incoming(text), expected);
  }

  // Outgoing writes each U+2029 or U+2028 as CR LF and leaves every other character, U+FFFD
  // included, as it is.
  void outgoing_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no breaks") << T(u"abc") << T(u"abc");
    // For example a, U+2029, U+2029, b, U+2029 becomes a CR LF CR LF b CR LF: one CR LF per
    // separator, the last one included.
    QTest::newRow("paragraph separators") << T(u"a\u2029\u2029b\u2029") << T(u"a\r\n\r\nb\r\n");
    QTest::newRow("line separator") << T(u"a\u2028b") << T(u"a\r\nb");
    QTest::newRow("replacement character kept") << T(u"a\ufffdb") << T(u"a\ufffdb");
    QTest::newRow("empty") << QString() << QString();
  }
  void outgoing() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(box_text::Outgoing(text), expected);
  }
};

QTEST_APPLESS_MAIN(TestBoxText)
#include "test_box_text.moc"
