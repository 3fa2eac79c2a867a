// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace version_box {

// "Version " + major as "0.", minor as "00." and revision as "0000": leading
// zeros up to the width, longer numbers in full. 2.4.17 -> "Version 2.04.0017".
QString VersionText(int major, int minor, int revision);

}  // namespace version_box
