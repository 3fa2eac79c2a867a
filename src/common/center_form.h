#pragma once

#include "platform/platform.h"

class QWidget;

namespace common {

// Moves `form` so that its outer frame sits in the middle of the primary screen.
void CenterForm(QWidget& form, const ScreenInfo& screen);

}  // namespace common
