#pragma once

#include <QIcon>

namespace tavrin::panel {

// The application icon: a hand-held light meter with its display, under a lit LED.
QIcon AppIcon();

}  // namespace tavrin::panel
