// The profile screen's dates: ISO 8601 texts with a zone are converted to
// local time, texts without one are taken as local, anything else shows "-";
// checked under two time zones, in the date form and on the screen's
// membership card and pill.
#include "core/l10n.h"
#include "ui/zr_text_box.h"
#include "pages/account/profile_page.h"
#include "screen_host.h"

#include <QtTest>

#include <ctime>

using namespace zr;
using namespace zr::test;

namespace {

// Changing the variable alone does not update the zone the C library has already loaded; tzset()
// makes it read TZ again. The setting holds for the whole process, so each row sets its own zone
// before converting anything.
void setZone(const QByteArray& tz) {
  qputenv("TZ", tz);
  tzset();
}

}  // namespace

// Checks the conversion twice: dateOf() calls the function directly, and memberCardDates() sends
// dates through the server to the card. One log-in serves all rows because none of them ends the
// session.
class TestProfilePageDates : public QObject {
  Q_OBJECT

  FakeBackend server;
  FakeSecureStore secure;
  std::unique_ptr<TempDataDir> data;
  QByteArray savedTz;

 private slots:
  void initTestCase() {
    // Read before any row changes TZ, for cleanupTestCase() to use.
    savedTz = qgetenv("TZ");
    data = std::make_unique<TempDataDir>();
    QVERIFY(server.start());
    qputenv("ZR_BACKEND_URL", server.baseUrl().toUtf8());
    secure.install();
    server.onPrefix("POST", "/api/push", [](const RecordedRequest&) { return Answer::json(QJsonObject{}); });
    QVERIFY(logInWith(server, {}));
  }
  void cleanupTestCase() { setZone(savedTz); }

  void dateOf_data() {
    QTest::addColumn<QByteArray>("tz");
    QTest::addColumn<QString>("text");  // "<none>" for no text
    QTest::addColumn<QString>("shown");
    // UTC+8 all year.
    QTest::newRow("Z, Shanghai") << QByteArray("Asia/Shanghai") << "2025-03-04T05:06:07Z" << "2025-03-04 13:06";
    // 05:06 at +09:00 is 20:06 UTC on 3 March; eight hours on, that is 04:06 on 4 March.
    QTest::newRow("offset, Shanghai") << QByteArray("Asia/Shanghai") << "2025-03-04T05:06:07+09:00" << "2025-03-04 04:06";
    QTest::newRow("fraction, Shanghai") << QByteArray("Asia/Shanghai") << "2025-03-04T05:06:07.123456Z" << "2025-03-04 13:06";
    QTest::newRow("no zone, Shanghai") << QByteArray("Asia/Shanghai") << "2025-03-04T05:06:07" << "2025-03-04 05:06";
    // 20:30 UTC plus eight hours passes midnight, so day, month and year all change.
    QTest::newRow("next day, Shanghai") << QByteArray("Asia/Shanghai") << "2025-12-31T20:30:00Z" << "2026-01-01 04:30";
    // UTC-3 all year (no daylight saving since 2019).
    QTest::newRow("Z, Sao Paulo") << QByteArray("America/Sao_Paulo") << "2025-03-04T05:06:07Z" << "2025-03-04 02:06";
    // The same instant as in the Shanghai offset row, 20:06 UTC on 3 March, less three hours gives
    // 17:06 and stays on the 3rd.
    QTest::newRow("offset, Sao Paulo") << QByteArray("America/Sao_Paulo") << "2025-03-04T05:06:07+09:00" << "2025-03-03 17:06";
    QTest::newRow("no zone, Sao Paulo") << QByteArray("America/Sao_Paulo") << "2025-03-04T05:06:07" << "2025-03-04 05:06";
    QTest::newRow("none") << QByteArray("Asia/Shanghai") << "<none>" << "-";
    QTest::newRow("empty") << QByteArray("Asia/Shanghai") << "" << "-";
    QTest::newRow("garbage") << QByteArray("America/Sao_Paulo") << "yesterday" << "-";
    // 30 February must be rejected, not carried over into March.
    QTest::newRow("impossible date") << QByteArray("Asia/Shanghai") << "2025-02-30T01:00:00Z" << "-";
  }
  void dateOf() {
    QFETCH(QByteArray, tz);
    QFETCH(QString, text);
    QFETCH(QString, shown);
    setZone(tz);
    // Keeps an absent text apart from an empty one; the rows expect "-" for both.
    const std::optional<QString> input =
        text == "<none>" ? std::nullopt : std::optional<QString>(text);
    QCOMPARE(_dateOf(input), shown);
  }

