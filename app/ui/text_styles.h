// The three text styles every screen uses: ZrText::sans, ZrText::mono and
// ZrText::display. No text of the app is smaller than 12 logical pixels.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <optional>

namespace zr {

struct ZrTextStyle {
  QString family;         // "Inter", "JetBrainsMono" or "SpaceGrotesk"
  QString fallback;       // "NotoSansSC": glyphs the family lacks, such as Chinese
  qreal size = 13;        // logical pixels, already raised to the floor (drawn rounded to whole pixels)
  int weight = 400;       // 100..900
  QColor color;
  std::optional<qreal> height;         // line height as a multiple of the size
  std::optional<qreal> letterSpacing;  // extra logical pixels between letters
  // Every character drawn as itself, without ligatures or contextual forms:
  // for addresses, hashes and codes ("0x9d" never becomes "0×9d"). The
  // monospace face always draws this way.
  bool literal = false;

  // This style with `literal` set.
  ZrTextStyle literalGlyphs() const;

  // The font of the style (family with its fallback, size, weight, spacing).
  QFont font() const;
  // Line height in logical pixels: size x height when set, else the font's.
  qreal lineHeight() const;
};

// Named options of the styles (give them by name: {.color = ..., .weight = 700});
// the colour defaults to the body text colour 0xFFE1E2EB.
struct ZrTextOptions {
  std::optional<QColor> color{};
  std::optional<qreal> height{};
  std::optional<qreal> letterSpacing{};
  std::optional<int> weight{};
};
struct ZrSansOptions {
  std::optional<QColor> color{};
  std::optional<qreal> height{};
  std::optional<qreal> letterSpacing{};
  std::optional<qreal> size{};  // default 13
  std::optional<int> weight{};
};

struct ZrText {
  using Options = ZrTextOptions;
  using SansOptions = ZrSansOptions;

  // Inter, size 13 unless given, weight 400.
  static ZrTextStyle sans(const SansOptions& options = {});
  // JetBrainsMono at the size, weight 400.
  static ZrTextStyle mono(qreal size, const Options& options = {});
  // SpaceGrotesk at the size, weight 600.
  static ZrTextStyle display(qreal size, const Options& options = {});

  // The size floor: sizes below 12 become 12, larger ones pass unchanged.
  static qreal _fs(qreal size);
};

}  // namespace zr
