// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small xcb helpers shared by the program and the keeper: plain xcb, no Qt.

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace x11 {

// xcb hands out replies and events allocated with malloc: freed with free().
struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
template <class T>
using Owned = std::unique_ptr<T, FreeDeleter>;

// The atom named `name`; XCB_ATOM_NONE when the server gives no answer.
inline uint32_t InternAtom(xcb_connection_t* c, std::string_view name) {
  Owned<xcb_intern_atom_reply_t> reply(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(name.size()), name.data()), nullptr));
  return reply ? reply->atom : uint32_t{XCB_ATOM_NONE};
}

}  // namespace x11
