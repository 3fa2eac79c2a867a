// SPDX-License-Identifier: GPL-3.0-or-later
#include "keeper/selection_text.h"

#include "common/clipboard_types.h"

#include <cstdint>

namespace keeper {

namespace {
using clipboard_types::kString;
using clipboard_types::kText;
using clipboard_types::kTextPlainUtf8;
using clipboard_types::kUtf8String;
constexpr auto& kAllTargets = clipboard_types::kX11KeeperOffered;
}  // namespace

std::optional<std::string> Latin1(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto byte = static_cast<std::uint8_t>(utf8[i]);
    if (byte < 0x80) {
      out.push_back(static_cast<char>(byte));
      continue;
    }
    // Only C2 and C3 lead bytes encode U+0080..U+00FF.
    if ((byte != 0xC2 && byte != 0xC3) || i + 1 >= utf8.size()) return std::nullopt;
    const auto next = static_cast<std::uint8_t>(utf8[i + 1]);
    // The second byte must be a continuation byte, 10xxxxxx; anything else is not UTF-8.
    if ((next & 0xC0) != 0x80) return std::nullopt;
    // C3 A9 gives (3 << 6) | 0x29 = 0xE9; C2 A0 gives (2 << 6) | 0x20 = 0xA0.
    out.push_back(static_cast<char>(((byte & 0x03) << 6) | (next & 0x3F)));
    ++i;
  }
  return out;
}

// utf8_ is declared before latin1_, so it is filled first and Latin1 reads it, not the moved-from
// parameter.
SelectionText::SelectionText(std::string utf8) : utf8_(std::move(utf8)), latin1_(Latin1(utf8_)) {}

std::optional<TextTarget> SelectionText::TargetNamed(std::string_view name) {
  if (name == kUtf8String) return TextTarget::Utf8String;
  if (name == kTextPlainUtf8) return TextTarget::TextPlainUtf8;
  if (name == kString) return TextTarget::String;
  if (name == kText) return TextTarget::Text;
  return std::nullopt;
}

// The answers view utf8_ and latin1_, so they hold only while this object lives.
std::optional<Answer> SelectionText::AnswerFor(TextTarget target) const {
  switch (target) {
    case TextTarget::Utf8String:
      return Answer{kUtf8String, utf8_};
    case TextTarget::TextPlainUtf8:
      return Answer{kTextPlainUtf8, utf8_};
    case TextTarget::String:
      if (!latin1_) return std::nullopt;
      return Answer{kString, *latin1_};
    case TextTarget::Text:
      // The owner picks the encoding of TEXT: the plainest one that holds the text.
      if (latin1_) return Answer{kString, *latin1_};
      return Answer{kUtf8String, utf8_};
  }
  // Reached only by a value outside the four enumerators.
  return std::nullopt;
}

// TEXT stays listed without a Latin-1 form, since AnswerFor then gives it as UTF8_STRING.
std::span<const std::string_view> SelectionText::Targets() const {
  // STRING comes last, to be left off.
  return std::span(kAllTargets).first(latin1_ ? kAllTargets.size() : kAllTargets.size() - 1);
}

// With 10 bytes and chunk 4 the calls give 4, 4 and 2 bytes, then the empty piece, then nullopt;
// empty data gives the empty piece at once.
std::optional<std::string_view> IncrPieces::Next() {
  if (closed_) return std::nullopt;
  if (offset_ >= data_.size()) {
    closed_ = true;
    return std::string_view{};
  }
  const std::string_view piece = data_.substr(offset_, chunk_);
  offset_ += piece.size();
  return piece;
}

}  // namespace keeper
