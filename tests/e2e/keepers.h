// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Finds the keeper processes of one test session: other sessions may run on
// the machine at the same time, each with its own display. And how many
// times the exit tests end the program a row, and which clipboard manager
// that polls the release has, and a session bus for the managers.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QStringList>

namespace e2e {

// Live keepers whose environment holds `entry` ("DISPLAY=:5", "WAYLAND_DISPLAY=...").
inline QList<int> KeepersWith(const QByteArray& entry) {
  QList<int> pids;
  for (const QString& name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    bool number = false;
    const int pid = name.toInt(&number);
    if (!number) continue;
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != "taltrove-keeper") continue;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.open(QIODevice::ReadOnly) && stat.readAll().contains(") Z ")) continue;  // ended, not yet reaped
    QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
    if (environ.open(QIODevice::ReadOnly) && environ.readAll().split('\0').contains(entry)) pids.append(pid);
  }
  return pids;
}

// Many exits in a row weigh other programs' timing; under the sanitizers one
// a row is enough to show the program's own faults, and far quicker.
constexpr int ExitRuns(int plain) {
#ifdef TALTROVE_SANITIZED
  return plain > 0 ? 1 : 0;
#else
  return plain;
#endif
}

// A clipboard manager that reads the clipboard on a timer, not on change
// notices. Debian 12 packages parcellite; Debian 13 only ClipIt, whose
// `clipit` shows a notice that it is deprecated and the manager itself is
// `clipit.real`. With none installed the name to ask for is parcellite's.
struct Program {
  QString command;
  QStringList args;
};
inline Program PollingManager() {
  for (const char* command : {"parcellite", "clipit.real"}) {
    if (!QStandardPaths::findExecutable(QString::fromLatin1(command)).isEmpty())
      return {QString::fromLatin1(command), {QStringLiteral("-n")}};  // no tray icon
  }
  return {QStringLiteral("parcellite"), {QStringLiteral("-n")}};
}

// A session bus of the test's own, as a desktop has: xfce4-clipman keeps its
// settings through it and, since 1.6.6, quits at once without one.
class SessionBus {
 public:
  SessionBus() = default;
  SessionBus(const SessionBus&) = delete;
  SessionBus& operator=(const SessionBus&) = delete;
  ~SessionBus() {
    if (daemon_.state() == QProcess::NotRunning) return;
    daemon_.terminate();
    if (!daemon_.waitForFinished(3000)) daemon_.kill();
    daemon_.waitForFinished();
  }
  bool Start() {
    daemon_.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                   QStringLiteral("--print-address=1")});
    if (!daemon_.waitForStarted()) return false;
    while (!daemon_.canReadLine()) {
      if (!daemon_.waitForReadyRead(5000)) return false;
    }
    address_ = QString::fromUtf8(daemon_.readLine().trimmed());
    return !address_.isEmpty();
  }
  // Programs `process` starts from now on talk to this bus.
  void Give(QProcess& process) const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
    process.setProcessEnvironment(environment);
  }

 private:
  QProcess daemon_;
  QString address_;
};

}  // namespace e2e
