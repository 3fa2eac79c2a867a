// SPDX-License-Identifier: GPL-3.0-or-later
// The clipboard exchange with real programs on the other side: xclip reads
// and writes the CLIPBOARD selection, xdotool types and switches windows,
// xlogo is the other program that takes the focus.

#include "clipboard/for_window_system.h"
#include "common/appearance.h"
#include "forwarding_clipboard.h"
#include "main_window/main_form.h"
#include "platform/qt_platform.h"
#include "x11_session.h"

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QProcess>
#include <QtTest>

namespace {

// The window system's clipboard, counting the tick's reads of it.
class CountingClipboard : public e2e::ForwardingClipboard {
 public:
  explicit CountingClipboard(int& reads) : ForwardingClipboard(clipboard::ForWindowSystem()), reads_(reads) {}
  std::optional<QString> Read() override {
    ++reads_;
    return ForwardingClipboard::Read();
  }

 private:
  int& reads_;
};

class CountingPlatform : public QtPlatform {
 public:
  CountingPlatform() : QtPlatform(std::make_unique<CountingClipboard>(reads)) {}
  int reads = 0;
  int ticks = 0;
  bool IsActiveWindow(const QWidget* window) override {
    ++ticks;
    return QtPlatform::IsActiveWindow(window);
  }
};

QString Text(const MainForm& form) { return form.Tx->toPlainText().replace(u'\n', QStringLiteral("\r\n")); }

}  // namespace

class E2eClipboard : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();
  void init();
  void typedTextReachesTheClipboard();
  void selectionIsSentAsItIs();
  void foldsAtTenColumns();
  void identicalLineWritesNothing();
  void watchCollectsWhatOthersCopy();
  void watchOffReadsNothing();
  void hungOwnerDoesNotFreezeTheWindow();

 private:
  void activateOther();
  void waitForClipboard(const QByteArray& expected);
  void setWatch(bool on);

  std::unique_ptr<CountingPlatform> platform_;
  std::unique_ptr<MainForm> form_;
  e2e::OtherWindow other_;
};

void E2eClipboard::initTestCase() {
  common::SetUpApplication();
  platform_ = std::make_unique<CountingPlatform>();
  form_ = std::make_unique<MainForm>(*platform_);
  QVERIFY(e2e::ShowActive(*form_));
  form_->Tx->setFocus();
  QVERIFY(other_.Start());
  QTest::qWait(500);
  QVERIFY(e2e::Activate(*form_));
  // Right after start-up the empty line goes out: CR LF.
  waitForClipboard("\r\n");
}

// Each test starts alone from the same state: an empty box with the keyboard,
// 60 columns, the watch off, the empty line sent.
void E2eClipboard::init() {
  setWatch(false);
  QVERIFY(e2e::Activate(*form_));
  form_->Tx->setFocus();
  if (form_->Transfer.Opts().Columns != 60) form_->SetColumns(60);
  // A line that differs from whatever was sent last, so the empty line
  // after it goes out again even when the clipboard changed since.
  form_->Tx->setPlainText(QStringLiteral("init"));
  waitForClipboard("init\r\n");
  form_->mnFC_Click();
  waitForClipboard("\r\n");
}

void E2eClipboard::setWatch(bool on) {
  if (form_->Transfer.Opts().Watch != on) form_->mnRM_Click();
  QCOMPARE(form_->Transfer.Opts().Watch, on);
}

void E2eClipboard::cleanupTestCase() {
  other_.Stop();
  form_.reset();
}

void E2eClipboard::activateOther() {
  QVERIFY(other_.Activate());
}

void E2eClipboard::waitForClipboard(const QByteArray& expected) {
  QByteArray seen;
  const bool arrived = QTest::qWaitFor([&] { return (seen = e2e::ClipboardOut()) == expected; }, 2000);
  QVERIFY2(arrived, seen.constData());
}

void E2eClipboard::typedTextReachesTheClipboard() {
  e2e::Type(QStringLiteral("abc"));
  waitForClipboard("abc\r\n");
  e2e::Type(QStringLiteral("d"));
  waitForClipboard("abcd\r\n");
}

void E2eClipboard::selectionIsSentAsItIs() {
  e2e::Type(QStringLiteral("abcd"));
  e2e::Key(QStringLiteral("Return"));
  e2e::Type(QStringLiteral("efg"));
  e2e::Key(QStringLiteral("shift+Up"));  // from the middle of line 1 to the end of line 2
  waitForClipboard("d\r\nefg");
  e2e::Key(QStringLiteral("End"));
}

