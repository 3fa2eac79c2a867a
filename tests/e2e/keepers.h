// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Finds the keeper processes of one test session: other sessions may run on
// the machine at the same time, each with its own display. Also: how many
// times the exit tests end the program a row, which polling clipboard manager
// the release has, and what clipboard managers need of a session.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <vector>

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

// What a clipboard manager finds in a desktop session: a session bus (xfce4-
// clipman keeps its settings through it and, since 1.6.6, quits at once
// without one) and a home of its own. Test sessions run side by side, and
// two parcellites in one home take each other's pipes and abort.
class ManagerSession {
 public:
  ManagerSession() = default;
  ManagerSession(const ManagerSession&) = delete;
  ManagerSession& operator=(const ManagerSession&) = delete;
  ~ManagerSession() {
    if (bus_.state() == QProcess::NotRunning) return;
    bus_.terminate();
    if (!bus_.waitForFinished(3000)) bus_.kill();
    bus_.waitForFinished();
  }
  bool Start() {
    bus_.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                QStringLiteral("--print-address=1")});
    if (!bus_.waitForStarted()) return false;
    while (!bus_.canReadLine()) {
      if (!bus_.waitForReadyRead(5000)) return false;
    }
    address_ = QString::fromUtf8(bus_.readLine().trimmed());
    return !address_.isEmpty();
  }
  // `process`, started next, talks to the bus and has a fresh home.
  void Give(QProcess& process) {
    homes_.push_back(std::make_unique<QTemporaryDir>());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
    environment.insert(QStringLiteral("HOME"), homes_.back()->path());
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
      environment.remove(QString::fromLatin1(name));
    process.setProcessEnvironment(environment);
  }

 private:
  QProcess bus_;
  QString address_;
  std::vector<std::unique_ptr<QTemporaryDir>> homes_;
};

}  // namespace e2e
