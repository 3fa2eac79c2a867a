// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's icon and the Japanese fonts its windows ask for, with
// metric-compatible replacements: fontconfig does not alias the Windows
// names by itself.

#include <QFont>
#include <QIcon>

namespace common {

// Fixed pitch: half-width cell 90 twips, full-width 180 twips.
QFont TextBoxFont();

// Proportional, for the version box's title.
QFont TitleFont();

// Drawn at 16, 32 and 48 pixels from resources/taltrove.svg.
QIcon ProgramIcon();

// Style, icon and Japanese texts for Qt's own dialogs, as the program sets them up.
void SetUpApplication();

}  // namespace common
