// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The names of the clipboard's text types (X11 atoms and MIME types alike)
// and the orders in which the program and the keeper read and offer them,
// and which offers are never read.
// Standard C++ only: the keeper, which has no Qt, spells them from here too.

#include <algorithm>
#include <array>
#include <string_view>

namespace clipboard_types {

// Character arrays, so that C interfaces take them as they are; the lists
// below view whole arrays, so each element's data() ends in a NUL as well.
inline constexpr char kUtf8String[] = "UTF8_STRING";
inline constexpr char kTextPlainUtf8[] = "text/plain;charset=utf-8";
inline constexpr char kTextPlain[] = "text/plain";
inline constexpr char kText[] = "TEXT";
inline constexpr char kString[] = "STRING";  // ISO 8859-1 only
inline constexpr char kCompoundText[] = "COMPOUND_TEXT";
// Password managers offer this type beside the texts they copy.
inline constexpr char kPasswordManagerHint[] = "x-kde-passwordManagerHint";

// Reading an X11 owner, best first: UTF-8 under X11's own name, then the MIME
// names (senders write UTF-8 under the bare one in practice); STRING last, as
// it loses what Latin-1 lacks. TEXT is not asked for: its encoding is the
// owner's choice.
inline constexpr std::array<std::string_view, 4> kX11ReadOrder{kUtf8String, kTextPlainUtf8, kTextPlain, kString};

// Reading a Wayland offer, best first: the MIME name Wayland programs use,
// then X11's names as XWayland passes them on; STRING, the one Latin-1 type,
// last.
inline constexpr std::array<std::string_view, 5> kWaylandReadOrder{kTextPlainUtf8, kUtf8String, kTextPlain, kText,
                                                                   kString};

// What the program and the keeper offer on Wayland, best first: UTF-8 under
// every name a reader may look for; no STRING, which would have to be Latin-1.
inline constexpr std::array<std::string_view, 4> kWaylandOffered{kTextPlainUtf8, kUtf8String, kTextPlain, kText};

// What the keeper lists under TARGETS on X11, best first. STRING goes last:
// the keeper leaves it off when the text does not fit Latin-1.
inline constexpr std::array<std::string_view, 4> kX11KeeperOffered{kUtf8String, kTextPlainUtf8, kText, kString};

// Requests for these ask the program, as the clipboard's X11 owner, for its
// text (a text/plain with parameters does too); order does not matter.
// Nobody here offers COMPOUND_TEXT, but older programs ask for it to paste.
inline constexpr std::array<std::string_view, 5> kRequestedAsText{kUtf8String, kString, kText, kCompoundText,
                                                                  kTextPlain};

// True for a requested target (an X11 atom name) that carries the text
// itself, not a list of forms or a timestamp.
constexpr bool RequestsText(std::string_view target) {
  if (std::ranges::find(kRequestedAsText, target) != kRequestedAsText.end()) return true;
  const std::string_view plain = kTextPlain;
  return target.starts_with(plain) && target.size() > plain.size() && target[plain.size()] == ';';
}

// Whether an offer of these types (a list of names exactly as offered: X11
// atom names, MIME types) is one the watch leaves alone. Password managers
// mark their copies with the hint; its presence is enough, whatever value it
// would give, so a reader need not fetch the value and trust it.
template <typename Names>
bool MarkedByPasswordManager(const Names& offered) {
  return std::ranges::any_of(offered, [](const auto& name) { return name == kPasswordManagerHint; });
}

// A reader of our own kind finds a text type in whatever we offer.
static_assert(std::ranges::all_of(kWaylandOffered, [](std::string_view type) {
  return std::ranges::find(kWaylandReadOrder, type) != kWaylandReadOrder.end();
}));
static_assert(kX11KeeperOffered.back() == kString);

}  // namespace clipboard_types
