// SPDX-License-Identifier: GPL-3.0-or-later
// Exit and close in a real headless sway session: what the program last put
// on the clipboard is still there once it has gone, with no clipboard manager
// and with clipman, and a copy another program made since is left alone.
// Then the keeper on its own: its types, long texts, pasters that stall.

#include "keepers.h"
#include "clipboard/clipboard_keeper.h"
#include "wayland_session.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <chrono>
#include <optional>

namespace {

using namespace std::chrono_literals;
using e2e::wl::Copy;
using e2e::wl::Paste;
using clipboard::KeeperSession;
using Clock = std::chrono::steady_clock;

QList<int> KeepersOnThisDisplay() { return e2e::KeepersWith("WAYLAND_DISPLAY=" + qgetenv("WAYLAND_DISPLAY")); }

bool TakeClipboardAndKeepersEnd(const QString& text) {
  Copy(text);
  return QTest::qWaitFor([] { return KeepersOnThisDisplay().isEmpty(); }, 5000);
}

e2e::Ran PasteAs(const QString& type) {
  return e2e::RunToEnd(QStringLiteral("wl-paste"), {QStringLiteral("--no-newline"), QStringLiteral("--type"), type});
}

bool StartKeeper(const QByteArray& text) {
  return clipboard::StartClipboardKeeper(QStringLiteral(TALTROVE_KEEPER), text, 5s, KeeperSession::Wayland);
}

// clipman as its manual has it run: it records every copy and, once the
// program that made it has gone, offers it again itself.
class Clipman {
 public:
  // True once it watches: it has stored a copy made after it started. The
  // copy is made again now and then, as the last clipman's own copy of the
  // clipboard may still come after it.
  bool Start() {
    const QByteArray marker = "before clipman";
    const QString path = history_.filePath(QStringLiteral("h.json"));
    process_.start(QStringLiteral("wl-paste"), {QStringLiteral("--type"), QStringLiteral("text"), QStringLiteral("--watch"),
                                                QStringLiteral("clipman"), QStringLiteral("store"),
                                                QStringLiteral("--histpath=") + path});
    if (!process_.waitForStarted()) return false;
    QElapsedTimer sinceCopy;
    QByteArray stored;
    const bool watching = QTest::qWaitFor(
        [&] {
          if (!sinceCopy.isValid() || sinceCopy.elapsed() > 2000) {
            Copy(QString::fromLatin1(marker));
            sinceCopy.start();
          }
          QFile history(path);
          return history.open(QIODevice::ReadOnly) && (stored = history.readAll()).contains(marker);
        },
        15000);
    if (!watching) qWarning("clipman stored %s", stored.constData());
    return watching;
  }
  ~Clipman() {
    process_.terminate();
    if (!process_.waitForFinished(3000)) process_.kill();
    process_.waitForFinished();
  }

 private:
  QTemporaryDir history_;
  QProcess process_;
};

// The real program, its window shown and focused.
class Program {
 public:
  bool Start() {
    QObject::connect(&process_, &QProcess::finished, &process_, [this] { endedAt_ = Clock::now(); });
    process_.setProcessChannelMode(QProcess::ForwardedChannels);
    process_.start(QStringLiteral(TALTROVE_BINARY), {});
    if (!process_.waitForStarted()) return false;
    return QTest::qWaitFor(
        [&] { return e2e::wl::SwayWindowOf(process_.processId()).value(QStringLiteral("focused")).toBool(); }, 10000);
  }
  ~Program() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();
    process_.waitForFinished();
  }
  qint64 Pid() const { return process_.processId(); }
  // Waits for the end: the milliseconds from `since` to it, or -1 when it did not come.
  qint64 WaitForEnd(Clock::time_point since) {
    if (!QTest::qWaitFor([&] { return endedAt_.has_value(); }, 10000)) return -1;
    return std::chrono::duration_cast<std::chrono::milliseconds>(*endedAt_ - since).count();
  }
  bool EndsWithin(std::chrono::milliseconds limit) {
    return QTest::qWaitFor([&] { return endedAt_.has_value(); }, static_cast<int>(limit.count()));
  }
  bool WindowShown() const { return !e2e::wl::SwayWindowOf(process_.processId()).isEmpty(); }
  bool EndedWell() const { return process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0; }

 private:
  QProcess process_;
  std::optional<Clock::time_point> endedAt_;
};

// sway's kill: the window is asked to close, as by its title bar's button.
void CloseWindowOf(qint64 pid) {
  e2e::Run(QStringLiteral("swaymsg"), {QStringLiteral("[pid=%1] kill").arg(pid)});
}

