// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Helpers for tests that run inside scripts/xsession.sh: the real X server,
// the real window manager, and other programs (xdotool, xclip) on the other
// side of the clipboard and the keyboard.

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <QWidget>

#include <chrono>

namespace e2e {

// How a program run by RunToEnd ended.
struct Ran {
  QByteArray out;
  QByteArray err;
  bool exited = false;  // it ended by itself in time: it started, did not crash, was not cut off
  int code = -1;        // its exit code, when it exited
};

// Runs a program to completion. The event loop keeps running meanwhile: the
// program may be asking this process for the clipboard.
inline Ran RunToEnd(const QString& program, const QStringList& args, const QByteArray& input = {},
                    int timeoutMs = 10000) {
  QProcess p;
  p.start(program, args);
  if (!input.isNull()) {
    p.write(input);
    p.closeWriteChannel();
  }
  Ran ran;
  ran.exited = QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, timeoutMs);
  if (!ran.exited) {
    p.kill();
    p.waitForFinished();
    qWarning("%s timed out", qPrintable(program));
  }
  ran.exited = ran.exited && p.error() != QProcess::FailedToStart && p.exitStatus() == QProcess::NormalExit;
  if (ran.exited) ran.code = p.exitCode();
  ran.out = p.readAllStandardOutput();
  ran.err = p.readAllStandardError();
  return ran;
}

// For a failure message.
inline QByteArray Told(const Ran& ran) {
  return (ran.exited ? "exit code " + QByteArray::number(ran.code) : QByteArray("no exit")) + "; out: " + ran.out +
         "; err: " + ran.err;
}

// Its standard output alone.
inline QByteArray Run(const QString& program, const QStringList& args, const QByteArray& input = {},
                      int timeoutMs = 10000) {
  return RunToEnd(program, args, input, timeoutMs).out;
}

// Types with the real keyboard (XTest) into whatever window has the focus.
inline void Key(const QString& keys) { Run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("30"), keys}); }
inline void Type(const QString& text) { Run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text}); }

// Sends keys without waiting: for keys that open a modal dialog, whose own
// event loop would otherwise run inside the wait.
inline void KeyDetached(const QString& keys) { QProcess::startDetached(QStringLiteral("xdotool"), {QStringLiteral("key"), keys}); }

// The CLIPBOARD selection as another program sees it.
inline QByteArray ClipboardOut() {
  return Run(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o")});
}

// Another program takes the clipboard with `text` (xclip stays as its owner in the background).
inline void ClipboardIn(const QByteArray& text) {
  Run(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-i")}, text);
}

// True once another program has read the clipboard, as a clipboard manager
// does: xclip offers a probe and ends after serving one request. Offered
// afresh every two seconds, for a manager that is not yet watching for changes.
inline bool ClipboardGetsRead(int timeoutMs = 15000) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < timeoutMs) {
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-i"),
                                          QStringLiteral("-loops"), QStringLiteral("1"), QStringLiteral("-quiet")});
    xclip.write("probe");
    xclip.closeWriteChannel();
    if (QTest::qWaitFor([&] { return xclip.state() == QProcess::NotRunning; }, 2000)) return xclip.exitCode() == 0;
    xclip.kill();
    xclip.waitForFinished();
  }
  return false;
}

// True when the X window `id` (as xdotool names it) has the keyboard focus.
inline bool HasKeyboardFocus(const QString& id) {
  return Run(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")}).trimmed() == id.toLatin1();
}

// Gives the keyboard focus to `w` through the window manager, as a click on it would.
inline bool Activate(QWidget& w) {
  Run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(w.winId())});
  return QTest::qWaitFor([&] { return QApplication::activeWindow() == &w; }, 5000);
}

// Shows `w` and gives it the focus, as the user's first click would.
inline bool ShowActive(QWidget& w) {
  w.show();
  return QTest::qWaitForWindowExposed(&w) && Activate(w);
}

// Another program's window (xlogo) that takes the focus when told, as
// switching to another program would.
class OtherWindow {
 public:
  bool Start() {
    process_.start(QStringLiteral("xlogo"), {QStringLiteral("-geometry"), QStringLiteral("100x100+0+0")});
    return process_.waitForStarted();
  }
  ~OtherWindow() { Stop(); }
  void Stop() {
    process_.kill();
    process_.waitForFinished();
  }
  // True once none of this program's windows is active any more.
  bool Activate() {
    const QByteArray id =
        Run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--class"), QStringLiteral("xlogo")})
            .split('\n')
            .constFirst();
    Run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::fromLatin1(id)});
    return QTest::qWaitFor([] { return QApplication::activeWindow() == nullptr; }, 5000);
  }

 private:
  QProcess process_;
};

}  // namespace e2e