  void memberCardDates_data() {
    QTest::addColumn<QByteArray>("tz");
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QJsonObject>("access");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("pill");  // "" for no member pill
    // Three different dates show which field feeds which text. The line uses member_since and
    // expires_at, the pill member_expires_at: 16:30 UTC on 1 April is 00:30 on 2 April in
    // Shanghai.
    const QJsonObject member{{"enabled", true}, {"active", true}, {"source", "member"},
                             {"member_since", "2025-02-04T05:06:07Z"},
                             {"expires_at", "2025-03-04T05:06:07Z"},
                             {"member_expires_at", "2025-04-01T16:30:00Z"}};
    QTest::newRow("member, zh, Shanghai")
        << QByteArray("Asia/Shanghai") << "zh-CN" << member
        << "开通 2025-02-04 13:06 · 到期 2025-03-04 13:06" << "♛ AI 会员 · 至 2025-04-02 00:30";
    QTest::newRow("member, en, Sao Paulo")
        << QByteArray("America/Sao_Paulo") << "en" << member
        << "Since 2025-02-04 02:06 · Expires 2025-03-04 02:06" << "♛ AI Member · until 2025-04-01 13:30";
    // With member_expires_at gone the pill falls back to expires_at, and the missing start date
    // shows as "-". The source "manual" earns a pill just as "member" does.
    QJsonObject noSince = member;
    noSince.remove("member_since");
    noSince.remove("member_expires_at");
    noSince["source"] = "manual";
    QTest::newRow("manual, no member-since, pill from expiry")
        << QByteArray("Asia/Shanghai") << "en" << noSince
        << "Since - · Expires 2025-03-04 13:06" << "♛ AI Member · until 2025-03-04 13:06";
    // This expiry has no zone, so 05:06 stays 05:06 in Sao Paulo. An order with an expiry shows
    // the date line but gets no pill.
    QJsonObject order{{"enabled", true}, {"active", true}, {"source", "order"},
                      {"expires_at", "2025-03-04T05:06:07"}};
    QTest::newRow("order with a local expiry, no pill")
        << QByteArray("America/Sao_Paulo") << "zh-CN" << order
        << "开通 - · 到期 2025-03-04 05:06" << "";
  }
  void memberCardDates() {
    QFETCH(QByteArray, tz);
    QFETCH(QString, lang);
    QFETCH(QJsonObject, access);
    QFETCH(QString, status);
    QFETCH(QString, pill);
    // Zone and language come before the page is built, since the card's texts depend on both.
    setZone(tz);
    L10n::instance().setCode(lang);
    server.on("GET", "/api/ai/access", Answer::json(access));
    ScreenHost host;
    auto* page = host.push(new ProfilePage);
    QVERIFY(waitUntil([&] { return page->aiAccess().has_value(); }));
    QCoreApplication::processEvents();
    auto* line = page->tabContent(0)->findChild<QLabel*>("aiStatus");
    QVERIFY(line);
    QCOMPARE(line->text(), status);
    auto* memberPill = page->tabContent(0)->findChild<ZrTextBox*>("memberPill");
    // A missing pill becomes a null string, which compares equal to the empty text in the data.
    QCOMPARE(memberPill ? memberPill->text() : QString(), pill);
  }
};

QTEST_MAIN(TestProfilePageDates)
#include "test_profile_page_dates.moc"