// The exit command by keys: alt+f, and x once the menu shows. One wtype
// keyboard for both, kept until x is typed, as sway closes a menu when the
// keyboard that opened it goes: wtype presses the keys before "-" and then
// reads the rest from its input. `sent` is when x was handed to wtype; false
// when the menu never showed (the keys went astray).
bool ExitByMenu(qint64 pid, Clock::time_point& sent) {
  const QByteArray closed = e2e::wl::MenuTitlePixels(pid);
  if (closed.isEmpty()) return false;
  QProcess wtype;
  wtype.start(QStringLiteral("wtype"), {QStringLiteral("-s"), QStringLiteral("300"), QStringLiteral("-M"), QStringLiteral("alt"),
                                        QStringLiteral("-k"), QStringLiteral("f"), QStringLiteral("-m"), QStringLiteral("alt"),
                                        QStringLiteral("-")});
  if (!wtype.waitForStarted()) return false;
  const bool open = QTest::qWaitFor(
      [&] {
        const QByteArray now = e2e::wl::MenuTitlePixels(pid);
        return !now.isEmpty() && now != closed;
      },
      10000);
  if (open) {
    sent = Clock::now();
    wtype.write("x");
  }
  wtype.closeWriteChannel();
  if (!QTest::qWaitFor([&] { return wtype.state() == QProcess::NotRunning; }, 10000)) wtype.kill();
  wtype.waitForFinished();
  return open;
}

}  // namespace

class E2eWaylandExit : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() { QVERIFY(TakeClipboardAndKeepersEnd(QStringLiteral("cleanup"))); }
  void endingKeepsTheText_data();
  void endingKeepsTheText();
  void anotherProgramsCopyIsLeftAlone();
  void keeperServesTextTypesOnly_data();
  void keeperServesTextTypesOnly();
  void keeperSendsLongTextsAndNeverWaits();
  void keeperWithoutACompositorSaysSo();
};

void E2eWaylandExit::endingKeepsTheText_data() {
  QTest::addColumn<bool>("clipman");
  QTest::addColumn<bool>("close");  // by the window's close instead of the exit command
  QTest::addColumn<int>("runs");
  QTest::newRow("no manager, exit") << false << false << e2e::ExitRuns(10);
  QTest::newRow("no manager, close") << false << true << e2e::ExitRuns(3);
  QTest::newRow("clipman, exit") << true << false << e2e::ExitRuns(10);
  QTest::newRow("clipman, close") << true << true << e2e::ExitRuns(3);
}

void E2eWaylandExit::endingKeepsTheText() {
  QFETCH(bool, clipman);
  QFETCH(bool, close);
  QFETCH(int, runs);
  if (clipman && QStandardPaths::findExecutable(QStringLiteral("clipman")).isEmpty())
    QSKIP("clipman is not installed");

  QList<qint64> endedMs;
  // A virtual keyboard's first keys can go astray on a loaded machine: the
  // menu then never shows, or x misses it and the window stays. Such a run is
  // started again, a few times per row at most; an exit that hides the window
  // but does not end the process still fails.
  int lostKeys = 0;
  for (int run = 1; run <= runs; ++run) {
    Clipman manager;
    if (clipman) QVERIFY(manager.Start());
    const QString line = QStringLiteral("%1 run %2%3").arg(close ? "close" : "exit").arg(run).arg(clipman ? " clipman" : "");
    Program program;
    QVERIFY(program.Start());
    e2e::wl::Type(line);
    // Its caret line on the clipboard shows the line was typed whole.
    QVERIFY2(QTest::qWaitFor([&] { return Paste().trimmed() == line.toUtf8(); }, 5000), "the line was not typed whole");
    e2e::wl::Wtype({QStringLiteral("-M"), QStringLiteral("shift"), QStringLiteral("-k"), QStringLiteral("Home"),
                    QStringLiteral("-m"), QStringLiteral("shift")});
    Clock::time_point command;
    if (close) {
      // No final send on close: what the ticks sent last is what stays.
      QVERIFY(QTest::qWaitFor([&] { return Paste() == line.toUtf8(); }, 5000));
      command = Clock::now();
      CloseWindowOf(program.Pid());
    } else {
      // Straight after selecting: exit's own send puts the selection there.
      // The time is counted from handing x to wtype: it errs on the long side.
      if (!ExitByMenu(program.Pid(), command) || (!program.EndsWithin(3s) && program.WindowShown())) {
        QVERIFY2(++lostKeys <= 3, "the exit keys were lost again and again");
        qInfo("run %d: the exit keys did not reach the menu; starting the run again", run);
        --run;
        continue;
      }
    }
    endedMs.append(program.WaitForEnd(command));
    QVERIFY(endedMs.last() >= 0);
    QVERIFY(program.EndedWell());
    QVERIFY2(endedMs.last() < 3000, qPrintable(QStringLiteral("ended after %1 ms").arg(endedMs.last())));

    // A span, not a wait: the text must still be there a while after the end.
    QTest::qWait(1000);
    QCOMPARE(Paste(), line.toUtf8());
    QVERIFY(TakeClipboardAndKeepersEnd(QStringLiteral("taken by wl-copy")));
  }
  std::sort(endedMs.begin(), endedMs.end());
  qInfo("%s: process ended %lld..%lld ms after the command (median %lld)", QTest::currentDataTag(),
        endedMs.first(), endedMs.last(), endedMs[endedMs.size() / 2]);
}

