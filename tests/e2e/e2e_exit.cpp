// SPDX-License-Identifier: GPL-3.0-or-later
// Exit and close in a real X session: what the program last put on the
// clipboard is still there once it has gone, with no clipboard manager and
// with the ones people run, and the program never waits for them. Then the
// keeper on its own: its targets, long texts, requestors that stall, and that
// it ends once another program takes the clipboard.

#include "clipboard/clipboard_keeper.h"
#include "keepers.h"
#include "x11_session.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QtTest>

namespace {

using namespace std::chrono_literals;

QString Xclip() { return QStringLiteral("xclip"); }

QByteArray ClipboardAs(const QByteArray& target) {
  return e2e::Run(Xclip(), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o"),
                            QStringLiteral("-t"), QString::fromLatin1(target)});
}

// True when some window owns the CLIPBOARD_MANAGER selection.
bool ClipboardManagerRuns() {
  const QByteArray out = e2e::Run(
      QStringLiteral("/usr/bin/python3"),
      {QStringLiteral("-c"), QStringLiteral("from Xlib import display\nd = display.Display()\n"
                                            "print(d.get_selection_owner(d.intern_atom('CLIPBOARD_MANAGER')))")});
  return !out.trimmed().isEmpty() && out.trimmed() != "0";
}

QList<int> KeepersOnThisDisplay() { return e2e::KeepersWith("DISPLAY=" + qgetenv("DISPLAY")); }

// Another program takes the clipboard; every keeper must be gone soon after.
bool TakeClipboardAndKeepersEnd(const QByteArray& text) {
  e2e::ClipboardIn(text);
  return QTest::qWaitFor([] { return KeepersOnThisDisplay().isEmpty(); }, 5000);
}

QList<QByteArray> VisibleWindowsOf(qint64 pid) {
  return e2e::Run(QStringLiteral("xdotool"),
                  {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), QString::number(pid)})
      .trimmed()
      .split('\n');
}

// xdotool's search gives up on a window that vanishes while it looks (the
// toolkit makes short-lived ones at start-up), so it looks again.
QString VisibleWindowOf(qint64 pid) {
  QString window;
  const bool found = QTest::qWaitFor(
      [&] {
        window = QString::fromLatin1(VisibleWindowsOf(pid).constFirst());
        return !window.isEmpty();
      },
      20000);
  return found ? window : QString();
}

QByteArray Requestor(const QString& mode) {
  return e2e::Run(QStringLiteral("/usr/bin/python3"), {QStringLiteral(TALTROVE_E2E_DIR "/selection_requestor.py"), mode});
}

class Manager {
 public:
  Manager(QString name, QStringList args, bool claims, e2e::ManagerSession& session)
      : name_(std::move(name)), args_(std::move(args)), claims_(claims) {
    session.Give(process_);
  }
  ~Manager() { Stop(); }
  // Started when not running: xfce4-clipman quits by itself after a minute
  // without a system tray to sit in.
  bool EnsureRunning() {
    if (name_.isEmpty() || process_.state() == QProcess::Running) return true;
    process_.start(name_, args_);
    if (!process_.waitForStarted()) return false;
    if (claims_ && !QTest::qWaitFor(ClipboardManagerRuns, 10000)) return false;
    return e2e::ClipboardGetsRead();  // a polling manager claims nothing, but it reads
  }
  void Stop() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate();
    if (!process_.waitForFinished(3000)) process_.kill();
    process_.waitForFinished();
  }

 private:
  QString name_;
  QStringList args_;
  bool claims_;
  QProcess process_;
};

}  // namespace

class E2eExit : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QVERIFY(managers_.Start()); }
  void cleanup() { QVERIFY(TakeClipboardAndKeepersEnd("cleanup")); }
  void endingKeepsTheText_data();
  void endingKeepsTheText();
  void keeperServesTextTargets_data();
  void keeperServesTextTargets();
  void keeperAnswersMultiple();
  void keeperLeavesTheTextToAManagerThatSavesIt_data();
  void keeperLeavesTheTextToAManagerThatSavesIt();
  void keeperSendsLongTextsInPiecesAndNeverWaits();
  void keeperWithoutADisplaySaysSo();

 private:
  e2e::ManagerSession managers_;
};

void E2eExit::endingKeepsTheText_data() {
  QTest::addColumn<QString>("manager");
  QTest::addColumn<QStringList>("args");
  QTest::addColumn<bool>("claims");  // owns CLIPBOARD_MANAGER and takes the hand-over
  QTest::addColumn<bool>("close");   // by the title bar instead of the exit command
  QTest::addColumn<int>("runs");
  QTest::newRow("no manager, exit") << QString() << QStringList() << false << false << e2e::ExitRuns(10);
  QTest::newRow("no manager, close") << QString() << QStringList() << false << true << e2e::ExitRuns(3);
  const e2e::Program polling = e2e::PollingManager();
  QTest::addRow("%s, exit", qPrintable(polling.command)) << polling.command << polling.args << false << false << e2e::ExitRuns(10);
  QTest::addRow("%s, close", qPrintable(polling.command)) << polling.command << polling.args << false << true << e2e::ExitRuns(3);
  QTest::newRow("xfce4-clipman, exit") << "xfce4-clipman" << QStringList() << true << false << e2e::ExitRuns(10);
  QTest::newRow("xfce4-clipman, close") << "xfce4-clipman" << QStringList() << true << true << e2e::ExitRuns(3);
}

