// SPDX-License-Identifier: GPL-3.0-or-later
// taltrove-keeper keeps a text on the clipboard once the program that put it
// there has ended, since the window system forgets a clipboard with its
// owner. It reads the text (UTF-8) on standard input, leaves the caller's
// session, takes the clipboard, says "ok" on standard output, and then
// serves the text until another program takes the clipboard.
//
// Usage: taltrove-keeper [--wayland] < text
// X11 by default; --wayland keeps it on the Wayland seat through data control.

#include "keeper/keeper_process.h"
#include "keeper/wayland_keeper.h"
#include "keeper/x11_keeper.h"

#include <unistd.h>

#include <csignal>
#include <string>
#include <string_view>

int main(int argc, char** argv) {
  // Nothing of the caller's stays open here, least of all its display connection.
  close_range(3, ~0U, 0);
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGHUP, SIG_IGN);

  const std::string_view mode = argc > 1 ? argv[1] : "";
  if (argc > 2 || (!mode.empty() && mode != "--wayland")) return 2;

  std::string text;
  if (!keeper::ReadAll(STDIN_FILENO, text)) return 1;
  keeper::LeaveCaller();
  return mode == "--wayland" ? keeper::KeepOnWayland(std::move(text)) : keeper::KeepOnX11(std::move(text));
}
