// SPDX-License-Identifier: GPL-3.0-or-later
// GNOME's compositor (headless Mutter with its XWayland, scripts/gnomesession.sh)
// offers no data control; the program runs there through XWayland, where
// Mutter mirrors the X11 clipboard to Wayland and back without focus. Each row
// against real wl-copy, wl-paste and xclip, and Wayland windows that paste.

#include "common/appearance.h"
#include "keepers.h"
#include "main_window/main_form.h"
#include "platform/qt_platform.h"
#include "desktop_session.h"

#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTextBlock>
#include <QtTest>

namespace {

using e2e::desktop::ClientWindowOf;
using e2e::desktop::WlCopy;
using e2e::desktop::WlPaste;

QString Text(const MainForm& form) { return form.Tx->toPlainText().replace(u'\n', QStringLiteral("\r\n")); }

// Keys through Mutter's remote-desktop interface: the only keyboard its seat
// has, which Wayland windows (and wl-copy) need. The helper keeps the session
// open; it runs as Mutter's user, whose bus takes no one else.
class MutterKeys {
 public:
  bool Start() {
    QFile code(QStringLiteral(TALTROVE_E2E_DIR "/mutter_keys.py"));
    if (!code.open(QIODevice::ReadOnly)) return false;
    QStringList command = qEnvironmentVariable("TALTROVE_AS_COMPOSITOR_USER").split(u' ', Qt::SkipEmptyParts);
    // The code goes on the command line: Mutter's user may not read the tree.
    command << QStringLiteral("/usr/bin/python3") << QStringLiteral("-c") << QString::fromUtf8(code.readAll());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), qEnvironmentVariable("TALTROVE_MUTTER_BUS"));
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(command.takeFirst(), command);
    return process_.waitForStarted() && Reply() == "ready";
  }
  ~MutterKeys() {
    process_.closeWriteChannel();
    if (!process_.waitForFinished(3000)) process_.kill();
    process_.waitForFinished();
  }
  // Presses the keysyms in order and releases them in reverse.
  bool Chord(const QList<uint>& keysyms) {
    QStringList line;
    for (uint k : keysyms) line << QStringLiteral("0x%1").arg(k, 0, 16);
    process_.write((line.join(u' ') + u'\n').toLatin1());
    return Reply() == "ok";
  }

 private:
  QByteArray Reply() {
    (void)QTest::qWaitFor([&] { return process_.canReadLine() || process_.state() == QProcess::NotRunning; }, 10000);
    return process_.readLine().trimmed();
  }
  QProcess process_;
};

constexpr uint kControl = 0xffe3;

// A Qt program that pastes, as a native Wayland window or through XWayland.
class PasteTarget {
 public:
  bool Start(const QString& qpa) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), qpa);
    process_.setProcessEnvironment(env);
    process_.start(QStringLiteral(TALTROVE_PASTE_TARGET), {});
    return process_.waitForStarted();
  }
  ~PasteTarget() {
    process_.kill();
    process_.waitForFinished();
  }
  // Its whole text once it has `lines` line breaks, or what it had at the deadline.
  QString WaitForLines(int lines) {
    QString text;
    (void)QTest::qWaitFor(
        [&] {
          const QList<QByteArray> out = process_.readAllStandardOutput().trimmed().split('\n');
          if (!out.constLast().isEmpty()) text = QString::fromUtf8(QByteArray::fromPercentEncoding(out.constLast()));
          return text.count(u'\n') >= lines;
        },
        5000);
    return text;
  }
  qint64 pid() const { return process_.processId(); }

 private:
  QProcess process_;
};

// The program itself, started as the desktop starts it: no QT_QPA_PLATFORM.
class Program {
 public:
  bool Start() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(QStringLiteral(TALTROVE_BINARY), {});
    return process.waitForStarted();
  }
  QString X11Window() {
    QString window;
    (void)QTest::qWaitFor([&] { return !(window = ClientWindowOf(process.processId())).isEmpty(); }, 20000);
    return window;
  }
  ~Program() {
    if (process.state() == QProcess::NotRunning) return;
    process.kill();
    process.waitForFinished();
  }
  QProcess process;
};

QList<int> Keepers() { return e2e::KeepersWith("DISPLAY=" + qgetenv("DISPLAY")); }

}  // namespace

class E2eGnome : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();
  void programChoosesX11Itself();
  void watchCollectsWaylandAndX11CopiesWhileUnfocused();
  void lineSentAfterSwitchingAwayIsReadEverywhere();
  void pasteLineAfterLineInAWaylandWindow();
  void exitsTextStaysAndTheKeeperEndsOnTheNextCopy();

 private:
  bool activateForm() { return e2e::Activate(*form_); }

  MutterKeys keys_;
  e2e::OtherWindow other_;
  std::unique_ptr<QtPlatform> platform_;
  std::unique_ptr<MainForm> form_;
};

void E2eGnome::initTestCase() {
  QVERIFY(keys_.Start());
  common::SetUpApplication();
  platform_ = std::make_unique<QtPlatform>();
  form_ = std::make_unique<MainForm>(*platform_);
  QVERIFY(e2e::ShowActive(*form_));
  QVERIFY(other_.Start());
}

void E2eGnome::cleanupTestCase() {
  form_.reset();
  other_.Stop();
}

void E2eGnome::programChoosesX11Itself() {
  Program program;
  QVERIFY(program.Start());
  // Its window is in the X11 window manager's list: a native Wayland window never is.
  QVERIFY(!program.X11Window().isEmpty());
}

