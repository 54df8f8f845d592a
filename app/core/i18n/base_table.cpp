/*
 * Parses JSON into one hash per language and hands the result out in two ways: baseTables keeps
 * the full set in a static, while baseTableFor parses again for a valid slot and returns a single
 * table. Both go through loadBaseTables, which logs a missing or malformed resource and falls back
 * to empty tables, so a caller sees only absent keys and no error.
 */
#include "core/i18n/base_table.h"

#include "core/i18n/page_tables.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtDebug>

namespace zr::i18n {

namespace {

int baseSlotOf(const QString& code) {
  for (size_t i = 0; i < kLangOrder.size(); ++i)
    if (code == QLatin1String(kLangOrder[i])) return int(i);
  return -1;
}

std::nullopt_t failedBaseTables(QString* error, const QString& why) {
  if (error) *error = why;
  return std::nullopt;
}

}  // namespace

std::optional<BaseTables> parseBaseTables(const QByteArray& json, QString* error, int onlySlot) {
  QJsonParseError parseError;
  const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
  if (parseError.error != QJsonParseError::NoError) return failedBaseTables(error, parseError.errorString());
  if (!doc.isObject()) return failedBaseTables(error, QStringLiteral("not a map from language to texts"));
  BaseTables tables;
  const QJsonObject languages = doc.object();
  for (auto lang = languages.begin(); lang != languages.end(); ++lang) {
    const int slot = baseSlotOf(lang.key());
    if (slot < 0) return failedBaseTables(error, QStringLiteral("unknown language %1").arg(lang.key()));
    if (!lang.value().isObject())
      return failedBaseTables(error, QStringLiteral("%1: not a map from key to text").arg(lang.key()));
    const QJsonObject texts = lang.value().toObject();
    // A language that is not kept still runs through the loop below, so a bad text in it rejects
    // the whole input; its table just stays empty.
    const bool keep = onlySlot < 0 || slot == onlySlot;
    BaseTable& table = tables[slot];
    if (keep) table.reserve(texts.size());
    for (auto it = texts.begin(); it != texts.end(); ++it) {
      if (!it.value().isString())
        return failedBaseTables(error, QStringLiteral("%1/%2: not a text").arg(lang.key(), it.key()));
      if (!keep) continue;
      QString text = it.value().toString();
      // QHash::value gives a null QString for an absent key, so a stored null would look like a
      // missing text.
      if (text.isNull()) text = QStringLiteral("");  // present, even when empty
      table.insert(it.key(), text);
    }
  }
  return tables;
}

namespace {

BaseTables loadBaseTables(int onlySlot) {
  const QString path = QStringLiteral(":/i18n/base_table.json");
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    qCritical("text table %s is missing", qPrintable(path));
    return BaseTables{};
  }
  QString error;
  std::optional<BaseTables> parsed = parseBaseTables(file.readAll(), &error, onlySlot);
  if (!parsed) {
    qCritical("text table %s is malformed: %s", qPrintable(path), qPrintable(error));
    return BaseTables{};
  }
  return std::move(*parsed);
}

}  // namespace

const BaseTables& baseTables() {
  // A failed load is kept too: the tables then stay empty until the process ends.
  static const BaseTables tables = loadBaseTables(-1);
  return tables;
}

BaseTable baseTableFor(int slot) {
  // A negative slot must stop here, since loadBaseTables takes it as "keep every language" and it
  // would then index the array.
  if (slot < 0 || slot >= int(kLangOrder.size())) return {};
  return std::move(loadBaseTables(slot)[slot]);
}

}  // namespace zr::i18n
