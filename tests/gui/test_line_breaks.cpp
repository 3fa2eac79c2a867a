// SPDX-License-Identifier: GPL-3.0-or-later
// What the box shows as a new line is a new line for the clipboard and the
// file too, whichever way the text came in.

#include "fake_platform.h"
#include "file_support.h"
#include "main_window/main_form.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

namespace {

enum class Way { Paste, Watch };

QStringList Lines(const QPlainTextEdit& box) {
  QStringList lines;
  for (QTextBlock b = box.document()->begin(); b.isValid(); b = b.next()) lines << b.text();
  return lines;
}

}  // namespace

Q_DECLARE_METATYPE(Way)

class TestLineBreaks : public QObject {
  Q_OBJECT

 private slots:
  void everyPathAgrees_data();
  void everyPathAgrees();
  void shiftReturnMakesALine();
};

void TestLineBreaks::everyPathAgrees_data() {
  QTest::addColumn<Way>("way");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QStringList>("lines");
  QTest::addColumn<QByteArray>("file");  // the saved bytes, '?' where the save asked

  const QString ls(QChar(0x2028)), ps(QChar(0x2029)), fs(QChar(0xFDD0)), fe(QChar(0xFDD1)), bad(QChar(0xFFFD));
  const struct {
    const char* name;
    QString text;
    QStringList lines;
    QByteArray file;
  } cases[] = {
      {"line separator", "a" + ls + "b", {"a", "b"}, "a\r\nb"},
      {"paragraph separator", "a" + ps + "b", {"a", "b"}, "a\r\nb"},
      {"separators after CR LF", "a\r\nb" + ls + ls + "c", {"a", "b", "", "c"}, "a\r\nb\r\n\r\nc"},
      {"CR then a separator", "a\r" + ps + "b", {"a", "", "b"}, "a\r\n\r\nb"},
      {"frame marks stay in their line", "a" + fs + "b" + fe + "c", {"a" + bad + "b" + bad + "c"}, "a?b?c"},
  };
  for (const auto& c : cases) {
    QTest::addRow("paste, %s", c.name) << Way::Paste << c.text << c.lines << c.file;
    // The watch puts a line break in front of what it collects.
    QTest::addRow("watch, %s", c.name) << Way::Watch << c.text << (QStringList{QString()} + c.lines)
                                       << "\r\n" + c.file;
  }
}

void TestLineBreaks::everyPathAgrees() {
  QFETCH(Way, way);
  QFETCH(QString, text);
  QFETCH(QStringList, lines);
  QFETCH(QByteArray, file);
  FakePlatform platform;
  MainForm form(platform);
  form.Timer->stop();  // the ticks are called by hand
  QTemporaryDir dir;

  if (way == Way::Paste) {
    QGuiApplication::clipboard()->setText(text);
    form.Tx->paste();
  } else {
    form.mnRM_Click();  // the watch on
    platform.active = false;
    platform.clipboard = text;
    form.Timer_Timer();
  }
  QCOMPARE(Lines(*form.Tx), lines);

  // The clipboard: the first line alone, then everything selected.
  platform.active = true;
  form.Tx->moveCursor(QTextCursor::Start);
  form.SendLine();
  QCOMPARE(platform.writes.last(), lines.first() + QStringLiteral("\r\n"));
  form.Tx->selectAll();
  form.SendLine();
  QCOMPARE(platform.writes.last(), lines.join(QStringLiteral("\r\n")));

  // The file.
  platform.dialog.answers = {dir.filePath(QStringLiteral("out.txt"))};
  form.mnFS_Click();
  QCOMPARE(file_support::Read(dir.filePath(QStringLiteral("out.txt"))), file);
  QCOMPARE(platform.questions.size(), file.contains('?') ? 1 : 0);
}

void TestLineBreaks::shiftReturnMakesALine() {
  FakePlatform platform;
  MainForm form(platform);
  form.Timer->stop();
  QTest::keyClicks(form.Tx, QStringLiteral("ab"));
  QTest::keyClick(form.Tx, Qt::Key_Return, Qt::ShiftModifier);
  QTest::keyClick(form.Tx, Qt::Key_Enter, Qt::ShiftModifier | Qt::KeypadModifier);
  QTest::keyClicks(form.Tx, QStringLiteral("cd"));
  QCOMPARE(Lines(*form.Tx), (QStringList{"ab", "", "cd"}));
  QCOMPARE(form.Tx->document()->toRawText().count(QChar(0x2028)), 0);
  form.SendLine();
  QCOMPARE(platform.writes.last(), QStringLiteral("cd\r\n"));
  // One undo step per key, as for Return.
  form.Tx->undo();
  form.Tx->undo();
  QCOMPARE(Lines(*form.Tx), (QStringList{"ab", ""}));
}

QTEST_MAIN(TestLineBreaks)
#include "test_line_breaks.moc"
