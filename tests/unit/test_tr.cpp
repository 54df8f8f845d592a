// The text lookup: the current language and its stored choice, the language
// list, and the order in which page tables and the base table answer.
#include "core/i18n/base_table.h"
#include "core/i18n/page_tables.h"
#include "core/l10n.h"
#include "core/lang.h"
#include "core/prefs.h"
#include "core/tr.h"

#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace zr;

namespace {

const QString kLangPref = QStringLiteral("zr_lang");

// A small set of tables that shows each step of the lookup order. Entries
// hold null where they lack a language.
const QByteArray kFirstGroup = R"({
  "only_zh": ["first zh", null, null, null, null, null, null, null],
  "neither": [null, "first tw", null, null, null, null, null, null],
  "empty_en": ["first zh", null, "", null, null, null, null, null],
  "no_page_text": [null, null, null, null, null, null, null, null]
})";
const QByteArray kSecondGroup = R"({
  "only_zh": ["second zh", "second tw", "second en", "second ja", "second ko", "second es", "second pt", "second hi"],
  "neither": ["second zh", "second tw", "second en", "second ja", "second ko", "second es", "second pt", "second hi"]
})";
const QByteArray kBase = R"({
  "zh-CN": {"only_zh": "base zh", "no_page_text": "base zh text", "base_key": "base zh key", "zh_only_base": "only in zh base"},
  "en": {"only_zh": "base en", "no_page_text": "base en text", "base_key": "base en key"},
  "ko": {"base_key": "base ko key"}
})";

const i18n::BaseTables& fixtureBase() {
  static const i18n::BaseTables base = *i18n::parseBaseTables(kBase);
  return base;
}

const ZrStrings& fixture() {
  static const i18n::PageTable first = *i18n::parsePageTable(kFirstGroup);
  static const i18n::PageTable second = *i18n::parsePageTable(kSecondGroup);
  static const ZrStrings strings({&first, &second, nullptr, nullptr, nullptr}, &fixtureBase);
  return strings;
}

}  // namespace

class TestTr : public QObject {
  Q_OBJECT

  QTemporaryDir dataDir;

  // Makes `code` current and then stores `stored` as the saved choice
  // (a null `stored` removes it).
  void start(const QString& code, const QString& stored) {
    L10n::instance().setCode(code);
    if (stored.isNull())
      Prefs::remove(kLangPref);
    else
      Prefs::setString(kLangPref, stored);
  }

 private slots:
  void initTestCase() {
    QVERIFY(dataDir.isValid());
    qputenv("ZR_DATA_DIR", dataDir.path().toUtf8());
    Prefs::reload();
  }
  void cleanup() { L10n::instance().setCode(QStringLiteral("zh-CN")); }

  // The app reads the texts of the language shown, not all eight: nothing
  // before the first lookup, then that language, and another one once it is
  // chosen. (First of the lookups in this program: nothing has read a text.)
  void readsTheShownLanguageOnly() {
    const ZrStrings& strings = ZrStrings::instance();
    for (int slot = 0; slot < 8; ++slot) QVERIFY(!strings.hasRead(slot));
    L10n::instance().setCode(QStringLiteral("ko"));
    QCOMPARE(zr::tr(QStringLiteral("cm_title")), QStringLiteral("플래닛"));
    for (int slot = 0; slot < 8; ++slot) QCOMPARE(strings.hasRead(slot), slot == 4);
    L10n::instance().setCode(QStringLiteral("en"));
    QCOMPARE(zr::tr(QStringLiteral("nav_home")), QStringLiteral("Home"));
    QVERIFY(strings.hasRead(2));
    QVERIFY(!strings.hasRead(3));
  }

  // The restored language's texts read ahead on another thread are the ones
  // its lookups answer with (every key of them is checked against the
  // eight-language tables below, the "ja" row).
  void prefetchedStoredLanguage() {
    const ZrStrings& strings = ZrStrings::instance();
    start(QStringLiteral("zh-CN"), QStringLiteral("ja"));
    QVERIFY(!strings.hasRead(3));
    L10n::instance().prefetchStoredTexts();
    L10n::instance().load();
    QCOMPARE(L10n::instance().current(), QStringLiteral("ja"));
    QCOMPARE(zr::tr(QStringLiteral("nav_home")), i18n::baseTables()[3].value("nav_home"));
    QVERIFY(strings.hasRead(3));
    Prefs::remove(kLangPref);
  }

