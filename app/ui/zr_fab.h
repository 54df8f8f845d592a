// The floating extended button: a white glyph and text on the accent, kept
// 20 pixels from the bottom right of its screen.
#pragma once

#include "ui/zr_glyph.h"

#include <QString>

class QPushButton;
class QWidget;

namespace zr {

// Made on `screen`; the glyph `glyph` of the painter `paint` is drawn 20
// pixels wide in white before the text.
QPushButton* makeFab(QWidget* screen, ZrGlyph::Painter paint, const QString& glyph, const QString& text,
                     const QString& objectName);

}  // namespace zr
