// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Keeps a text on the X11 clipboard: takes CLIPBOARD, says so (SayTaken), and
// answers requests until another client takes the clipboard or a clipboard
// manager has saved the text. Never waits on a requestor.

#include <string>

namespace keeper {

// `utf8` is the text. The exit status: 0 once the keeping ended as it should.
int KeepOnX11(std::string utf8);

}  // namespace keeper
