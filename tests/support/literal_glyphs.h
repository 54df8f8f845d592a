// Whether a text is drawn one glyph per character, each the character's own
// glyph of the face it is drawn in: no ligature merged two characters and no
// contextual form replaced one ("0x9d" drawn "0×9d").
#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QRawFont>
#include <QString>
#include <QTextLayout>

namespace zr::test {

struct DrawnGlyphs {
  int characters = 0;
  int glyphs = 0;
  bool ownGlyphs = true;  // every glyph is its character's own
};

inline DrawnGlyphs drawnGlyphs(const QFont& font, const QString& text) {
  QTextLayout layout(text, font);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  DrawnGlyphs out;
  out.characters = int(text.size());
  for (const QGlyphRun& run : layout.glyphRuns()) {
    const QList<quint32> drawn = run.glyphIndexes();
    out.glyphs += int(drawn.size());
  }
  // The characters' own glyphs, each looked up alone in the face that drew
  // the text (one face for these Latin texts).
  const QList<QGlyphRun> runs = layout.glyphRuns();
  if (runs.size() == 1) {
    const QList<quint32> own = runs.first().rawFont().glyphIndexesForString(text);
    out.ownGlyphs = runs.first().glyphIndexes() == own;
  } else {
    out.ownGlyphs = false;
  }
  return out;
}

}  // namespace zr::test
