// SPDX-License-Identifier: GPL-3.0-or-later
// KDE's compositor (headless KWin 5.27 or 6, scripts/kdesession.sh inside
// scripts/xsession.sh, so an X server is reachable too) offers data control:
// the program runs there natively, with the watch, sends without focus, paste
// line after line and the keeper. Each row against real wl-copy and wl-paste;
// keys come through KWin's fake input, the focus moves through KWin scripts.

#include "box_rows.h"
#include "common/appearance.h"
#include "keepers.h"
#include "kwin_script.h"
#include "main_window/main_form.h"
#include "clipboard/clipboard_keeper.h"
#include "platform/qt_platform.h"
#include "desktop_session.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>
#include <QtTest>

namespace {

using e2e::desktop::WlCopy;
using e2e::desktop::WlPaste;
using namespace std::chrono_literals;

QString Text(const MainForm& form) { return form.Tx->toPlainText().replace(u'\n', QStringLiteral("\r\n")); }

QList<int> KeepersHere() { return e2e::KeepersWith("WAYLAND_DISPLAY=" + qgetenv("WAYLAND_DISPLAY")); }

bool WaitForPaste(const QByteArray& expected) {
  QByteArray seen;
  const bool arrived = QTest::qWaitFor([&] { return (seen = WlPaste()) == expected; }, 3000);
  if (!arrived) qWarning("wl-paste gave %s", seen.toHex(' ').constData());
  return arrived;
}

// Keys through KWin's fake-input protocol. KWin offers it only to clients
// whose program it can identify, so the helper runs as KWin's user, from a
// copy in a folder that user can read.
class KWinKeys {
 public:
  bool Start() {
    const QString copy = qEnvironmentVariable("TALTROVE_KWIN_SCRIPTS") + QStringLiteral("/kwin_keys");
    QFile::remove(copy);
    if (!QFile::copy(QStringLiteral(TALTROVE_KWIN_KEYS), copy)) return false;
    QFile::setPermissions(copy, QFile::permissions(copy) | QFile::ExeOther | QFile::ReadOther);
    QStringList command = qEnvironmentVariable("TALTROVE_AS_COMPOSITOR_USER").split(u' ', Qt::SkipEmptyParts);
    command << copy;
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(command.takeFirst(), command);
    return process_.waitForStarted() && Reply() == "ready";
  }
  ~KWinKeys() {
    process_.closeWriteChannel();
    if (!process_.waitForFinished(3000)) process_.kill();
    process_.waitForFinished();
  }
  // Presses the Linux key codes in order and releases them in reverse.
  bool Chord(const QList<int>& codes) {
    QStringList line;
    for (int code : codes) line << QString::number(code);
    process_.write((line.join(u' ') + u'\n').toLatin1());
    return Reply() == "ok";
  }
  // Lower-case letters, digits and spaces, on a US layout.
  bool Type(const QString& text) {
    static const QString rows[] = {QStringLiteral("1234567890"), QStringLiteral("qwertyuiop"),
                                   QStringLiteral("asdfghjkl"), QStringLiteral("zxcvbnm")};
    static const int firsts[] = {2, 16, 30, 44};
    for (QChar ch : text) {
      int code = ch == u' ' ? 57 : -1;
      for (int r = 0; r < 4 && code < 0; ++r)
        if (const qsizetype i = rows[r].indexOf(ch); i >= 0) code = firsts[r] + int(i);
      if (code < 0 || !Chord({code})) return false;
    }
    return true;
  }

 private:
  QByteArray Reply() {
    (void)QTest::qWaitFor([&] { return process_.canReadLine() || process_.state() == QProcess::NotRunning; }, 10000);
    return process_.readLine().trimmed();
  }
  QProcess process_;
};

constexpr int kReturn = 28;
constexpr int kControl = 29;
constexpr int kV = 47;

// A program started as the desktop starts it: no QT_QPA_PLATFORM.
class Started {
 public:
  bool Start(const QString& binary) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(binary, {});
    return process.waitForStarted() &&
           QTest::qWaitFor([&] { return e2e::kwin::WindowPids().contains(process.processId()); }, 20000);
  }
  ~Started() {
    if (process.state() == QProcess::NotRunning) return;
    process.kill();
    process.waitForFinished();
  }
  QProcess process;
};

}  // namespace

class E2eKde : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();
  void programChoosesWaylandItself();
  void runsNativelyWithTheWatchEnabled();
  void typedLinesReachWlPaste();
  void pasteLineAfterLine();
  void watchCollectsInOrderWhileUnfocused();
  void closeLeavesTheTextToTheKeeperUntilTheNextCopy();
  void keeperHoldsTheExitsText();
  void rowsHoldExactlyColumnsCells_data();
  void rowsHoldExactlyColumnsCells();

 private:
  bool focusForm() {
    e2e::kwin::Activate(QCoreApplication::applicationPid());
    return QTest::qWaitFor([&] { return QApplication::activeWindow() == form_.get(); }, 5000);
  }
  bool focusOther() {
    e2e::kwin::Activate(other_.process.processId());
    return QTest::qWaitFor([] { return QApplication::activeWindow() == nullptr; }, 5000);
  }

  KWinKeys keys_;
  std::unique_ptr<QtPlatform> platform_;
  std::unique_ptr<MainForm> form_;
  Started other_;  // another program's window that pastes, to take the focus
};