void E2eWaylandExit::anotherProgramsCopyIsLeftAlone() {
  Program program;
  QVERIFY(program.Start());
  e2e::wl::Type(QStringLiteral("ours"));
  QVERIFY(QTest::qWaitFor([&] { return Paste() == "ours\r\n"; }, 5000));
  Copy(QStringLiteral("theirs"));
  QVERIFY(QTest::qWaitFor([] { return Paste() == "theirs"; }, 5000));
  const auto command = Clock::now();
  CloseWindowOf(program.Pid());
  QVERIFY(program.WaitForEnd(command) >= 0);
  // A span, not a wait: nothing takes the clipboard back after the end.
  QTest::qWait(500);
  QCOMPARE(Paste(), QByteArray("theirs"));
  QVERIFY(KeepersOnThisDisplay().isEmpty());
}

void E2eWaylandExit::keeperServesTextTypesOnly_data() {
  QTest::addColumn<QString>("type");
  QTest::addColumn<bool>("served");
  QTest::newRow("text/plain;charset=utf-8") << "text/plain;charset=utf-8" << true;
  QTest::newRow("UTF8_STRING") << "UTF8_STRING" << true;
  QTest::newRow("text/plain") << "text/plain" << true;
  QTest::newRow("TEXT") << "TEXT" << true;
  QTest::newRow("STRING is Latin-1: not offered") << "STRING" << false;
  QTest::newRow("image/png") << "image/png" << false;
}

void E2eWaylandExit::keeperServesTextTypesOnly() {
  QFETCH(QString, type);
  QFETCH(bool, served);
  const QByteArray kana = "\xE3\x81\x82\xE3\x81\x84\xE3\x81\x86\r\n";  // あいう CR LF
  QVERIFY(StartKeeper(kana));
  QCOMPARE(KeepersOnThisDisplay().size(), 1);
  QCOMPARE(e2e::Run(QStringLiteral("wl-paste"), {QStringLiteral("--list-types")}),
           QByteArray("text/plain;charset=utf-8\nUTF8_STRING\ntext/plain\nTEXT\n"));
  const e2e::Ran paste = PasteAs(type);
  if (served) {
    QVERIFY2(paste.exited && paste.code == 0, e2e::Told(paste).constData());
    QCOMPARE(paste.out, kana);
  } else {
    // wl-paste's own answer for a type not offered (2.1: "No suitable type of
    // content copied", 2.2: "... not available as requested type"); a failed
    // or cut-off run says neither.
    const bool refused = paste.err.contains("No suitable type") || paste.err.contains("not available as requested type");
    QVERIFY2(paste.exited && paste.code == 1 && paste.out.isEmpty() && refused, e2e::Told(paste).constData());
  }
}

void E2eWaylandExit::keeperSendsLongTextsAndNeverWaits() {
  // Far more than a pipe holds, so it goes out over many writes.
  QByteArray text;
  for (int i = 0; text.size() < 3'000'000; ++i) text += QStringLiteral("%1 行目のテキスト、長い。\r\n").arg(i).toUtf8();
  QVERIFY(StartKeeper(text));
  // A paster that takes the first bytes and then stops reading; the first
  // byte in a file shows the transfer has begun.
  QTemporaryDir dir;
  const QString first = dir.filePath(QStringLiteral("first"));
  QProcess stalled;
  stalled.start(QStringLiteral("sh"),
                {QStringLiteral("-c"), QStringLiteral("wl-paste | { head -c 1 >\"$0\"; exec sleep 60; }"), first});
  QVERIFY(stalled.waitForStarted());
  auto stopStalled = qScopeGuard([&] {
    e2e::Run(QStringLiteral("pkill"), {QStringLiteral("-P"), QString::number(stalled.processId())});
    stalled.kill();
    stalled.waitForFinished();
  });
  QVERIFY(QTest::qWaitFor([&] { return QFileInfo(first).size() == 1; }, 10000));
  QCOMPARE(stalled.state(), QProcess::Running);
  QElapsedTimer clock;
  clock.start();
  QCOMPARE(Paste(), text);
  QVERIFY2(clock.elapsed() < 3000, qPrintable(QStringLiteral("%1 ms").arg(clock.elapsed())));
  // Nor does it keep the keeper once another program owns the clipboard.
  QVERIFY(TakeClipboardAndKeepersEnd(QStringLiteral("taken")));
  QCOMPARE(stalled.state(), QProcess::Running);
}

void E2eWaylandExit::keeperWithoutACompositorSaysSo() {
  const QByteArray display = qgetenv("WAYLAND_DISPLAY");
  qputenv("WAYLAND_DISPLAY", "/nonexistent/wayland-0");
  const bool started = StartKeeper("abc");
  qputenv("WAYLAND_DISPLAY", display);
  QVERIFY(!started);  // the caller then ends without it
}

QTEST_GUILESS_MAIN(E2eWaylandExit)
#include "e2e_wayland_exit.moc"
