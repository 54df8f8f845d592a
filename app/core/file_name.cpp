/*
 * Cleans a name in a fixed order: cut to the last component, drop or replace characters, trim the
 * ends, then limit the length.
 */
#include "core/file_name.h"

#include <algorithm>

namespace zr {

namespace {

bool isControl(QChar c) {
  switch (c.category()) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
      return true;
    default:
      return false;
  }
}

bool isDotOrSpace(QChar c) { return c == QLatin1Char('.') || c == QLatin1Char(' '); }

}  // namespace

QString safeFileName(const QString& fileName, const FileNameRule& rule) {
  QStringView name(fileName);
  if (rule.lastComponent) {
    // The later of the two separators decides; with neither present both searches give -1 and
    // nothing is cut.
    const qsizetype cut = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    if (cut >= 0) name = name.mid(cut + 1);
  }
  QString out;
  out.reserve(name.size());
  for (const QChar c : name) {
    if (isControl(c)) {
      if (rule.controlsAsUnderscore) out += QLatin1Char('_');
    } else {
      out += rule.refused.contains(c) ? QChar(QLatin1Char('_')) : c;
    }
  }
  // Runs after the controls are gone, so that a dot exposed by a dropped character is trimmed too.
  if (rule.trimDotsAndSpaces) {
    qsizetype from = 0;
    while (from < out.size() && isDotOrSpace(out.at(from))) ++from;
    qsizetype to = out.size();
    while (to > from && isDotOrSpace(out.at(to - 1))) --to;
    out = out.mid(from, to - from);
  }
  if (rule.maxLength > 0 && out.size() > rule.maxLength) {
    const qsizetype dot = out.lastIndexOf(QLatin1Char('.'));
    // The suffix keeps at most 16 characters. With a limit of 200, a longer name ending in ".png"
    // keeps 196 characters before the point.
    const QString suffix = dot < 0 ? QString() : out.mid(dot + 1).left(16);
    out = out.left(rule.maxLength - suffix.size() - 1) + QLatin1Char('.') + suffix;
  }
  return out;
}

}  // namespace zr