  // What the texts read for one language answer, for every key of every
  // table, is what the eight-language tables answer in the lookup order.
  void languageTextsMatchAllTables_data() {
    QTest::addColumn<int>("slot");
    for (int slot = 0; slot < int(i18n::kLangOrder.size()); ++slot)
      QTest::newRow(i18n::kLangOrder[slot]) << slot;
  }
  void languageTextsMatchAllTables() {
    QFETCH(int, slot);
    const std::array<const i18n::PageTable*, 5> groups = {
        &i18n::pagesGroup1(), &i18n::pagesGroup2(), &i18n::pagesGroup3(), &i18n::pagesGroup4(),
        &i18n::pagesGroup5()};
    const i18n::BaseTables& base = i18n::baseTables();
    QSet<QString> keys;
    for (const i18n::PageTable* group : groups)
      for (auto it = group->cbegin(); it != group->cend(); ++it) keys.insert(it.key());
    for (const i18n::BaseTable& table : base)
      for (auto it = table.cbegin(); it != table.cend(); ++it) keys.insert(it.key());
    QVERIFY(keys.size() > 1000);
    const QString code = QString::fromLatin1(i18n::kLangOrder[slot]);
    int answered = 0;
    for (const QString& key : std::as_const(keys)) {
      std::optional<QString> expected;
      for (const i18n::PageTable* group : groups) {
        const auto it = group->constFind(key);
        if (it == group->cend()) continue;
        if (!(*it)[slot].isNull()) expected = (*it)[slot];
        else if (!(*it)[0].isNull()) expected = (*it)[0];
        if (expected) break;
      }
      if (!expected && base[slot].contains(key)) expected = base[slot].value(key);
      const std::optional<QString> found = ZrStrings::instance().lookup(code, key);
      if (found != expected)
        QFAIL(qPrintable(QStringLiteral("%1: %2 instead of %3")
                             .arg(key, found.value_or(QStringLiteral("(none)")),
                                  expected.value_or(QStringLiteral("(none)")))));
      answered += expected.has_value();
    }
    QVERIFY(answered > 1000);
  }

