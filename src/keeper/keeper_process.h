// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the keeper does as a process, whichever window system it serves.

#include <chrono>
#include <string>

namespace keeper {

// A requestor that stops taking a long answer is given up on after this long.
inline constexpr std::chrono::seconds kStalledTransfer{10};

// Everything on `fd` up to its end; false on a read error.
bool ReadAll(int fd, std::string& out);

// Detaches from the caller: it may end at once, and its session, terminal
// and signals no longer reach here.
void LeaveCaller();

// Tells the caller the clipboard is ours ("ok" on standard output), then lets
// go of the standard streams, which may be the caller's. False when the
// caller could not be told.
bool SayTaken();

}  // namespace keeper