void E2eKde::initTestCase() {
  QVERIFY(keys_.Start());
  common::SetUpApplication();
  platform_ = std::make_unique<QtPlatform>();
  form_ = std::make_unique<MainForm>(*platform_);
  form_->show();
  QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
  QVERIFY(other_.Start(QStringLiteral(TALTROVE_PASTE_TARGET)));
  QVERIFY(focusForm());
  form_->Tx->setFocus();
}

void E2eKde::cleanupTestCase() { form_.reset(); }

void E2eKde::programChoosesWaylandItself() {
  QVERIFY(!qgetenv("DISPLAY").isEmpty());  // an X server is there to choose
  WlCopy(QStringLiteral("before the program"));
  Started program;
  // A window among KWin's, which has no XWayland here: a Wayland client.
  QVERIFY(program.Start(QStringLiteral(TALTROVE_BINARY)));
  // Its start-up send went through data control, onto the Wayland clipboard.
  QVERIFY(WaitForPaste("\r\n"));
  // No X11 window of it: xdotool ran and answered "none" (exit code 1 and not
  // a word; without a display it says why).
  const e2e::Ran search = e2e::RunToEnd(
      QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--pid"), QString::number(program.process.processId())});
  QVERIFY2(search.exited && search.code == 1 && search.out.isEmpty() && search.err.isEmpty(), e2e::Told(search).constData());
  QVERIFY(focusForm());
}

void E2eKde::runsNativelyWithTheWatchEnabled() {
  QCOMPARE(QGuiApplication::platformName(), QStringLiteral("wayland"));
  QVERIFY(form_->mnRM->isEnabled());
  QCOMPARE(form_->mnRM->toolTip(), form_->mnRM->text());  // no reason given
}

void E2eKde::typedLinesReachWlPaste() {
  QVERIFY(focusForm());
  form_->Tx->clear();
  QVERIFY(keys_.Type(QStringLiteral("abc")));
  QVERIFY(WaitForPaste("abc\r\n"));
  QVERIFY(keys_.Chord({kReturn}));
  QVERIFY(keys_.Type(QStringLiteral("next line 2")));
  QVERIFY(WaitForPaste("next line 2\r\n"));
  QCOMPARE(form_->Tx->toPlainText(), QStringLiteral("abc\nnext line 2"));
}

void E2eKde::pasteLineAfterLine() {
  const QStringList lines{QStringLiteral("line 1"), QStringLiteral("line 2"), QStringLiteral("line 3"),
                          QStringLiteral("line 4")};
  QVERIFY(focusForm());
  form_->Tx->setPlainText(lines.join(u'\n'));
  QTextCursor c = form_->Tx->textCursor();
  c.setPosition(0);
  form_->Tx->setTextCursor(c);
  QVERIFY(WaitForPaste("line 1\r\n"));
  form_->mnRP->trigger();
  QVERIFY(form_->Transfer.Opts().NextOnPaste);
  QVERIFY(focusOther());
  QTest::qWait(1000);  // past the reads that follow a change
  other_.process.readAllStandardOutput();
  // Ctrl+V in a Wayland window, three times; then wl-paste gets the fourth line.
  for (int i = 0; i < 3; ++i) {
    if (i) QTest::qWait(1000);
    QVERIFY(keys_.Chord({kControl, kV}));
  }
  QString pasted;
  const bool arrived = QTest::qWaitFor(
      [&] {
        const QList<QByteArray> out = other_.process.readAllStandardOutput().trimmed().split('\n');
        if (!out.constLast().isEmpty()) pasted = QString::fromUtf8(QByteArray::fromPercentEncoding(out.constLast()));
        return pasted.count(u'\n') >= 3;
      },
      5000);
  QVERIFY2(arrived, qPrintable(pasted));
  QCOMPARE(pasted, QStringLiteral("line 1\nline 2\nline 3\n"));
  QTest::qWait(1000);
  QCOMPARE(WlPaste(), QByteArray("line 4\r\n"));
  QVERIFY(QTest::qWaitFor([&] { return form_->Tx->textCursor().block().blockNumber() == 3; }, 2000));
  form_->mnRP->trigger();
  QVERIFY(!form_->Transfer.Opts().NextOnPaste);
}

void E2eKde::watchCollectsInOrderWhileUnfocused() {
  QVERIFY(focusForm());
  form_->Tx->setPlainText(QStringLiteral("start"));
  QVERIFY(WaitForPaste("start\r\n"));
  form_->mnRM_Click();
  QVERIFY(form_->Transfer.Opts().Watch);
  QVERIFY(focusOther());
  QTest::qWait(300);
  QCOMPARE(Text(*form_), QStringLiteral("start"));  // our own send stays out
  QString expected = QStringLiteral("start");
  for (const QString& copied : {QStringLiteral("x"), QStringLiteral("y\nz"), QStringLiteral("日本語"), QStringLiteral("x")}) {
    WlCopy(copied);
    expected += QStringLiteral("\r\n") + QString(copied).replace(u'\n', QStringLiteral("\r\n"));
    QVERIFY2(QTest::qWaitFor([&] { return Text(*form_) == expected; }, 3000), qPrintable(Text(*form_)));
  }
  QTest::qWait(300);
  QCOMPARE(Text(*form_), expected);
  form_->mnRM_Click();
  QVERIFY(!form_->Transfer.Opts().Watch);
}

void E2eKde::closeLeavesTheTextToTheKeeperUntilTheNextCopy() {
  QVERIFY(KeepersHere().isEmpty());
  WlCopy(QStringLiteral("before the program"));
  Started program;
  QVERIFY(program.Start(QStringLiteral(TALTROVE_BINARY)));
  QVERIFY(WaitForPaste("\r\n"));  // its start-up send
  e2e::kwin::Close(program.process.processId());
  QVERIFY(program.process.state() == QProcess::NotRunning || program.process.waitForFinished(10000));
  QCOMPARE(program.process.exitCode(), 0);
  QVERIFY(QTest::qWaitFor([] { return KeepersHere().size() == 1; }, 3000));
  QTest::qWait(500);
  QCOMPARE(WlPaste(), QByteArray("\r\n"));
  WlCopy(QStringLiteral("the next copy"));
  QVERIFY(QTest::qWaitFor([] { return KeepersHere().isEmpty(); }, 5000));
  QCOMPARE(WlPaste(), QByteArray("the next copy"));
}

void E2eKde::keeperHoldsTheExitsText() {
  const QByteArray text = "\xE7\xB5\x82\xE4\xBA\x86\xE3\x81\xAE\xE8\xA1\x8C\r\n";  // 終了の行 CR LF
  QVERIFY(clipboard::StartClipboardKeeper(QStringLiteral(TALTROVE_KEEPER), text, 5s, clipboard::KeeperSession::Wayland));
  QCOMPARE(KeepersHere().size(), 1);
  QCOMPARE(WlPaste(), text);
  QTest::qWait(500);
  QCOMPARE(WlPaste(), text);  // read again: still held
  WlCopy(QStringLiteral("another copy"));
  QVERIFY(QTest::qWaitFor([] { return KeepersHere().isEmpty(); }, 5000));
}

void E2eKde::rowsHoldExactlyColumnsCells_data() {
  QTest::addColumn<int>("columns");
  QTest::newRow("10") << 10;
  QTest::newRow("60") << 60;
  QTest::newRow("160") << 160;
}

void E2eKde::rowsHoldExactlyColumnsCells() {
  QFETCH(int, columns);
  MainForm& form = *form_;
  const QString saved = form.Tx->toPlainText();
  form.SetColumns(columns);
  // In logical pixels, whatever the output's scale.
  const int width = box_rows::GridWidth(columns);
  int seen = -1;
  QMargins drawn;  // a frame Qt draws inside the window
  QVERIFY2(QTest::qWaitFor(
               [&] {
                 seen = e2e::kwin::ClientWidth(QCoreApplication::applicationPid());
                 drawn = form.windowHandle()->frameMargins();
                 return form.Transfer.Opts().Columns == columns && seen == width;
               },
               5000),
           qPrintable(QStringLiteral("KWin's client width %1, expected %2 (Qt's own frame: %3 + %4 px)")
                          .arg(seen)
                          .arg(width)
                          .arg(drawn.left())
                          .arg(drawn.right())));
  // The output really has the scale asked for: KWin 5 rounds it up for Qt 6.4,
  // which knows no fractional scale.
  if (const double scale = qEnvironmentVariable("TALTROVE_KWIN_SCALE").toDouble(); scale > 0)
    QVERIFY2(form.devicePixelRatioF() >= scale,
             qPrintable(QStringLiteral("device pixel ratio %1 at scale %2").arg(form.devicePixelRatioF()).arg(scale)));
  qInfo("scale %s: %d columns in %d logical px, device pixel ratio %g", qgetenv("TALTROVE_KWIN_SCALE").constData(),
        columns, seen, form.devicePixelRatioF());
  const QString fault = box_rows::GridFault(*form.Tx, columns);
  QVERIFY2(fault.isEmpty(), qPrintable(fault));
  form.Tx->setPlainText(saved);
  form.SetColumns(60);
}

QTEST_MAIN(E2eKde)
#include "e2e_kde.moc"
