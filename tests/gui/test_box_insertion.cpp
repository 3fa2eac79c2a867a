// SPDX-License-Identifier: GPL-3.0-or-later
// Large texts going into the box: exact, in one undo step, and refused whole
// when they would not fit.

#include "common/box_insertion.h"

#include <QPlainTextEdit>
#include <QTextDocument>
#include <QtTest>

namespace {

// The box's text with its line breaks as LF.
QString BoxText(const QPlainTextEdit& box) { return box.document()->toRawText().replace(QChar::ParagraphSeparator, u'\n'); }

}  // namespace

class TestBoxInsertion : public QObject {
  Q_OBJECT

 private slots:
  void goesInExactlyAsOneUndoStep_data();
  void goesInExactlyAsOneUndoStep();
  void textThatDoesNotFitLeavesTheBoxAlone();
};

void TestBoxInsertion::goesInExactlyAsOneUndoStep_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("position");
  QTest::addColumn<int>("replaced");
  QTest::addColumn<QString>("lead");
  QTest::addColumn<QString>("expected");
  const QString before = QStringLiteral("abcd");
  const qsizetype piece = qsizetype{1} << 18;
  const QString large = QString(3 * piece + 5, u'y');
  QTest::newRow("small, at the caret") << QStringLiteral("XY") << 2 << 0 << QString() << QStringLiteral("abXYcd");
  QTest::newRow("small, in place of a selection") << QStringLiteral("XY") << 1 << 2 << QString() << QStringLiteral("aXYd");
  QTest::newRow("small, after a line break") << QStringLiteral("XY") << 4 << 0 << QStringLiteral("\r\n")
                                              << QStringLiteral("abcd\nXY");
  QTest::newRow("large, in pieces, in place of a selection")
      << large << 1 << 2 << QString() << QStringLiteral("a") + large + QStringLiteral("d");
  QTest::newRow("large, after a line break") << large << 4 << 0 << QStringLiteral("\r\n")
                                             << before + QStringLiteral("\n") + large;
  QString crlf = QString(piece - 1, u'z') + QStringLiteral("\r\n") + QString(piece, u'w');
  QString crlfOut = crlf;
  crlfOut.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  QTest::newRow("large, CR LF across a piece's end") << crlf << 0 << 0 << QString() << crlfOut + before;
  QString lines;
  for (int i = 0; i < 50000; ++i) lines += QStringLiteral("%1 line\n").arg(i, 7, 10, QChar(u'0'));
  QTest::newRow("large, lines ending with LF") << lines << 0 << 4 << QString() << lines;
  QTest::newRow("large, lines after a line break into an empty box")
      << lines << 0 << 4 << QStringLiteral("\r\n") << QStringLiteral("\n") + lines;
  const QString pair = QStringLiteral("\U0001F600");
  QString surrogates = QString(piece - 1, u'z') + pair + QString(10, u'w');
  QTest::newRow("large, a surrogate pair across a piece's end") << surrogates << 0 << 0 << QString() << surrogates + before;
}

void TestBoxInsertion::goesInExactlyAsOneUndoStep() {
  QFETCH(QString, text);
  QFETCH(int, position);
  QFETCH(int, replaced);
  QFETCH(QString, lead);
  QFETCH(QString, expected);
  QPlainTextEdit box;
  box.setPlainText(QStringLiteral("abcd"));
  box_insertion::Inserter inserter;
  inserter.Fits = [](qsizetype, qsizetype) { return true; };
  QCOMPARE(inserter.Insert(*box.document(), position, replaced, text, lead), QString());
  QCOMPARE(BoxText(box).size(), expected.size());
  QVERIFY(BoxText(box) == expected);
  box.undo();
  QCOMPARE(BoxText(box), QStringLiteral("abcd"));
}

void TestBoxInsertion::textThatDoesNotFitLeavesTheBoxAlone() {
  QPlainTextEdit box;
  box.setPlainText(QStringLiteral("abcd"));
  box_insertion::Inserter inserter;
  qsizetype asked = 0;
  inserter.Fits = [&](qsizetype units, qsizetype) {
    asked = units;
    return false;
  };
  const QString large(box_insertion::kLarge + 7, u'y');
  const QString why = inserter.Insert(*box.document(), 2, 1, large, QStringLiteral("\r\n"));
  QVERIFY(why.contains(QStringLiteral("メモリー")));
  QCOMPARE(asked, large.size() + 2);
  QCOMPARE(BoxText(box), QStringLiteral("abcd"));
  QVERIFY(!box.document()->isUndoAvailable());
}

QTEST_MAIN(TestBoxInsertion)
#include "test_box_insertion.moc"
