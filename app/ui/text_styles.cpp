#include "ui/text_styles.h"

#include "ui/theme.h"

#include <QFontMetricsF>

#include <algorithm>

namespace zr {

namespace {

ZrTextStyle make(const char* family, qreal size, int weight, const std::optional<QColor>& color,
                 const std::optional<qreal>& height, const std::optional<qreal>& letterSpacing) {
  ZrFonts::ensureRegistered();
  ZrTextStyle s;
  s.family = QString::fromLatin1(family);
  s.fallback = QString::fromLatin1(ZrFonts::cjk);
  s.size = ZrText::_fs(size);
  s.weight = weight;
  s.color = color.value_or(argb(ZrColors::text));
  s.height = height;
  s.letterSpacing = letterSpacing;
  return s;
}

}  // namespace

QFont ZrTextStyle::font() const {
  QFont f;
  // Devanagari (Hindi) comes from a family with a real bold face; the
  // system's own fallback may be a font of one weight.
  // A family the app names without spaces ("JetBrainsMono") is named by the
  // face it stands for: Qt tries every family of the list before their
  // substitutes, so a real family further on would otherwise win. The app's
  // own name is left out: Qt would look for a family of that name first and,
  // finding none, sort the system's fonts for it at every new font.
  QStringList families;
  const QStringList faces = QFont::substitutes(family);
  for (const QString& face : faces) {
    // Qt keeps substitutes in lower case; name the face as its file does.
    const QStringList bundled = ZrFonts::registeredFamilies();
    const auto it = std::find_if(bundled.begin(), bundled.end(), [&](const QString& name) {
      return name.compare(face, Qt::CaseInsensitive) == 0;
    });
    families << (it != bundled.end() ? *it : face);
  }
  if (families.isEmpty()) families << family;
  families << fallback << QStringLiteral("Noto Sans Devanagari");
  f.setFamilies(families);
  // Qt draws text at whole pixel sizes: 12.5 is drawn at 13.
  f.setPixelSize(qMax(1, qRound(size)));
  f.setWeight(QFont::Weight(qBound(1, weight, 1000)));
  if (letterSpacing) f.setLetterSpacing(QFont::AbsoluteSpacing, *letterSpacing);
  // The monospace face draws figures, addresses and hashes, and a literal
  // style draws them in any face: without shaping the faces' ligatures and
  // contextual alternates stay off, so "0x9d2f" is not drawn "0×9d2f" and
  // ">=" stays two characters. (Scripts that need shaping keep it.)
  if (literal || family == QLatin1String(ZrFonts::mono)) f.setStyleStrategy(QFont::PreferNoShaping);
  return f;
}

ZrTextStyle ZrTextStyle::literalGlyphs() const {
  ZrTextStyle s = *this;
  s.literal = true;
  return s;
}

qreal ZrTextStyle::lineHeight() const {
  if (height) return size * *height;
  return QFontMetricsF(font()).height();
}

qreal ZrText::_fs(qreal size) { return size < 12 ? 12 : size; }

ZrTextStyle ZrText::sans(const SansOptions& o) {
  return make(ZrFonts::inter, o.size.value_or(13), o.weight.value_or(400), o.color, o.height,
              o.letterSpacing);
}

ZrTextStyle ZrText::mono(qreal size, const Options& o) {
  return make(ZrFonts::mono, size, o.weight.value_or(400), o.color, o.height, o.letterSpacing);
}

ZrTextStyle ZrText::display(qreal size, const Options& o) {
  return make(ZrFonts::display, size, o.weight.value_or(600), o.color, o.height, o.letterSpacing);
}

}  // namespace zr
