// SPDX-License-Identifier: GPL-3.0-or-later
#include "keeper/keeper_process.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace keeper {
namespace {

// If /dev/null cannot be opened, the stream is left as it was.
void ToDevNull(int fd) {
  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null < 0) return;
  dup2(null, fd);
  close(null);
}

}  // namespace

bool ReadAll(int fd, std::string& out) {
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    // End of input; an empty text is accepted.
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    out.append(buffer, static_cast<std::size_t>(n));
  }
}

void LeaveCaller() {
  // The parent leaves with _exit so no stdio buffer or exit handler runs twice; the child is not a
  // group leader, so setsid can give it a new session.
  const pid_t pid = fork();
  if (pid < 0) std::exit(1);
  if (pid > 0) _exit(0);
  setsid();
  if (chdir("/") != 0) std::exit(1);
}

bool SayTaken() {
  if (std::fputs("ok\n", stdout) < 0 || std::fflush(stdout) != 0) return false;
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) ToDevNull(fd);
  return true;
}

}  // namespace keeper
