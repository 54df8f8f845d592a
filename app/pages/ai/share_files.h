// Pieces the poster shares have in common: a file-name-safe coin or symbol,
// handing PNG bytes to the share facility as a file, and the notice after a
// fallback save.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <optional>

class QWidget;

namespace zr {

// Keeps only ASCII letters, digits, "-" and "_" ("BTC", "1000PEPE" stay,
// "../x" gives "x").
QString fileNamePart(const QString& text);

// Writes the PNG to a temporary file and offers it through the share
// facility under `fileName`; answers "shared" or "dismissed". Throws what
// the facility throws (and a PlatformException-like std::exception when the
// temporary file cannot be written).
QCoro::Task<QString> sharePngFile(QByteArray png, QString fileName);

// The notice after a fallback save: the saved path in `ai_share_saved_hint`,
// or `ai_share_failed` when nothing was saved; 4 s on ZrColors::surfaceHighest.
void showSaveNotice(QWidget* screen, const std::optional<QString>& savedPath);

}  // namespace zr
