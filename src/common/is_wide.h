// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The column rule: whether a UTF-16 code unit takes two columns of the
// fixed-pitch text box, judged by its code in code page 932 as Windows
// converts it (two-byte code or NUL: wide; one byte or unencodable: narrow).

#include <QStringView>

namespace common {

// One code unit; surrogate halves are narrow. A constant-time table lookup.
bool IsWideUnit(char16_t unit);

// `position` is 1-based; beyond the end of `text` the result is false.
bool IsWide(QStringView text, qsizetype position);

}  // namespace common
