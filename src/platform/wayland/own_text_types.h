// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The types our offers of text carry, best first; UTF-8 under every one, as
// senders write it under the bare "text/plain" in practice. Plain C++: the
// keeper offers the same.

namespace wayland {

inline constexpr const char* kOwnTextTypes[] = {"text/plain;charset=utf-8", "UTF8_STRING", "text/plain", "TEXT"};

}  // namespace wayland
