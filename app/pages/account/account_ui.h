// Building blocks of the account screens: setting rows and cards and the red
// action cards.
#pragma once

#include "ui/zr_screen_frame.h"

#include <QString>

#include <functional>

namespace zr {

class ZrCard;

// A setting row: label left, value right-aligned on one line with an
// ellipsis, an optional chevron; tappable when `onTap` is given.
ZrCard* makeRow(const QString& label, const QString& value, bool chevron,
                std::function<void()> onTap = {});

// A full-width red card with centred text (log out, delete account).
ZrCard* makeRedButton(const QString& text, std::function<void()> onTap);

}  // namespace zr