void E2eExit::endingKeepsTheText() {
  QFETCH(QString, manager);
  QFETCH(QStringList, args);
  QFETCH(bool, claims);
  QFETCH(bool, close);
  QFETCH(int, runs);
  if (!manager.isEmpty() && QStandardPaths::findExecutable(manager).isEmpty())
    QSKIP(qPrintable(manager + QStringLiteral(" is not installed")));
  Manager running(manager, args, claims, managers_);

  QList<qint64> endedMs;
  for (int run = 1; run <= runs; ++run) {
    QVERIFY(running.EnsureRunning());
    const QByteArray line = QStringLiteral("%1 run %2 %3").arg(close ? "close" : "exit").arg(run).arg(manager).toUtf8();

    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(TALTROVE_BINARY), {});
    QVERIFY(program.waitForStarted());
    auto stopProgram = qScopeGuard([&] {
      if (program.state() != QProcess::NotRunning) {
        program.kill();
        program.waitForFinished();
      }
    });
    const QString window = VisibleWindowOf(program.processId());
    QVERIFY(!window.isEmpty());
    e2e::Run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
    QVERIFY(QTest::qWaitFor([&] { return e2e::HasKeyboardFocus(window); }, 5000));

    e2e::Type(QString::fromUtf8(line));
    // Its caret line on the clipboard shows the line was typed whole.
    QVERIFY2(QTest::qWaitFor([&] { return e2e::ClipboardOut() == line + "\r\n"; }, 5000), "the line was not typed whole");
    e2e::Key(QStringLiteral("shift+Home"));
    QElapsedTimer sinceEnd;
    if (close) {
      // No final send on close: what the ticks sent last is what stays.
      QVERIFY(QTest::qWaitFor([&] { return e2e::ClipboardOut() == line; }, 5000));
      sinceEnd.start();
      e2e::Key(QStringLiteral("alt+F4"));  // the window manager's close, as the title bar's button
    } else {
      // Straight after selecting: exit's own send puts the selection there.
      e2e::Key(QStringLiteral("alt+f"));
      // The menu shows as a window of the program's own.
      QVERIFY(QTest::qWaitFor([&] { return VisibleWindowsOf(program.processId()).size() > 1; }, 10000));
      sinceEnd.start();
      e2e::Key(QStringLiteral("x"));
    }
    QVERIFY(program.state() == QProcess::NotRunning || program.waitForFinished(10000));
    endedMs.append(sinceEnd.elapsed());
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    // Well short of the 5 s a clipboard manager's hand-over may take.
    QVERIFY2(endedMs.last() < 3000, qPrintable(QStringLiteral("ended after %1 ms").arg(endedMs.last())));

    // A span, not a wait: the text must still be there a while after the end.
    QTest::qWait(1000);
    QCOMPARE(e2e::ClipboardOut(), line);
    QVERIFY(TakeClipboardAndKeepersEnd("taken by xclip"));
  }
  std::sort(endedMs.begin(), endedMs.end());
  qInfo("%s: process ended %lld..%lld ms after the command (median %lld)", QTest::currentDataTag(), endedMs.first(),
        endedMs.last(), endedMs[endedMs.size() / 2]);
}

void E2eExit::keeperServesTextTargets_data() {
  QTest::addColumn<QByteArray>("text");
  QTest::addColumn<QByteArray>("target");
  QTest::addColumn<QByteArray>("out");  // what xclip prints; empty when refused
  const QByteArray kana = "\xE3\x81\x82\xE3\x81\x84\xE3\x81\x86\r\n";  // あいう CR LF
  QTest::newRow("kana as UTF8_STRING") << kana << QByteArray("UTF8_STRING") << kana;
  QTest::newRow("kana as text/plain utf-8") << kana << QByteArray("text/plain;charset=utf-8") << kana;
  QTest::newRow("kana as TEXT") << kana << QByteArray("TEXT") << kana;
  QTest::newRow("kana has no STRING") << kana << QByteArray("STRING") << QByteArray();
  QTest::newRow("kana refuses images") << kana << QByteArray("image/png") << QByteArray();
  QTest::newRow("kana's targets")
      << kana << QByteArray("TARGETS") << QByteArray("TARGETS\nTIMESTAMP\nMULTIPLE\nUTF8_STRING\ntext/plain;charset=utf-8\nTEXT\n");
  QTest::newRow("latin-1 as STRING") << QByteArray("caf\xC3\xA9") << QByteArray("STRING") << QByteArray("caf\xE9");
  QTest::newRow("latin-1 targets add STRING")
      << QByteArray("caf\xC3\xA9") << QByteArray("TARGETS")
      << QByteArray("TARGETS\nTIMESTAMP\nMULTIPLE\nUTF8_STRING\ntext/plain;charset=utf-8\nTEXT\nSTRING\n");
  QTest::newRow("empty text") << QByteArray("") << QByteArray("UTF8_STRING") << QByteArray("");
}

