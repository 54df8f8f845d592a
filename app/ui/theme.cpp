#include "ui/theme.h"

#include <QApplication>
#include <QDirIterator>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QResource>
#include <QStyle>
#include <QStyleFactory>
#include <QDir>

#if defined(__linux__)
#  include <link.h>
#  include <sys/mman.h>
#  include <unistd.h>
#endif

namespace zr {

QColor withOpacity(const QColor& color, qreal opacity) {
  QColor c = color;
  c.setAlpha(qBound(0, qRound(255.0 * qBound(0.0, opacity, 1.0)), 255));
  return c;
}

namespace ZrFonts {
namespace {
bool g_registered = false;
QStringList g_families;

#if defined(__linux__)
// Whether [first, end) lies in a read-only segment of a loaded library or
// program: pages mapped from its file and never written.
bool inReadOnlySegment(quintptr first, quintptr end) {
  struct Range {
    quintptr first, end;
    bool found;
  } range{first, end, false};
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        auto* r = static_cast<Range*>(data);
        for (int i = 0; i < info->dlpi_phnum; ++i) {
          const ElfW(Phdr)& ph = info->dlpi_phdr[i];
          if (ph.p_type != PT_LOAD || (ph.p_flags & PF_W)) continue;
          const quintptr start = info->dlpi_addr + ph.p_vaddr;
          if (r->first >= start && r->end <= start + ph.p_memsz) r->found = true;
        }
        return r->found ? 1 : 0;
      },
      &range);
  return range.found;
}
#endif

// Gives back the pages of a font file read in place from the library once
// the font database has read it. They lie in the library's read-only data,
// which is never written, so the pages dropped are the file's own and come
// back from it on the next read: only the faces drawn later come back, not
// all twelve files every start reads once to register them. Only whole
// pages inside the file are dropped, and only from a read-only segment (a
// resource registered from memory is left alone).
void releaseReadPages(const uchar* data, qint64 size) {
#if defined(__linux__)
  const auto page = quintptr(sysconf(_SC_PAGESIZE));
  const quintptr first = (quintptr(data) + page - 1) & ~(page - 1);
  const quintptr end = (quintptr(data) + quintptr(size)) & ~(page - 1);
  if (end > first && inReadOnlySegment(first, end))
    madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTNEED);
#else
  Q_UNUSED(data);
  Q_UNUSED(size);
#endif
}
}  // namespace

void ensureRegistered() {
  if (g_registered || !qGuiApp) return;
  g_registered = true;
  QDirIterator it(QStringLiteral(":/assets/fonts"),
                  {QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files);
  while (it.hasNext()) {
    // The font files are read where they lie in the library (stored
    // uncompressed), not copied: 2.5 MB of heap less at every start.
    const QResource file(it.next());
    const bool inPlace = file.compressionAlgorithm() == QResource::NoCompression;
    const QByteArray data =
        inPlace ? QByteArray::fromRawData(reinterpret_cast<const char*>(file.data()), file.size())
                : file.uncompressedData();
    const int id = QFontDatabase::addApplicationFontFromData(data);
    if (inPlace) releaseReadPages(file.data(), file.size());
    if (id < 0) continue;
    for (const QString& family : QFontDatabase::applicationFontFamilies(id))
      if (!g_families.contains(family)) g_families << family;
  }
  // The app names its families without spaces; the files carry the spaced
  // names. The CJK fallback is the system's Noto Sans CJK SC (too large to
  // ship); where it is missing the platform's own CJK fallback applies. The
  // same goes for Devanagari and the system's Noto Sans Devanagari (regular
  // and bold), which the styles name after the CJK fallback.
  QFont::insertSubstitution(QString::fromLatin1(mono), QStringLiteral("JetBrains Mono"));
  QFont::insertSubstitution(QString::fromLatin1(display), QStringLiteral("Space Grotesk"));
  QFont::insertSubstitution(QString::fromLatin1(cjk), QStringLiteral("Noto Sans CJK SC"));
}

QStringList registeredFamilies() { return g_families; }
}  // namespace ZrFonts

ZrTheme buildZrTheme() {
  using namespace ZrColors;
  ZrFonts::ensureRegistered();

  ZrTheme theme;
  theme.styleName = QStringLiteral("Fusion");

  QPalette p;
  const QColor bg = argb(background);
  const QColor fg = argb(text);
  const QColor secondary = argb(textSecondary);
  for (auto group : {QPalette::Active, QPalette::Inactive}) {
    p.setColor(group, QPalette::Window, bg);
    p.setColor(group, QPalette::WindowText, fg);
    p.setColor(group, QPalette::Base, argb(surfaceLowest));
    p.setColor(group, QPalette::AlternateBase, argb(surfaceLow));
    p.setColor(group, QPalette::Text, fg);
    p.setColor(group, QPalette::PlaceholderText, secondary);
    p.setColor(group, QPalette::Button, argb(surface));
    p.setColor(group, QPalette::ButtonText, fg);
    p.setColor(group, QPalette::BrightText, argb(error));
    p.setColor(group, QPalette::Highlight, argb(accent));
    p.setColor(group, QPalette::HighlightedText, Qt::white);
    p.setColor(group, QPalette::Link, argb(accentLight));
    p.setColor(group, QPalette::LinkVisited, argb(primary));
    p.setColor(group, QPalette::ToolTipBase, argb(surfaceHigh));
    p.setColor(group, QPalette::ToolTipText, fg);
    p.setColor(group, QPalette::Light, argb(surfaceHighest));
    p.setColor(group, QPalette::Midlight, argb(surfaceHigh));
    p.setColor(group, QPalette::Mid, argb(outlineVariant));
    p.setColor(group, QPalette::Dark, argb(surfaceLowest));
    p.setColor(group, QPalette::Shadow, Qt::black);
  }
  p.setColor(QPalette::Disabled, QPalette::Window, bg);
  p.setColor(QPalette::Disabled, QPalette::Base, argb(surfaceLowest));
  p.setColor(QPalette::Disabled, QPalette::Button, argb(surface));
  p.setColor(QPalette::Disabled, QPalette::WindowText, argb(outline));
  p.setColor(QPalette::Disabled, QPalette::Text, argb(outline));
  p.setColor(QPalette::Disabled, QPalette::ButtonText, argb(outline));
  p.setColor(QPalette::Disabled, QPalette::PlaceholderText, argb(outline));
  p.setColor(QPalette::Disabled, QPalette::Highlight, argb(outlineVariant));
  p.setColor(QPalette::Disabled, QPalette::HighlightedText, secondary);
  theme.palette = p;

  QFont font;
  font.setFamilies({QString::fromLatin1(ZrFonts::inter), QString::fromLatin1(ZrFonts::cjk),
                    QStringLiteral("Noto Sans Devanagari")});
  font.setPixelSize(14);
  font.setWeight(QFont::Normal);
  theme.font = font;

  theme.dividerColor = argb(outlineVariant);
  theme.dividerThickness = 1;
  return theme;
}

void applyZrTheme(QApplication& app, const ZrTheme& theme) {
  if (QStyle* style = QStyleFactory::create(theme.styleName)) app.setStyle(style);
  app.setPalette(theme.palette);
  app.setFont(theme.font);
}

}  // namespace zr
