// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// KWin scripts for tests under scripts/kdesession.sh: load one over KWin's
// D-Bus interface, run it, and read what it printed from KWin's log.

#include "x11_session.h"  // e2e::Run

#include <QFile>
#include <QRegularExpression>
#include <QUuid>

namespace e2e::kwin {

// Runs `body` (JavaScript with `workspace` in scope; `say(text)` prints a line
// for the caller; `windows()` lists the windows and `activate(w)` focuses one)
// and returns the lines it said, once it said "end".
inline QStringList Script(const QString& body) {
  const QString name = QStringLiteral("taltrove_%1").arg(QUuid::createUuid().toString(QUuid::Id128));
  const QString path = qEnvironmentVariable("TALTROVE_KWIN_SCRIPTS") + u'/' + name + QStringLiteral(".js");
  {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {};
    // windows() and activate(w) in the names of the running KWin: KWin 6
    // renamed clientList() and activeClient.
    file.write(QStringLiteral("function say(text) { print('%1 ' + text); }\n"
                              "function windows() {\n"
                              "  return workspace.windowList !== undefined ? workspace.windowList() : workspace.clientList();\n"
                              "}\n"
                              "function activate(w) {\n"
                              "  if (workspace.activeWindow !== undefined) workspace.activeWindow = w; else workspace.activeClient = w;\n"
                              "}\n"
                              "%2\nsay('end');\n")
                   .arg(name, body)
                   .toUtf8());
    file.setPermissions(file.permissions() | QFile::ReadOther);
  }
  // KWin's bus takes only KWin's user.
  QStringList command = qEnvironmentVariable("TALTROVE_AS_COMPOSITOR_USER").split(u' ', Qt::SkipEmptyParts);
  command << QStringLiteral("gdbus") << QStringLiteral("call") << QStringLiteral("--address")
          << qEnvironmentVariable("TALTROVE_KWIN_BUS") << QStringLiteral("--dest") << QStringLiteral("org.kde.KWin")
          << QStringLiteral("--object-path") << QStringLiteral("/Scripting") << QStringLiteral("--method");
  const auto call = [&](const QStringList& method) {
    QStringList args = command + method;
    const QString program = args.takeFirst();
    return Run(program, args);
  };
  call({QStringLiteral("org.kde.kwin.Scripting.loadScript"), path, name});
  call({QStringLiteral("org.kde.kwin.Scripting.start")});
  QStringList said;
  const QString marker = QStringLiteral("js: ") + name + u' ';
  (void)QTest::qWaitFor(
      [&] {
        QFile log(qEnvironmentVariable("TALTROVE_KWIN_LOG"));
        if (!log.open(QIODevice::ReadOnly)) return false;
        said.clear();
        for (const QString& line : QString::fromUtf8(log.readAll()).split(u'\n'))
          if (line.startsWith(marker)) said << line.mid(marker.size());
        return said.contains(QStringLiteral("end"));
      },
      5000);
  call({QStringLiteral("org.kde.kwin.Scripting.unloadScript"), name});
  QFile::remove(path);
  said.removeAll(QStringLiteral("end"));
  return said;
}

// The process ids of the windows KWin manages.
inline QList<qint64> WindowPids() {
  QList<qint64> pids;
  for (const QString& line : Script(QStringLiteral("for (const c of windows()) say(c.pid);")))
    pids << line.toLongLong();
  return pids;
}

// Gives the focus to the window of `pid`, as a click on it would.
inline void Activate(qint64 pid) {
  Script(QStringLiteral("for (const c of windows()) if (c.pid == %1) activate(c);").arg(pid));
}

// Asks the window of `pid` to close, as its title bar's button does.
inline void Close(qint64 pid) {
  Script(QStringLiteral("for (const c of windows()) if (c.pid == %1) c.closeWindow();").arg(pid));
}

// The width of the client area of the window of `pid`, without any frame KWin
// draws, in logical pixels; -1 when none. KWin 5 names no client geometry: its
// buffer geometry is the client's surface. A frame the client draws itself is
// part of the client area to KWin.
inline int ClientWidth(qint64 pid) {
  const QStringList said = Script(QStringLiteral("for (const c of windows()) if (c.pid == %1)\n"
                                                 "  say((c.clientGeometry !== undefined ? c.clientGeometry : c.bufferGeometry).width);")
                                      .arg(pid));
  return said.isEmpty() ? -1 : qRound(said.constFirst().toDouble());
}

}  // namespace e2e::kwin
