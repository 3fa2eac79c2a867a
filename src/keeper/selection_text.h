// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the keeper answers for each text target, and how a long answer is cut
// into INCR pieces. Plain data in, plain data out: no X connection here.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace keeper {

// The text targets the keeper serves; everything else is refused.
enum class TextTarget { Utf8String, TextPlainUtf8, String, Text };

struct Answer {
  std::string_view type;  // atom name of the property type
  std::string_view data;  // format 8
};

class SelectionText {
 public:
  explicit SelectionText(std::string utf8);

  // The target's atom name as a requestor spells it, or nullopt for a
  // target that is not text.
  static std::optional<TextTarget> TargetNamed(std::string_view name);

  // The answer for a text target; nullopt when the text cannot be given in
  // that form (STRING is ISO 8859-1 only).
  std::optional<Answer> AnswerFor(TextTarget target) const;

  // The text targets worth listing under TARGETS, in order of preference.
  std::span<const std::string_view> Targets() const;

 private:
  std::string utf8_;
  std::optional<std::string> latin1_;
};

// The ISO 8859-1 form of UTF-8 text; nullopt when a character lies outside
// it or the bytes are not UTF-8.
std::optional<std::string> Latin1(std::string_view utf8);

// One INCR transfer: the answer goes out in pieces of at most `chunk` bytes,
// each after the requestor deleted the previous one, and ends with an empty
// piece.
class IncrPieces {
 public:
  IncrPieces(std::string_view data, std::size_t chunk) : data_(data), chunk_(chunk == 0 ? 1 : chunk) {}
  // The piece to write now; nullopt once the closing empty piece went out.
  std::optional<std::string_view> Next();

 private:
  std::string_view data_;
  std::size_t chunk_;
  std::size_t offset_ = 0;
  bool closed_ = false;
};

}  // namespace keeper