  void lookup_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    QTest::newRow("base key en") << "en" << "nav_home" << "Home";
    QTest::newRow("base key ko") << "ko" << "nav_home" << "홈";
    QTest::newRow("base key zh") << "zh-CN" << "logout_confirm"
                                 << "退出后聊天记录将保留在本机, 可随时重新登录.";
    QTest::newRow("page key zh") << "zh-CN" << "cm_title" << "星球";
    QTest::newRow("page key en") << "en" << "cm_title" << "Planet";
    QTest::newRow("page key ko") << "ko" << "cm_title" << "플래닛";
    QTest::newRow("page key hi") << "hi" << "cm_title" << "प्लैनेट";
    QTest::newRow("page key ko group 2") << "ko" << "no_data" << "데이터 없음";
    QTest::newRow("page key es group 4") << "es" << "loading" << "Cargando…";
    QTest::newRow("trailing blank kept") << "en" << "liq_summary_24h_pre" << "In the last 24h, ";
    QTest::newRow("placeholder kept") << "en" << "friend_request_body"
                                      << "{name} sent you a friend request";
    QTest::newRow("unknown code page key") << "fr" << "cm_title" << "星球";
    QTest::newRow("unknown code base key") << "fr" << "logout_confirm"
                                           << "退出后聊天记录将保留在本机, 可随时重新登录.";
    QTest::newRow("underscore code") << "zh_CN" << "no_data" << "暂无数据";
    QTest::newRow("upper-case code") << "EN" << "no_data" << "暂无数据";
    QTest::newRow("other letter case") << "zh-tw" << "request_failed" << "请求失败";
    QTest::newRow("unknown key") << "en" << "no_such_key" << "no_such_key";
    QTest::newRow("unknown key, unknown code") << "fr" << "no_such_key" << "no_such_key";
  }
  void lookup() {
    QFETCH(QString, code);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    L10n::instance().setCode(code);
    QCOMPARE(L10n::instance().current(), code);
    QCOMPARE(zr::tr(key), expected);
    QCOMPARE(L10n::instance().t(key), expected);
    QCOMPARE(ZrStrings::instance().t(code, key), expected);
  }

  void lookupOrder_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("lookup");  // ZrStrings::lookup; null: nothing
    QTest::addColumn<QString>("text");    // ZrStrings::t
    // An entry without the language answers with its zh-CN text; the later
    // table and the base table, which hold the language, are not asked.
    QTest::newRow("entry lacks language") << "en" << "only_zh" << "first zh" << "first zh";
    QTest::newRow("entry lacks language, ko") << "ko" << "only_zh" << "first zh" << "first zh";
    QTest::newRow("entry has zh-TW") << "zh-TW" << "neither" << "first tw" << "first tw";
    // Neither the language nor zh-CN: the next table answers.
    QTest::newRow("entry lacks language and zh") << "en" << "neither" << "second en" << "second en";
    // An entry with no text at all passes the key on to the base table.
    QTest::newRow("empty entry, base en") << "en" << "no_page_text" << "base en text"
                                          << "base en text";
    QTest::newRow("empty entry, base zh") << "zh-CN" << "no_page_text" << "base zh text"
                                          << "base zh text";
    // A stored empty text is a text: no fallback.
    QTest::newRow("empty text present") << "en" << "empty_en" << "" << "";
    QTest::newRow("empty text, other language") << "ja" << "empty_en" << "first zh" << "first zh";
    QTest::newRow("base key") << "ko" << "base_key" << "base ko key" << "base ko key";
    // Not found for the language: the whole lookup again for zh-CN.
    QTest::newRow("base key missing in language") << "ja" << "base_key" << QString()
                                                  << "base zh key";
    QTest::newRow("only the zh base") << "en" << "zh_only_base" << QString() << "only in zh base";
    // A code outside the eight reads the zh-CN texts of every table.
    QTest::newRow("unknown code, page") << "fr" << "neither" << "second zh" << "second zh";
    QTest::newRow("unknown code, base") << "zh_CN" << "base_key" << "base zh key" << "base zh key";
    QTest::newRow("nowhere") << "en" << "missing" << QString() << "missing";
  }
  void lookupOrder() {
    QFETCH(QString, code);
    QFETCH(QString, key);
    QFETCH(QString, lookup);
    QFETCH(QString, text);
    const std::optional<QString> found = fixture().lookup(code, key);
    QCOMPARE(found.has_value(), !lookup.isNull());
    if (found) QCOMPARE(*found, lookup);
    QCOMPARE(fixture().t(code, key), text);
  }

  // The base table of a code outside the eight is the zh-CN one.
  void baseTableOf() {
    const ZrStrings& s = fixture();
    QCOMPARE(&s.of("en"), &fixtureBase()[2]);
    QCOMPARE(&s.of("fr"), &fixtureBase()[0]);
    QCOMPARE(&s.of("zh_CN"), &fixtureBase()[0]);
    QCOMPARE(&ZrStrings::instance().of("ko"), &i18n::baseTables()[4]);
    QCOMPARE(ZrStrings::instance().of("ko").value("nav_home"), QStringLiteral("홈"));
  }

  void malformedTables_data() {
    QTest::addColumn<bool>("base");
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("not json") << false << QByteArray("{\"k\": [");
    QTest::newRow("not a map") << false << QByteArray("[1, 2]");
    QTest::newRow("seven texts") << false << QByteArray(R"({"k": ["a","b","c","d","e","f","g"]})");
    QTest::newRow("number text") << false << QByteArray(R"({"k": ["a","b","c","d","e","f","g",8]})");
    QTest::newRow("unknown language") << true << QByteArray(R"({"zh-CN": {}, "fr": {"k": "v"}})");
    QTest::newRow("text not a string") << true << QByteArray(R"({"en": {"k": 1}})");
  }
  // A table that the lookup could misread is refused, with the reason.
  void malformedTables() {
    QFETCH(bool, base);
    QFETCH(QByteArray, json);
    QString error;
    const bool parsed = base ? i18n::parseBaseTables(json, &error).has_value()
                             : i18n::parsePageTable(json, &error).has_value();
    QVERIFY(!parsed);
    QVERIFY(!error.isEmpty());
  }

  void supportedLangs_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("flag");
    QTest::addColumn<QString>("nativeName");
    QTest::addColumn<QString>("englishName");
    QTest::newRow("zh-CN") << 0 << "zh-CN" << "🇨🇳" << "简体中文" << "Simplified Chinese";
    QTest::newRow("zh-TW") << 1 << "zh-TW" << "🇨🇳" << "繁體中文" << "Traditional Chinese";
    QTest::newRow("en") << 2 << "en" << "🇺🇸" << "English" << "English";
    QTest::newRow("ja") << 3 << "ja" << "🇯🇵" << "日本語" << "Japanese";
    QTest::newRow("ko") << 4 << "ko" << "🇰🇷" << "한국어" << "Korean";
    QTest::newRow("es") << 5 << "es" << "🇪🇸" << "Español" << "Spanish";
    QTest::newRow("pt") << 6 << "pt" << "🇵🇹" << "Português" << "Portuguese";
    QTest::newRow("hi") << 7 << "hi" << "🇮🇳" << "हिन्दी" << "Hindi";
  }
  // The rows, in order; the current row follows the code.
  void supportedLangs() {
    QFETCH(int, index);
    QFETCH(QString, code);
    QFETCH(QString, flag);
    QFETCH(QString, nativeName);
    QFETCH(QString, englishName);
    QCOMPARE(int(zr::supportedLangs().size()), 8);
    const Lang& row = zr::supportedLangs()[index];
    QCOMPARE(row.code, code);
    QCOMPARE(row.flag, flag);
    QCOMPARE(row.nativeName, nativeName);
    QCOMPARE(row.englishName, englishName);
    QCOMPARE(langIndex(code), index);
    L10n::instance().setCode(code);
    QCOMPARE(&L10n::instance().currentLang(), &row);
  }

  void currentLangOutsideTheEight_data() {
    QTest::addColumn<QString>("code");
    QTest::newRow("fr") << "fr";
    QTest::newRow("underscore") << "zh_TW";
    QTest::newRow("upper case") << "EN";
    QTest::newRow("empty") << "";
  }
  void currentLangOutsideTheEight() {
    QFETCH(QString, code);
    L10n::instance().setCode(QStringLiteral("ja"));
    L10n::instance().setCode(code);
    QCOMPARE(langIndex(code), -1);
    QCOMPARE(L10n::instance().current(), code);
    QCOMPARE(L10n::instance().currentLang().code, QStringLiteral("zh-CN"));
  }

  void isChinese_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("chinese");
    QTest::newRow("zh-CN") << "zh-CN" << true;
    QTest::newRow("zh-TW") << "zh-TW" << true;
    QTest::newRow("en") << "en" << false;
    QTest::newRow("ja") << "ja" << false;
    QTest::newRow("hi") << "hi" << false;
  }
  void isChinese() {
    QFETCH(QString, code);
    QFETCH(bool, chinese);
    L10n::instance().setCode(QStringLiteral("ko"));
    L10n::instance().setCode(code);
    QCOMPARE(L10n::instance().isChinese(), chinese);
  }

  // Setting the current code again neither notifies nor writes.
  void setCodeSameCode() {
    start(QStringLiteral("en"), QStringLiteral("ja"));
    QSignalSpy spy(&L10n::instance(), &L10n::changed);
    L10n::instance().setCode(QStringLiteral("en"));
    QCOMPARE(spy.count(), 0);
    QCOMPARE(Prefs::getString(kLangPref), QStringLiteral("ja"));
    QCOMPARE(L10n::instance().current(), QStringLiteral("en"));
  }

  // A new code is announced first (screens rebuild with it at once) and
  // stored after.
  void setCodeNewCode() {
    start(QStringLiteral("en"), QStringLiteral("en"));
    QStringList seen;  // the code and the stored choice at each notification
    auto connection = connect(&L10n::instance(), &L10n::changed, this, [&] {
      seen << L10n::instance().current() + "/" + Prefs::getString(kLangPref) + "/" +
                  zr::tr(QStringLiteral("nav_home"));
    });
    L10n::instance().setCode(QStringLiteral("ko"));
    disconnect(connection);
    QCOMPARE(seen, QStringList{QStringLiteral("ko/en/홈")});
    QCOMPARE(Prefs::getString(kLangPref), QStringLiteral("ko"));
  }

  void load_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("stored");  // null: nothing stored
    QTest::addColumn<QString>("after");
    QTest::newRow("stored ko") << "zh-CN" << "ko" << "ko";
    QTest::newRow("stored zh-TW") << "en" << "zh-TW" << "zh-TW";
    QTest::newRow("stored is current") << "hi" << "hi" << "hi";
    QTest::newRow("outside the eight") << "zh-CN" << "fr" << "zh-CN";
    QTest::newRow("underscore") << "zh-CN" << "zh_CN" << "zh-CN";
    QTest::newRow("letter case") << "ja" << "EN" << "ja";
    QTest::newRow("empty") << "zh-CN" << "" << "zh-CN";
    QTest::newRow("nothing stored") << "es" << QString() << "es";
  }
  // Load takes a stored code of the eight, ignores any other, and notifies
  // once either way.
  void load() {
    QFETCH(QString, before);
    QFETCH(QString, stored);
    QFETCH(QString, after);
    start(before, stored);
    QSignalSpy spy(&L10n::instance(), &L10n::changed);
    L10n::instance().load();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(L10n::instance().current(), after);
    QCOMPARE(Prefs::contains(kLangPref), !stored.isNull());
    if (!stored.isNull()) QCOMPARE(Prefs::getString(kLangPref), stored);
  }
};

QTEST_GUILESS_MAIN(TestTr)
#include "test_tr.moc"
