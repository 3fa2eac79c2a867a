// SPDX-License-Identifier: GPL-3.0-or-later
// Line and paragraph separators and the box's frame marks, arriving from
// another program (xclip) by paste and by the watch, and typed as
// Shift+Return: the other program gets back the lines the box shows.

#include "common/appearance.h"
#include "main_window/main_form.h"
#include "platform/qt_platform.h"
#include "x11_session.h"

#include <QPlainTextEdit>
#include <QProcess>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

#include <memory>

namespace {

QStringList Lines(const QPlainTextEdit& box) {
  QStringList lines;
  for (QTextBlock b = box.document()->begin(); b.isValid(); b = b.next()) lines << b.text();
  return lines;
}

// The clipboard as UTF-8, both ways, as a program of today offers and asks for it.
QByteArray ClipboardOut() {
  return e2e::Run(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                                            QStringLiteral("UTF8_STRING"), QStringLiteral("-o")});
}
void ClipboardIn(const QString& text) {
  e2e::Run(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                                     QStringLiteral("UTF8_STRING"), QStringLiteral("-i")},
           text.toUtf8());
}

}  // namespace

class E2eLineBreaks : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();
  void init();
  void pastedSeparators_data();
  void pastedSeparators();
  void collectedSeparators_data() { pastedSeparators_data(); }
  void collectedSeparators();
  void shiftReturnIsANewLine();

 private:
  bool waitForClipboard(const QByteArray& expected);
  void activateOther();

  std::unique_ptr<QtPlatform> platform_;
  std::unique_ptr<MainForm> form_;
  e2e::OtherWindow other_;
};

void E2eLineBreaks::initTestCase() {
  common::SetUpApplication();
  platform_ = std::make_unique<QtPlatform>();
  form_ = std::make_unique<MainForm>(*platform_);
  QVERIFY(e2e::ShowActive(*form_));
  QVERIFY(other_.Start());
  QTest::qWait(500);
}

void E2eLineBreaks::cleanupTestCase() {
  other_.Stop();
  form_.reset();
}

// Each test starts with an empty box that has the keyboard, the watch off.
void E2eLineBreaks::init() {
  if (form_->Transfer.Opts().Watch) form_->mnRM_Click();
  QVERIFY(e2e::Activate(*form_));
  form_->Tx->setFocus();
  // A line unlike the last one sent, so that the empty line goes out again.
  form_->Tx->setPlainText(QStringLiteral("init"));
  QVERIFY(waitForClipboard("init\r\n"));
  form_->mnFC_Click();
  QVERIFY(waitForClipboard("\r\n"));
}

bool E2eLineBreaks::waitForClipboard(const QByteArray& expected) {
  QByteArray seen;
  if (QTest::qWaitFor([&] { return (seen = ClipboardOut()) == expected; }, 3000)) return true;
  qWarning() << "clipboard holds" << seen << "instead of" << expected;
  return false;
}

void E2eLineBreaks::activateOther() {
  QVERIFY(other_.Activate());
}

void E2eLineBreaks::pastedSeparators_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QStringList>("lines");
  const QString ls(QChar(0x2028)), ps(QChar(0x2029)), bad(QChar(0xFFFD));
  QTest::newRow("line separator") << "one" + ls + "two" << QStringList{"one", "two"};
  QTest::newRow("paragraph separator") << "one" + ps + "two" << QStringList{"one", "two"};
  QTest::newRow("frame marks") << QString("a" + QString(QChar(0xFDD0)) + "b" + QString(QChar(0xFDD1)) + "c")
                               << QStringList{"a" + bad + "b" + bad + "c"};
}

void E2eLineBreaks::pastedSeparators() {
  QFETCH(QString, text);
  QFETCH(QStringList, lines);
  ClipboardIn(text);
  QVERIFY(e2e::Activate(*form_));
  e2e::Key(QStringLiteral("ctrl+v"));
  QVERIFY(QTest::qWaitFor([&] { return Lines(*form_->Tx) == lines; }, 3000));
  // The caret line, then everything selected, as the other program reads it.
  QVERIFY(waitForClipboard((lines.last() + QStringLiteral("\r\n")).toUtf8()));
  form_->Tx->selectAll();
  QVERIFY(waitForClipboard(lines.join(QStringLiteral("\r\n")).toUtf8()));
}

void E2eLineBreaks::collectedSeparators() {
  QFETCH(QString, text);
  QFETCH(QStringList, lines);
  form_->mnRM_Click();
  QVERIFY(form_->Transfer.Opts().Watch);
  activateOther();
  ClipboardIn(text);
  QVERIFY(QTest::qWaitFor([&] { return Lines(*form_->Tx) == QStringList{QString()} + lines; }, 3000));
  QVERIFY(e2e::Activate(*form_));
  form_->Tx->selectAll();
  QVERIFY(waitForClipboard((QStringLiteral("\r\n") + lines.join(QStringLiteral("\r\n"))).toUtf8()));
}

void E2eLineBreaks::shiftReturnIsANewLine() {
  e2e::Type(QStringLiteral("ab"));
  e2e::Key(QStringLiteral("shift+Return"));
  e2e::Type(QStringLiteral("cd"));
  QVERIFY(QTest::qWaitFor([&] { return Lines(*form_->Tx) == QStringList{"ab", "cd"}; }, 3000));
  QVERIFY(waitForClipboard("cd\r\n"));
  form_->Tx->selectAll();
  QVERIFY(waitForClipboard("ab\r\ncd"));
}

QTEST_MAIN(E2eLineBreaks)
#include "e2e_line_breaks.moc"
