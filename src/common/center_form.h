// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/geometry.h"

#include <QSize>

class QWidget;

namespace common {

// Moves `form` so that its outer frame sits in the middle of the primary screen.
void CenterForm(QWidget& form, const ScreenInfo& screen);
// The same for an outer size other than the current one: a window centred
// before the window manager framed it is centred again as framed.
void CenterForm(QWidget& form, const ScreenInfo& screen, QSize outer);

}  // namespace common
