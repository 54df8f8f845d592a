// Text lookup. Always call it qualified, `zr::tr(key)`: inside a QObject the
// bare name is QObject::tr.
//
// A key is looked up in the page tables, group 1 to group 5, and then in the
// base table. The first page table that holds the key answers with the
// entry's text for the language, else with its "zh-CN" text; an entry with
// neither lets the search go on. When nothing answers for the current
// language the search is repeated for "zh-CN", and last the key itself is the
// text. Texts come back with their "{placeholders}" untouched.
#pragma once

#include "core/i18n/base_table.h"
#include "core/i18n/page_tables.h"

#include <QHash>
#include <QString>

#include <array>
#include <initializer_list>
#include <optional>
#include <utility>

namespace zr {

// The text of `key` in the current language (L10n); never empty-handed.
QString tr(const QString& key);

// Texts with named values: "{name}" in a text stands for the value of that
// name. Values are filled in one pass over the text, so a value that itself
// holds "{...}" (a user name, say) is never filled in again; a "{name}"
// without a value stays as it is.
using NamedValues = std::initializer_list<std::pair<const char*, QString>>;
QString fillNamed(const QString& text, NamedValues values);

// A screen's short forms: t("key") is tr("key"), tWith("key", {{"n", ...}})
// is the text of the key with its values filled in.
QString t(const char* key);
QString tWith(const char* key, NamedValues values);

class ZrStrings {
 public:
  using Groups = std::array<const i18n::PageTable*, 5>;
  using BaseLoader = const i18n::BaseTables& (*)();
  // What one language answers: key -> text, the page tables and the base
  // table already folded together in lookup order.
  using LangTexts = QHash<QString, QString>;
  // Reads the texts of one language slot (index into kLangOrder).
  using LangLoader = LangTexts (*)(int slot);

  // Looks up in `groups` (in order; null entries are skipped) and then in the
  // base tables that `base` gives the first time a lookup reaches them.
  ZrStrings(Groups groups, BaseLoader base);
  // Looks up in the texts that `language` reads for a language the first time
  // it is asked for; `base` is read only for of().
  ZrStrings(LangLoader language, BaseLoader base);

  // The app's tables: pages_group1..5 and the base table, read one language
  // at a time (the shown one, and "zh-CN" once a text has to fall back).
  static const ZrStrings& instance();
  // Starts reading the app's texts of a language slot on another thread, so
  // that start-up does its other work meanwhile; the first lookup in that
  // language takes them, waiting if they are not read yet. Once per process.
  static void prefetch(int slot);

  // Folds `table` into `texts` for a language slot: a key that `texts` holds
  // already keeps its text (an earlier table answered); an entry answers with
  // its text for the language, else with its "zh-CN" text, else not at all.
  static void addPageTable(LangTexts& texts, const i18n::PageTable& table, int slot);
  // Then the base table of the language: keys that no page table answered.
  static void addBaseTable(LangTexts& texts, const i18n::BaseTable& table);

  // The text for a language (a code of the eight; any other code reads the
  // "zh-CN" texts), or nothing.
  std::optional<QString> lookup(const QString& code, const QString& key) const;
  // The base table of a language; the "zh-CN" one for a code outside the eight.
  const i18n::BaseTable& of(const QString& code) const;
  // lookup(code), else lookup("zh-CN"), else the key.
  QString t(const QString& code, const QString& key) const;

  // The same by language slot (index into kLangOrder; -1 for a code outside
  // the eight). Gives a pointer into the tables, or null: nothing is copied.
  // Texts once read stay for the life of the lookup.
  const QString* find(int slot, const QString& key) const;
  const QString& textFor(int slot, const QString& key) const;

  // Whether the texts of a language slot have been read.
  bool hasRead(int slot) const;

 private:
  const i18n::BaseTables& base() const;
  const LangTexts& texts(int slot) const;

  Groups _groups{};
  LangLoader _languageLoader = nullptr;
  BaseLoader _baseLoader;
  mutable const i18n::BaseTables* _base = nullptr;
  mutable std::array<std::optional<LangTexts>, 8> _texts;
};

}  // namespace zr
