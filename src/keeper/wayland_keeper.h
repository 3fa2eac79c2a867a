// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Keeps a text on a Wayland seat's clipboard through data control (which
// needs no window and no keyboard focus): offers it, says so (SayTaken), and
// serves every paste until another program takes the clipboard. Never waits
// on a paster.

#include <string>

namespace keeper {

// `utf8` is the text; the seat is the compositor's first. The exit status: 0
// once the keeping ended as it should.
int KeepOnWayland(std::string utf8);

}  // namespace keeper
