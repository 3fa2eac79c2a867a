// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The column rule: whether a UTF-16 code unit takes two columns of the
// fixed-pitch text box. A unit with a code page 932 code takes the width of
// its code (two-byte code or NUL: wide; one byte: narrow); one without a code
// takes the width the box draws it with (East Asian Wide or Fullwidth: wide).

#include <QStringView>

namespace common {

// One code unit; surrogate halves are narrow. A constant-time table lookup.
bool IsWideUnit(char16_t unit);

// `position` is 1-based; beyond the end of `text` the result is false.
bool IsWide(QStringView text, qsizetype position);

}  // namespace common
