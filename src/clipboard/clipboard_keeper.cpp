// SPDX-License-Identifier: GPL-3.0-or-later
#include "clipboard/clipboard_keeper.h"

#include "common/unique_fd.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace clipboard {

namespace {

constexpr char kKeeperName[] = "taltrove-keeper";

bool WriteAll(int fd, const char* data, qsizetype size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, static_cast<size_t>(size));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= n;
  }
  return true;
}

int MsLeft(const std::chrono::steady_clock::time_point end) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

QString ClipboardKeeperPath() {
  const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(kKeeperName));
  if (QFileInfo(beside).isExecutable()) return beside;
  const QString installed = QStringLiteral(TALTROVE_KEEPER_INSTALLED);
  if (QFileInfo(installed).isExecutable()) return installed;
  return {};
}

bool StartClipboardKeeper(const QString& path, const QByteArray& utf8, std::chrono::milliseconds deadline,
                          KeeperSession session) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  // The text travels in an anonymous in-memory file on the keeper's standard
  // input: never on a command line or in the environment, where other users
  // could read it, and written whole without waiting for the reader.
  UniqueFd text(memfd_create("taltrove-text", MFD_CLOEXEC));
  if (text.get() < 0 || !WriteAll(text.get(), utf8.constData(), utf8.size()) || lseek(text.get(), 0, SEEK_SET) != 0)
    return false;
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return false;
  UniqueFd answer(pipeFds[0]);
  UniqueFd answerEnd(pipeFds[1]);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, text.get(), STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, answerEnd.get(), STDOUT_FILENO);
  // Signals blocked on this thread would stay blocked in the keeper for good.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  const QByteArray program = QFile::encodeName(path);
  char wayland[] = "--wayland";
  char* argv[] = {const_cast<char*>(kKeeperName), session == KeeperSession::Wayland ? wayland : nullptr, nullptr};
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, program.constData(), &actions, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  text.reset();
  answerEnd.reset();
  if (spawned != 0) return false;

  // "ok" once the keeper owns the clipboard; end of file when it gave up.
  QByteArray said;
  while (!said.contains('\n')) {
    pollfd p{answer.get(), POLLIN, 0};
    const int ready = poll(&p, 1, MsLeft(end));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char buffer[16];
    const ssize_t n = read(answer.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    said.append(buffer, n);
  }
  // The process started here leaves at once for a detached child; reap it.
  // One that is still there at the deadline is stuck before detaching.
  while (waitpid(pid, nullptr, WNOHANG) == 0) {
    if (MsLeft(end) == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      break;
    }
    usleep(1000);
  }
  return said == "ok\n";
}

}  // namespace clipboard
