// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Atoms by name on a connection of our own.

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace x11 {

// The atom named `name`; XCB_ATOM_NONE when the server gives no answer.
inline uint32_t InternAtom(xcb_connection_t* c, const char* name) {
  auto cookie = xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name);
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
  if (!reply) return XCB_ATOM_NONE;
  const uint32_t atom = reply->atom;
  std::free(reply);
  return atom;
}

}  // namespace x11
