/*
 * Reads and writes preferences through one QSettings object, opened at the first access and kept
 * until reload(). Each setter syncs straight away, so a value is handed to the file before the
 * call returns. Getters return the fallback for a missing key, and the integer and boolean ones
 * also for text they can't read.
 */
#include "core/prefs.h"

#include "core/private_files.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

#include <memory>

namespace zr {
namespace {

std::unique_ptr<QSettings>& settingsStore() {
  static std::unique_ptr<QSettings> settings;
  // Also true after reload(), so the path is worked out again then and picks up a changed
  // ZR_DATA_DIR.
  if (!settings) {
    // Made private before the first write: the store's writes keep the mode.
    const QString path = QDir(Prefs::dataDir()).filePath(QStringLiteral("prefs.ini"));
    PrivateFiles::prepareFile(path);
    settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
  }
  return settings;
}

}  // namespace

QString Prefs::dataDir() {
  const QString env = qEnvironmentVariable("ZR_DATA_DIR");
  if (!env.isEmpty()) return env;
  QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  return QDir(dir).filePath(QStringLiteral("Tidewell"));
}

// Empties the pointer only; the next settingsStore() call opens a new store.
void Prefs::reload() { settingsStore().reset(); }

QString Prefs::getString(const QString& key, const QString& fallback) {
  const QVariant v = settingsStore()->value(key);
  return v.isValid() ? v.toString() : fallback;
}

qint64 Prefs::getInt(const QString& key, qint64 fallback) {
  bool ok = false;
  // A missing key and text such as "12abc" both leave ok false; a stored 0 is a real value and is
  // returned.
  const qint64 v = settingsStore()->value(key).toLongLong(&ok);
  return ok ? v : fallback;
}

bool Prefs::getBool(const QString& key, bool fallback) {
  const QVariant v = settingsStore()->value(key);
  if (!v.isValid()) return fallback;
  const QString s = v.toString();
  // Only these two lower-case words count, the ones setBool() writes; a hand-edited "1" or "TRUE"
  // gives the fallback.
  if (s == QLatin1String("true")) return true;
  if (s == QLatin1String("false")) return false;
  return fallback;
}

bool Prefs::contains(const QString& key) { return settingsStore()->contains(key); }

void Prefs::setString(const QString& key, const QString& value) {
  settingsStore()->setValue(key, value);
  settingsStore()->sync();
}

void Prefs::setInt(const QString& key, qint64 value) {
  settingsStore()->setValue(key, value);
  settingsStore()->sync();
}

void Prefs::setBool(const QString& key, bool value) {
  settingsStore()->setValue(key, value ? QStringLiteral("true") : QStringLiteral("false"));
  settingsStore()->sync();
}

void Prefs::remove(const QString& key) {
  settingsStore()->remove(key);
  settingsStore()->sync();
}

}  // namespace zr
