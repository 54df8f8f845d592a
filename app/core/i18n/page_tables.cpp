/*
 * Reads page tables from compiled-in JSON, where a key maps to a list of texts by language
 * position. Loading goes from loadPageTable through parsePageTable to readEntry, and the first
 * malformed entry discards the table, which is logged and replaced by an empty one. The
 * pagesGroupN functions cache full tables in statics, while pageGroupFor builds a reduced table on
 * each call and caches nothing.
 */
#include "core/i18n/page_tables.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtDebug>

namespace zr::i18n {

namespace {

bool failedPageTable(QString* error, const QString& why) {
  if (error) *error = why;
  return false;
}

// A present text never reads as null, even when it is empty.
QString presentText(const QJsonValue& v) {
  QString text = v.toString();
  if (text.isNull()) text = QStringLiteral("");
  return text;
}

bool readEntry(const QString& key, const QJsonValue& value, PageEntry& entry, QString* error,
               int onlySlot) {
  if (!value.isArray()) return failedPageTable(error, QStringLiteral("%1: not a list of texts").arg(key));
  const QJsonArray texts = value.toArray();
  // The exact length is checked first, so every index in the loop below fits the fixed-size entry.
  if (texts.size() != qsizetype(kLangOrder.size()))
    return failedPageTable(error, QStringLiteral("%1: %2 texts, not %3")
                           .arg(key)
                           .arg(texts.size())
                           .arg(kLangOrder.size()));
  for (qsizetype i = 0; i < texts.size(); ++i) {
    const QJsonValue text = texts.at(i);
    if (text.isNull()) continue;  // the entry lacks this language
    if (!text.isString())
      return failedPageTable(error, QStringLiteral("%1: text %2 is not a string").arg(key).arg(i));
    // The type check above has already run, so a bad text in an unwanted language still fails the
    // table. With onlySlot 2, positions 0 and 2 are stored and the other six stay null.
    if (onlySlot >= 0 && i != onlySlot && i != 0) continue;  // (0: the "zh-CN" texts)
    entry[i] = presentText(text);
  }
  return true;
}

PageTable loadPageTable(const char* name, int onlySlot = -1) {
  const QString path = QStringLiteral(":/i18n/%1.json").arg(QLatin1String(name));
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    qCritical("text table %s is missing", qPrintable(path));
    return {};
  }
  QString error;
  std::optional<PageTable> table = parsePageTable(file.readAll(), &error, onlySlot);
  if (!table) {
    qCritical("text table %s is malformed: %s", qPrintable(path), qPrintable(error));
    return {};
  }
  return std::move(*table);
}

}  // namespace

std::optional<PageTable> parsePageTable(const QByteArray& json, QString* error, int onlySlot) {
  QJsonParseError parseError;
  const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
  if (parseError.error != QJsonParseError::NoError) {
    failedPageTable(error, parseError.errorString());
    return std::nullopt;
  }
  if (!doc.isObject()) {
    failedPageTable(error, QStringLiteral("not a map from key to texts"));
    return std::nullopt;
  }
  const QJsonObject object = doc.object();
  PageTable table;
  table.reserve(object.size());
  for (auto it = object.begin(); it != object.end(); ++it) {
    PageEntry entry;
    if (!readEntry(it.key(), it.value(), entry, error, onlySlot)) return std::nullopt;
    table.insert(it.key(), std::move(entry));
  }
  return table;
}

PageTable pageGroupFor(int group, int slot) {
  static constexpr std::array<const char*, 5> kNames = {"pages_group1", "pages_group2", "pages_group3",
                                                        "pages_group4", "pages_group5"};
  if (group < 1 || group > int(kNames.size())) return {};
  // A negative slot becomes 0, because -1 would make the parser keep all eight languages. A slot
  // past the last language matches no position, which leaves just the "zh-CN" texts.
  PageTable table = loadPageTable(kNames[group - 1], slot < 0 ? 0 : slot);
  // Harmless when the Hindi slot was not loaded: its text is null, the search finds nothing and
  // the entry stays as it is.
  if (group == 4) applyGroup4ComputedTexts(table);
  return table;
}

const PageTable& pagesGroup1() {
  static const PageTable table = loadPageTable("pages_group1");
  return table;
}

const PageTable& pagesGroup2() {
  static const PageTable table = loadPageTable("pages_group2");
  return table;
}

const PageTable& pagesGroup3() {
  static const PageTable table = loadPageTable("pages_group3");
  return table;
}

const PageTable& pagesGroup4() {
  // The computed texts are applied inside the initializer because the table is const once built;
  // no caller can see it half finished.
  static const PageTable table = [] {
    PageTable t = loadPageTable("pages_group4");
    applyGroup4ComputedTexts(t);
    return t;
  }();
  return table;
}

const PageTable& pagesGroup5() {
  static const PageTable table = loadPageTable("pages_group5");
  return table;
}

}  // namespace zr::i18n