void E2eGnome::watchCollectsWaylandAndX11CopiesWhileUnfocused() {
  QVERIFY(activateForm());
  form_->Tx->clear();
  form_->mnRM_Click();
  QVERIFY(form_->Transfer.Opts().Watch);
  QVERIFY(form_->mnRM->isEnabled());
  QVERIFY(other_.Activate());
  QString expected;
  const QList<std::pair<QString, bool>> copies{{QStringLiteral("from wl-copy"), true},
                                               {QStringLiteral("from xclip"), false},
                                               {QStringLiteral("日本語 by wl-copy"), true},
                                               {QStringLiteral("two\nlines by xclip"), false}};
  for (const auto& [text, wayland] : copies) {
    if (wayland)
      WlCopy(text);
    else
      e2e::ClipboardIn(text.toUtf8());
    expected += (expected.isEmpty() ? QString() : QStringLiteral("\r\n")) + QString(text).replace(u'\n', QStringLiteral("\r\n"));
    QVERIFY2(QTest::qWaitFor([&] { return Text(*form_).endsWith(expected); }, 5000), qPrintable(Text(*form_)));
  }
  QTest::qWait(500);
  QVERIFY2(Text(*form_).endsWith(expected) && Text(*form_).count(QStringLiteral("from wl-copy")) == 1, qPrintable(Text(*form_)));
  form_->mnRM_Click();
  QVERIFY(!form_->Transfer.Opts().Watch);
}

void E2eGnome::lineSentAfterSwitchingAwayIsReadEverywhere() {
  QVERIFY(activateForm());
  form_->Tx->setPlainText(QStringLiteral("before"));
  QVERIFY(QTest::qWaitFor([] { return e2e::ClipboardOut() == "before\r\n"; }, 3000));
  // The last edit goes out on the first tick after the window lost the focus.
  form_->Timer->stop();
  form_->Tx->moveCursor(QTextCursor::End);
  form_->Tx->insertPlainText(QStringLiteral(" and after"));
  QVERIFY(other_.Activate());
  form_->Timer_Timer();
  form_->Timer->start();
  QByteArray seen;
  QVERIFY2(QTest::qWaitFor([&] { return (seen = WlPaste()) == "before and after\r\n"; }, 3000), seen.constData());
  QCOMPARE(e2e::ClipboardOut(), QByteArray("before and after\r\n"));
}

void E2eGnome::pasteLineAfterLineInAWaylandWindow() {
  const QStringList lines{QStringLiteral("line 1"), QStringLiteral("line 2"), QStringLiteral("line 3")};
  QVERIFY(activateForm());
  form_->Tx->setPlainText(lines.join(u'\n'));
  if (!form_->Transfer.Opts().NextOnPaste) form_->mnRP->trigger();
  QVERIFY(form_->Transfer.Opts().NextOnPaste);
  QTextCursor c = form_->Tx->textCursor();
  c.setPosition(0);
  form_->Tx->setTextCursor(c);
  QVERIFY(QTest::qWaitFor([] { return e2e::ClipboardOut() == "line 1\r\n"; }, 3000));
  // A new window gets the focus from Mutter.
  PasteTarget wayland;
  QVERIFY(wayland.Start(QStringLiteral("wayland")));
  QVERIFY(QTest::qWaitFor([] { return QApplication::activeWindow() == nullptr; }, 10000));
  QTest::qWait(1000);  // past the reads that follow a change
  for (int i = 0; i < 3; ++i) {
    if (i) QTest::qWait(1000);
    QVERIFY(keys_.Chord({kControl, 'v'}));
  }
  const QString pasted = wayland.WaitForLines(3);
  QCOMPARE(pasted, lines.join(u'\n') + u'\n');
  QCOMPARE(form_->Tx->textCursor().block().blockNumber(), 2);
  form_->mnRP->trigger();
  QVERIFY(!form_->Transfer.Opts().NextOnPaste);
}

void E2eGnome::exitsTextStaysAndTheKeeperEndsOnTheNextCopy() {
  QVERIFY(Keepers().isEmpty());
  const QByteArray line = "sent at exit under GNOME";
  Program program;
  QVERIFY(program.Start());
  const QString window = program.X11Window();
  QVERIFY(!window.isEmpty());
  e2e::Run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
  QTest::qWait(300);
  e2e::Type(QString::fromUtf8(line));
  QVERIFY(QTest::qWaitFor([&] { return e2e::ClipboardOut() == line + "\r\n"; }, 5000));
  e2e::Key(QStringLiteral("alt+f"));
  QTest::qWait(200);
  e2e::Key(QStringLiteral("x"));
  QVERIFY(program.process.state() == QProcess::NotRunning || program.process.waitForFinished(10000));
  QCOMPARE(program.process.exitCode(), 0);
  // Mutter keeps a copy of its own, so the keeper is checked by itself.
  QVERIFY(QTest::qWaitFor([] { return Keepers().size() == 1; }, 3000));
  QTest::qWait(500);
  QCOMPARE(e2e::ClipboardOut(), line + "\r\n");
  QCOMPARE(WlPaste(), line + "\r\n");
  QVERIFY(!Keepers().isEmpty());
  WlCopy(QStringLiteral("the next copy"));
  QVERIFY(QTest::qWaitFor([] { return Keepers().isEmpty(); }, 5000));
  QCOMPARE(e2e::ClipboardOut(), QByteArray("the next copy"));
}

QTEST_MAIN(E2eGnome)
#include "e2e_gnome.moc"
