// The app's one look: the palette, the dark theme built from it and the
// bundled fonts. Every colour constant screens share lives in ZrColors.
#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>
#include <QStringList>

class QApplication;

namespace zr {

// 32-bit ARGB values (0xAARRGGBB).
namespace ZrColors {
inline constexpr QRgb background = 0xFF10131A;       // surface: page and window background
inline constexpr QRgb surfaceLowest = 0xFF0B0E14;    // deepest panels, progress track, text on bright marks
inline constexpr QRgb surfaceLow = 0xFF191C22;       // card background
inline constexpr QRgb surface = 0xFF1D2026;          // raised cards, chips
inline constexpr QRgb surfaceHigh = 0xFF272A31;      // floating messages, shimmer start
inline constexpr QRgb surfaceHighest = 0xFF32353C;   // shimmer end, highest raised surfaces
inline constexpr QRgb outlineVariant = 0xFF2B2E3A;   // card borders (at 50 %), dividers
inline constexpr QRgb outline = 0xFF434656;          // faint text, lines and icons
inline constexpr QRgb text = 0xFFE1E2EB;             // body and display text
inline constexpr QRgb textSecondary = 0xFF9EA0B2;    // secondary text and icons
inline constexpr QRgb primary = 0xFFB8C3FF;          // icons and avatar letters
inline constexpr QRgb accent = 0xFF2E5CFF;           // buttons, section marks, selection
inline constexpr QRgb cyan = 0xFF00D7F4;             // cyan highlights, second chart series
inline constexpr QRgb up = 0xFF00E388;               // rising values
inline constexpr QRgb down = 0xFFFF6363;             // falling values, error notices
inline constexpr QRgb error = 0xFFFFB4AB;            // error texts of standard controls
inline constexpr QRgb accentLight = 0xFF82A4FF;      // links, small icons, pills
inline constexpr QRgb warning = 0xFFF2CA50;          // warnings and cautions
inline constexpr QRgb onBright = 0xFF000000;         // text on primary, secondary and error
inline constexpr QRgb veil = onBright;               // black veils and shadows (at partial alpha)
inline constexpr QRgb white = 0xFFFFFFFF;            // labels on accent buttons, base of white veils
inline constexpr QRgb textBright = 0xFFF0F0FF;       // sheet titles, labels of outlined and save buttons
inline constexpr QRgb textOnFill = 0xFFF5F6FA;       // labels of filled action buttons
inline constexpr QRgb accentHover = 0xFF4470FF;      // accent buttons under the mouse
inline constexpr QRgb accentDeep = 0xFF1B3BA8;       // far end of accent gradient cards
inline constexpr QRgb cyanBright = 0xFF00D8F6;       // news flash marks and timeline accents
inline constexpr QRgb upBright = 0xFF58FFA5;         // bullish marks in the news
inline constexpr QRgb upDeep = 0xFF005A34;           // dark green behind green badges
inline constexpr QRgb amber = 0xFFF59E0B;            // pending marks, the neutral sentiment band
inline constexpr QRgb skyBlue = 0xFF7CC4FF;          // team marks on the assets screen
inline constexpr QRgb errorPale = 0xFFFFDAD6;        // text on error-tinted boxes
inline constexpr QRgb hairline = 0x14FFFFFF;         // dividers on dark cards (white at 8 %)
inline constexpr QRgb hairlineFaint = 0x0FFFFFFF;    // faint dividers (white at 6 %)
// Verdicts of the economic calendar: a figure better or worse than forecast.
inline constexpr QRgb verdictBetter = 0xFF2EBD85;
inline constexpr QRgb verdictWorse = 0xFFF6465D;
// The liquidation screen's heat palette.
inline constexpr QRgb heatRed = 0xFFEF4444;          // liquidation totals, red heat cells
inline constexpr QRgb heatGreen = 0xFF10B981;        // green heat cells and figures
inline constexpr QRgb heatGreenDeep = 0xFF059669;    // far end of the green heat gradient
inline constexpr QRgb heatBarGreen = 0xFF34D399;     // long side of position bars
inline constexpr QRgb heatBarRed = 0xFFF87171;       // short side of position bars
inline constexpr QRgb headingGrey = 0xFF949AA8;      // table headings of the liquidation screen
inline constexpr QRgb highlightBlue = 0xFF688DFF;    // "LIVE" and "CORE" marks, highlighted figures
inline constexpr QRgb rowSurface = 0xFF151921;       // highlighted table rows
}  // namespace ZrColors

// A colour from an ARGB value, alpha kept (QColor(QRgb) drops it).
inline QColor argb(QRgb value) { return QColor::fromRgba(value); }
// The colour of `value` with the exact alpha `alpha` (0..255), e.g. the down
// colour at 0x66 is argb(ZrColors::down, 0x66).
inline QColor argb(QRgb value, int alpha) {
  QColor c = QColor::fromRgba(value);
  c.setAlpha(alpha);
  return c;
}

// The colour as a style-sheet value: "#RRGGBB" when opaque, else
// "rgba(r,g,b,a)" with the alpha as 0..255.
inline QString cssColor(QRgb value) {
  const QColor c = QColor::fromRgba(value);
  if (c.alpha() == 255) return c.name(QColor::HexRgb).toUpper();
  return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

// The colour as "#rrggbb", its alpha left out (rich text and style sheets
// that take the opacity elsewhere).
inline QString rgbHex(QRgb value) { return QColor::fromRgba(value).name(QColor::HexRgb); }

// The colour with its opacity set to `opacity` (0..1), rounded to the
// nearest alpha step: "0xFF2B2E3A at 50 %" is withOpacity(0xFF2B2E3A, 0.5).
QColor withOpacity(const QColor& color, qreal opacity);
inline QColor withOpacity(QRgb color, qreal opacity) { return withOpacity(argb(color), opacity); }

// The four font families of the app. The files register under their own
// family names; the app's names are mapped onto them by font substitution.
namespace ZrFonts {
inline constexpr const char* inter = "Inter";
inline constexpr const char* mono = "JetBrainsMono";
inline constexpr const char* display = "SpaceGrotesk";
inline constexpr const char* cjk = "NotoSansSC";

// Registers the bundled font files and the family substitutions once. Needs
// a QGuiApplication; called by buildZrTheme and by the text styles.
void ensureRegistered();
// The families the bundled files registered (empty before ensureRegistered).
QStringList registeredFamilies();
}  // namespace ZrFonts

struct ZrTheme {
  QPalette palette;
  QFont font;             // default text: Inter with the NotoSansSC fallback
  QString styleName;      // the widget style the palette is made for
  QColor dividerColor;
  int dividerThickness = 1;
};

// The app's only theme, whatever the system's light or dark setting.
ZrTheme buildZrTheme();
// Installs the theme on the application (style, palette and font).
void applyZrTheme(QApplication& app, const ZrTheme& theme);

}  // namespace zr
