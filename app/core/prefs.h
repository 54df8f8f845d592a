// The preferences store: strings, integers and booleans, written through at
// once (nothing is flushed at exit). An INI file in the app-data folder, or
// in $ZR_DATA_DIR when that is set (tests and local runs).
#pragma once

#include <QString>
#include <QVariant>

namespace zr {

class Prefs {
 public:
  static QString getString(const QString& key, const QString& fallback = {});
  static qint64 getInt(const QString& key, qint64 fallback = 0);
  static bool getBool(const QString& key, bool fallback = false);
  static bool contains(const QString& key);
  static void setString(const QString& key, const QString& value);
  static void setInt(const QString& key, qint64 value);
  static void setBool(const QString& key, bool value);
  static void remove(const QString& key);

  // The folder of the app's own files (preferences, chat cache).
  static QString dataDir();
  // Forgets the open file, so the next access reads dataDir() afresh (tests).
  static void reload();
};

}  // namespace zr
