/*
 * Picks the translated text by whether a path is present, fills its {path} placeholder with that
 * path, and hands the result to showNotice on the given screen.
 */
#include "pages/ai/share_files.h"

#include "core/tr.h"
#include "ui/theme.h"
#include "ui/toast.h"

namespace zr {

void showSaveNotice(QWidget* screen, const std::optional<QString>& savedPath) {
  const QString text = savedPath ? zr::tr(QStringLiteral("ai_share_saved_hint"))
                                       .replace(QStringLiteral("{path}"), *savedPath)
                                 : zr::tr(QStringLiteral("ai_share_failed"));
  showNotice(screen, text, {.background = QColor::fromRgba(ZrColors::surfaceHighest), .durationMs = 4000});
}

}  // namespace zr
