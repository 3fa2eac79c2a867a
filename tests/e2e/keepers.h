// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Finds the keeper processes of one test session: other sessions may run on
// the machine at the same time, each with its own display. And how many
// times the exit tests end the program a row.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>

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

}  // namespace e2e