void E2eExit::keeperServesTextTargets() {
  QFETCH(QByteArray, text);
  QFETCH(QByteArray, target);
  QFETCH(QByteArray, out);
  QVERIFY(clipboard::StartClipboardKeeper(QStringLiteral(TALTROVE_KEEPER), text, 5s));
  QCOMPARE(KeepersOnThisDisplay().size(), 1);
  QCOMPARE(ClipboardAs(target), out);
}

void E2eExit::keeperAnswersMultiple() {
  QVERIFY(clipboard::StartClipboardKeeper(QStringLiteral(TALTROVE_KEEPER), "abc\r\n", 5s));
  QCOMPARE(Requestor(QStringLiteral("multiple")), QByteArray("UTF8_STRING UTF8_STRING 6162630d0a\nimage/png refused\n"));
}

void E2eExit::keeperLeavesTheTextToAManagerThatSavesIt_data() {
  QTest::addColumn<bool>("saves");
  QTest::newRow("manager saves") << true;
  QTest::newRow("manager refuses") << false;
}

void E2eExit::keeperLeavesTheTextToAManagerThatSavesIt() {
  QFETCH(bool, saves);
  QProcess manager;
  manager.start(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral(TALTROVE_E2E_DIR "/saving_manager.py"), saves ? QString() : QStringLiteral("refuse")});
  auto stopManager = qScopeGuard([&] {
    manager.kill();
    manager.waitForFinished();
  });
  QVERIFY(QTest::qWaitFor([&] { return manager.canReadLine(); }, 10000));
  QCOMPARE(manager.readLine(), QByteArray("manager\n"));

  const QByteArray text = "kept by whom? \xE3\x81\x82\r\n";
  QVERIFY(clipboard::StartClipboardKeeper(QStringLiteral(TALTROVE_KEEPER), text, 5s));
  QVERIFY(QTest::qWaitFor([&] { return manager.canReadLine(); }, 5000));
  QCOMPARE(manager.readLine(), QByteArray("answered\n"));
  if (saves) {
    // Nobody else took the clipboard: the keeper ends because the manager has the text.
    QVERIFY(QTest::qWaitFor([] { return KeepersOnThisDisplay().isEmpty(); }, 5000));
    // The manager takes the clipboard over once the keeper's hold has gone:
    // for that moment nobody holds it.
    QByteArray out;
    QVERIFY2(QTest::qWaitFor([&] { return (out = e2e::ClipboardOut()) == text; }, 2000), out.constData());
  } else {
    QTest::qWait(300);  // a span: the keeper stays with a manager that refused
    QCOMPARE(KeepersOnThisDisplay().size(), 1);
    QCOMPARE(e2e::ClipboardOut(), text);
  }
}

void E2eExit::keeperSendsLongTextsInPiecesAndNeverWaits() {
  // Several times what one request can carry, so it goes by INCR.
  QByteArray text;
  for (int i = 0; text.size() < 3'000'000; ++i)
    text += QStringLiteral("%1 行目のテキスト、長い。\r\n").arg(i).toUtf8();
  QVERIFY(clipboard::StartClipboardKeeper(QStringLiteral(TALTROVE_KEEPER), text, 5s));

  QProcess stalled;
  stalled.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(TALTROVE_E2E_DIR "/selection_requestor.py"),
                                                      QStringLiteral("stall")});
  auto stopStalled = qScopeGuard([&] {
    stalled.kill();
    stalled.waitForFinished();
  });
  QVERIFY(QTest::qWaitFor([&] { return stalled.canReadLine(); }, 10000));
  QCOMPARE(stalled.readLine(), QByteArray("INCR\n"));
  // The stalled transfer holds up nobody.
  QCOMPARE(e2e::ClipboardOut(), text);
  QCOMPARE(ClipboardAs("UTF8_STRING").size(), text.size());
}

void E2eExit::keeperWithoutADisplaySaysSo() {
  const QByteArray display = qgetenv("DISPLAY");
  qputenv("DISPLAY", ":4095");  // no server there
  const bool started = clipboard::StartClipboardKeeper(QStringLiteral(TALTROVE_KEEPER), "abc", 5s);
  qputenv("DISPLAY", display);
  QVERIFY(!started);  // the caller then keeps its own way of ending
}

QTEST_MAIN(E2eExit)
#include "e2e_exit.moc"
