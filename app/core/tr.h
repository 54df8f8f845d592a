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

#include <QString>

#include <array>
#include <optional>

namespace zr {

// The text of `key` in the current language (L10n); never empty-handed.
QString tr(const QString& key);

class ZrStrings {
 public:
  using Groups = std::array<const i18n::PageTable*, 5>;
  using BaseLoader = const i18n::BaseTables& (*)();

  // Looks up in `groups` (in order; null entries are skipped) and then in the
  // base tables that `base` gives the first time a lookup reaches them.
  ZrStrings(Groups groups, BaseLoader base);

  // The app's tables: pages_group1..5 and the base table.
  static const ZrStrings& instance();

  // The text for a language (a code of the eight; any other code reads the
  // "zh-CN" texts), or nothing.
  std::optional<QString> lookup(const QString& code, const QString& key) const;
  // The base table of a language; the "zh-CN" one for a code outside the eight.
  const i18n::BaseTable& of(const QString& code) const;
  // lookup(code), else lookup("zh-CN"), else the key.
  QString t(const QString& code, const QString& key) const;

  // The same by language slot (index into kLangOrder; -1 for a code outside
  // the eight). Gives a pointer into the tables, or null: nothing is copied.
  const QString* find(int slot, const QString& key) const;
  const QString& textFor(int slot, const QString& key) const;

 private:
  const i18n::BaseTables& base() const;

  Groups _groups;
  BaseLoader _baseLoader;
  mutable const i18n::BaseTables* _base = nullptr;
};

}  // namespace zr
