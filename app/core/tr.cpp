/*
 * Answers text lookups from one merged table for each language, built at that language's first
 * lookup and kept from then on. tr() asks L10n, which knows the current slot and calls textFor();
 * find() and texts() then reach the table. When tables are merged, the first text found for a key
 * stays, so page groups win over the base table. prefetch() may build one table ahead on another
 * thread, for texts() to collect. fillNamed() puts values into the finished text.
 */
#include "core/tr.h"

#include "core/l10n.h"
#include "core/lang.h"

#include <algorithm>
#include <future>
#include <mutex>
#include <optional>

namespace zr {

namespace {

constexpr int kZhCn = 0;  // slot of "zh-CN" in kLangOrder

int slotOf(const QString& code) { return langIndex(code); }

// The texts of one language from the app's compiled-in tables, one table
// at a time: of each only the language's and the "zh-CN" texts are kept.
ZrStrings::LangTexts readLanguage(int slot) {
  ZrStrings::LangTexts texts;
  // The order sets the priority: a key in group 1 hides the same key in group 4, and the base
  // table only fills what is left.
  for (int group = 1; group <= 5; ++group)
    ZrStrings::addPageTable(texts, i18n::pageGroupFor(group, slot), slot);
  ZrStrings::addBaseTable(texts, i18n::baseTableFor(slot));
  // Nothing is added after this, so the spare room of the hash can go.
  texts.squeeze();
  return texts;
}

// The texts of one language read ahead on another thread (prefetch()).
struct Prefetched {
  // Guards the slot and the future, which the asking and the collecting thread may touch at the
  // same time.
  std::mutex mutex;
  int slot = -1;
  std::future<ZrStrings::LangTexts> texts;
};

Prefetched& prefetched() {
  static Prefetched p;
  return p;
}

// The prefetched texts of `slot`, when they were asked for; waits for them.
std::optional<ZrStrings::LangTexts> takePrefetched(int slot) {
  Prefetched& p = prefetched();
  std::lock_guard lock(p.mutex);
  // A future can be read only once; after that it is no longer valid and the caller reads the
  // language itself.
  if (p.slot != slot || !p.texts.valid()) return std::nullopt;
  // Waits with the lock held, so a prefetch() call made meanwhile waits too.
  return p.texts.get();
}

}  // namespace

void ZrStrings::prefetch(int slot) {
  if (slot < 0 || slot >= int(i18n::kLangOrder.size())) return;
  Prefetched& p = prefetched();
  std::lock_guard lock(p.mutex);
  // The slot is never reset, so only the first accepted request in the life of the process starts
  // a thread.
  if (p.slot >= 0) return;
  p.slot = slot;
  // The async policy forces a real thread; the default one could put the work off until get() and
  // gain nothing.
  p.texts = std::async(std::launch::async, &readLanguage, slot);
}

// With these groups the tables are merged in texts(), and the base tables are loaded only when
// needed.
ZrStrings::ZrStrings(Groups groups, BaseLoader base) : _groups(groups), _baseLoader(base) {}

ZrStrings::ZrStrings(LangLoader language, BaseLoader base)
    : _languageLoader(language), _baseLoader(base) {}

const ZrStrings& ZrStrings::instance() {
  // Nothing is read before the first lookup, and then only its language.
  static const ZrStrings strings(&readLanguage, &i18n::baseTables);
  return strings;
}

void ZrStrings::addPageTable(LangTexts& texts, const i18n::PageTable& table, int slot) {
  // Sized by the first table alone, which saves most of the early rehashing; later tables may
  // still grow it.
  if (texts.isEmpty()) texts.reserve(table.size());
  for (auto it = table.cbegin(); it != table.cend(); ++it) {
    const i18n::PageEntry& entry = *it;
    // A null text means not translated and falls back to "zh-CN" within the same entry; an empty
    // but non-null text is kept as a translation.
    const QString& text = slot >= 0 && !entry[slot].isNull() ? entry[slot] : entry[kZhCn];
    if (text.isNull()) continue;  // no text here: a later table may answer
    if (!texts.contains(it.key())) texts.insert(it.key(), text);
  }
}

void ZrStrings::addBaseTable(LangTexts& texts, const i18n::BaseTable& table) {
  for (auto it = table.cbegin(); it != table.cend(); ++it)
    if (!texts.contains(it.key())) texts.insert(it.key(), *it);
}

const i18n::BaseTables& ZrStrings::base() const {
  // The address is kept, so the loader must return tables that outlive this object.
  if (!_base) _base = &_baseLoader();
  return *_base;
}

const ZrStrings::LangTexts& ZrStrings::texts(int slot) const {
  // A code outside the eight reads the "zh-CN" texts.
  const int at = slot >= 0 && slot < int(_texts.size()) ? slot : kZhCn;
  std::optional<LangTexts>& texts = _texts[at];
  if (!texts) {
    // Only the app's own loader can use the prefetched texts, as they come from the same function;
    // any other loader has its own tables and must not receive them.
    if (_languageLoader == &readLanguage) {
      texts = takePrefetched(at);
      if (!texts) texts = readLanguage(at);
    } else if (_languageLoader) {
      texts = _languageLoader(at);
    } else {
      // Built aside and moved in at the end, so the slot stays unset until the merge is complete.
      LangTexts folded;
      for (const i18n::PageTable* table : _groups)
        if (table) addPageTable(folded, *table, at);
      addBaseTable(folded, base()[at]);
      texts = std::move(folded);
    }
  }
  return *texts;
}

bool ZrStrings::hasRead(int slot) const {
  return slot >= 0 && slot < int(_texts.size()) && _texts[slot].has_value();
}

const QString* ZrStrings::find(int slot, const QString& key) const {
  const LangTexts& all = texts(slot);
  const auto it = all.constFind(key);
  // The pointer leads into the kept table, which is not changed once it is built.
  return it == all.cend() ? nullptr : &*it;
}

const QString& ZrStrings::textFor(int slot, const QString& key) const {
  if (const QString* text = find(slot, key)) return *text;
  // A code outside the eight already read the "zh-CN" texts.
  if (slot > kZhCn)
    if (const QString* text = find(kZhCn, key)) return *text;
  // An unknown key is shown as its own text. This is a reference to the caller's string, so it
  // must not be kept longer than that string.
  return key;
}

std::optional<QString> ZrStrings::lookup(const QString& code, const QString& key) const {
  // Unlike textFor(), this reports a missing key and doesn't search the "zh-CN" table a second
  // time.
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

QString fillNamed(const QString& text, NamedValues values) {
  QString out;
  qsizetype at = 0;
  // With name = "Ann", "Hi {name}, {n} left" is read in two rounds: "Hi " and "Ann" are added and
  // reading goes on after the brace, then ", " and the unknown "{n}" with its braces. The tail "
  // left" follows after the loop.
  while (at < text.size()) {
    const qsizetype open = text.indexOf(QLatin1Char('{'), at);
    const qsizetype close = open < 0 ? -1 : text.indexOf(QLatin1Char('}'), open);
    // An opening brace that is never closed ends the search, and the rest is copied as it stands.
    if (open < 0 || close < 0) break;
    // The name runs to the first closing brace, so "{a {b}" is one name, "a {b".
    const QStringView name = QStringView(text).mid(open + 1, close - open - 1);
    const auto* found = std::find_if(values.begin(), values.end(),
                                     [&](const auto& v) { return name == QLatin1String(v.first); });
    out += QStringView(text).mid(at, open - at);
    out += found != values.end() ? QStringView(found->second) : QStringView(text).mid(open, close - open + 1);
    // Reading continues after the placeholder in the original text, so braces inside an inserted
    // value are not filled in turn.
    at = close + 1;
  }
  out += QStringView(text).mid(at);
  return out;
}

// Each byte becomes one character, so keys passed this way must be ASCII or Latin-1.
QString t(const char* key) { return tr(QString::fromLatin1(key)); }

QString tWith(const char* key, NamedValues values) { return fillNamed(t(key), values); }

}  // namespace zr
