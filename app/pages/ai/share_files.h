// Pieces the poster shares have in common: the notice after a fallback save;
// handing the PNG to the share facility is in platform/share_files.
#pragma once

#include "platform/share_files.h"

#include <QString>

#include <optional>

class QWidget;

namespace zr {

// The notice after a fallback save: the saved path in `ai_share_saved_hint`,
// or `ai_share_failed` when nothing was saved; 4 s on ZrColors::surfaceHighest.
void showSaveNotice(QWidget* screen, const std::optional<QString>& savedPath);

}  // namespace zr
