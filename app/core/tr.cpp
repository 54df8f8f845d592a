#include "core/tr.h"

#include "core/l10n.h"
#include "core/lang.h"

namespace zr {

namespace {

constexpr int kZhCn = 0;  // slot of "zh-CN" in kLangOrder

int slotOf(const QString& code) { return langIndex(code); }

}  // namespace

ZrStrings::ZrStrings(Groups groups, BaseLoader base) : _groups(groups), _baseLoader(base) {}

const ZrStrings& ZrStrings::instance() {
  // Creating the lookup creates all five page tables, in order; the base
  // table waits for the first lookup that reaches it.
  static const ZrStrings strings(
      Groups{&i18n::pagesGroup1(), &i18n::pagesGroup2(), &i18n::pagesGroup3(),
             &i18n::pagesGroup4(), &i18n::pagesGroup5()},
      &i18n::baseTables);
  return strings;
}

const i18n::BaseTables& ZrStrings::base() const {
  if (!_base) _base = &_baseLoader();
  return *_base;
}

const QString* ZrStrings::find(int slot, const QString& key) const {
  for (const i18n::PageTable* table : _groups) {
    if (!table) continue;
    const auto it = table->constFind(key);
    if (it == table->cend()) continue;
    const i18n::PageEntry& entry = *it;
    if (slot >= 0 && !entry[slot].isNull()) return &entry[slot];
    if (!entry[kZhCn].isNull()) return &entry[kZhCn];
  }
  const i18n::BaseTable& texts = base()[slot >= 0 ? slot : kZhCn];
  const auto it = texts.constFind(key);
  return it == texts.cend() ? nullptr : &*it;
}

const QString& ZrStrings::textFor(int slot, const QString& key) const {
  if (const QString* text = find(slot, key)) return *text;
  // A code outside the eight already read the "zh-CN" texts.
  if (slot > kZhCn)
    if (const QString* text = find(kZhCn, key)) return *text;
  return key;
}

std::optional<QString> ZrStrings::lookup(const QString& code, const QString& key) const {
  if (const QString* text = find(slotOf(code), key)) return *text;
  return std::nullopt;
}

const i18n::BaseTable& ZrStrings::of(const QString& code) const {
  const int slot = slotOf(code);
  return base()[slot >= 0 ? slot : kZhCn];
}

QString ZrStrings::t(const QString& code, const QString& key) const {
  return textFor(slotOf(code), key);
}

QString tr(const QString& key) { return L10n::instance().t(key); }

}  // namespace zr