void E2eClipboard::foldsAtTenColumns() {
  e2e::Key(QStringLiteral("F1"));
  QVERIFY(QTest::qWaitFor([&] { return form_->Transfer.Opts().Columns == 10; }));
  e2e::Type(QStringLiteral("0123456789AB"));
  waitForClipboard("0123456789\r\nAB\r\n");
}

void E2eClipboard::identicalLineWritesNothing() {
  e2e::Key(QStringLiteral("Return"));
  e2e::Type(QStringLiteral("same"));
  e2e::Key(QStringLiteral("Return"));
  e2e::Type(QStringLiteral("same"));
  waitForClipboard("same\r\n");
  // Another program takes the clipboard; moving to the identical line must not take it back.
  e2e::ClipboardIn("sentinel");
  waitForClipboard("sentinel");
  e2e::Key(QStringLiteral("Up"));
  QTest::qWait(500);
  QCOMPARE(e2e::ClipboardOut(), QByteArray("sentinel"));
  e2e::Key(QStringLiteral("Down End"));
}

void E2eClipboard::watchCollectsWhatOthersCopy() {
  setWatch(true);
  e2e::Type(QStringLiteral("same!"));
  waitForClipboard("same!\r\n");
  const QString before = Text(*form_);
  activateOther();
  QTest::qWait(300);
  QCOMPARE(Text(*form_), before);  // what the program sent is not collected back
  e2e::ClipboardIn("x");
  QVERIFY(QTest::qWaitFor([&] { return Text(*form_) == before + QStringLiteral("\r\nx"); }, 2000));
  e2e::ClipboardIn("y\nz");
  QVERIFY(QTest::qWaitFor([&] { return Text(*form_) == before + QStringLiteral("\r\nx\r\ny\r\nz"); }, 2000));
  e2e::ClipboardIn("y\nz");
  QTest::qWait(300);
  QCOMPARE(Text(*form_), before + QStringLiteral("\r\nx\r\ny\r\nz"));
}

void E2eClipboard::watchOffReadsNothing() {
  // Switched on and off again: the toggle, not the start-up default, is tested.
  setWatch(true);
  setWatch(false);
  activateOther();
  const QString before = Text(*form_);
  platform_->reads = 0;
  e2e::ClipboardIn("w");
  QTest::qWait(500);
  QCOMPARE(platform_->reads, 0);
  QCOMPARE(Text(*form_), before);
}

void E2eClipboard::hungOwnerDoesNotFreezeTheWindow() {
  setWatch(true);
  activateOther();
  QProcess hung;
  hung.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(TALTROVE_E2E_DIR "/hung_owner.py")});
  QVERIFY(hung.waitForReadyRead(5000));
  QCOMPARE(hung.readAll().trimmed(), QByteArray("owner"));
  const QString before = Text(*form_);
  platform_->ticks = 0;
  QElapsedTimer clock;
  clock.start();
  QTest::qWait(1000);
  // The ticks kept coming (a blocking read would have stalled them for 15 s)
  // and nothing was collected from the owner that does not answer.
  QVERIFY2(platform_->ticks >= 5, qPrintable(QString::number(platform_->ticks)));
  QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
  QCOMPARE(Text(*form_), before);

  // The window still takes a typed key at once.
  QVERIFY(e2e::Activate(*form_));
  const qsizetype ks = Text(*form_).count(u'k');
  e2e::Key(QStringLiteral("k"));
  QVERIFY(QTest::qWaitFor([&] { return Text(*form_).count(u'k') == ks + 1; }, 1000));

  // Away again with the hung owner back on the clipboard: a live program's copy is collected.
  activateOther();
  hung.kill();
  hung.waitForFinished();
  hung.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(TALTROVE_E2E_DIR "/hung_owner.py")});
  QVERIFY(hung.waitForReadyRead(5000));
  QTest::qWait(500);
  const QString away = Text(*form_);
  e2e::ClipboardIn("live");
  QVERIFY(QTest::qWaitFor([&] { return Text(*form_) == away + QStringLiteral("\r\nlive"); }, 2000));
  hung.kill();
  hung.waitForFinished();
}

QTEST_MAIN(E2eClipboard)
#include "e2e_clipboard.moc"
