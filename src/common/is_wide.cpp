// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/is_wide.h"

namespace common {
namespace {
#include "wide_table.inc"
}  // namespace

// One bit per code unit, eight units to a table byte: unit 0x3042 reads bit 2 of entry 0x608.
bool IsWideUnit(char16_t unit) { return (kWideTable[unit >> 3] >> (unit & 7)) & 1u; }

bool IsWide(QStringView text, qsizetype position) {
  if (position < 1 || position > text.size()) return false;
  return IsWideUnit(text[position - 1].unicode());
}

}  // namespace common
