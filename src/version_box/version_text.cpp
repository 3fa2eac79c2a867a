// SPDX-License-Identifier: GPL-3.0-or-later
#include "version_box/version_text.h"

namespace version_box {

// Widths are minimums: arg pads with zeros but never cuts, so minor 123 stays "123".
QString VersionText(int major, int minor, int revision) {
  return QStringLiteral("Version %1.%2.%3")
      .arg(major)
      .arg(minor, 2, 10, QLatin1Char('0'))
      .arg(revision, 4, 10, QLatin1Char('0'));
}

}  // namespace version_box
