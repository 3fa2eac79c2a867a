// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The clipboard owner that misbehaves on purpose (clipboard_owner.py), run
// from a test, and what it reports: each request it receives and each text
// it hands over.

#include <QProcess>
#include <QTest>

namespace e2e {

struct ClipboardOwner {
  QProcess process;

  // True once the owner holds the clipboard. The event loop runs meanwhile:
  // Python may take a second or more to start on a loaded machine, and tests
  // measure how long the window goes unanswered.
  bool Start(const QString& mode, const QString& arg = {}) {
    process.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(TALTROVE_E2E_DIR "/clipboard_owner.py"), mode, arg});
    return QTest::qWaitFor([&] { return process.canReadLine() || process.state() == QProcess::NotRunning; }, 20000) &&
           process.readLine() == "owner\n";
  }
  // Its reports so far ("asked TARGETS", "served 1", ...), in order.
  const QList<QByteArray>& Log() {
    while (process.canReadLine()) log_ << process.readLine().trimmed();
    return log_;
  }
  // Waits until it has reported `count` lines.
  bool WaitForLog(qsizetype count, int ms = 10000) {
    return QTest::qWaitFor([&] { return Log().size() >= count; }, ms);
  }
  // The same in one line, for comparisons that show what differs.
  QByteArray LogText() { return Log().join(" | "); }

  ~ClipboardOwner() {
    process.kill();
    process.waitForFinished();
  }

 private:
  QList<QByteArray> log_;
};

}  // namespace e2e
