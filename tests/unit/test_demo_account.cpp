// The demo account that local runs serve, read as the app reads it: its
// security screens have data (a key to scan, the devices it is logged in
// on), and its VIP and team figures agree with the level tables the same
// screens show beside them.
#include "demo/demo_data.h"
#include "fake_backend.h"
#include "pages/finance/team_page.h"
#include "pages/finance/vip_page.h"
#include "services/net/api.h"
#include "test_util.h"

#include <QJsonArray>
#include <QtTest>

#include <cmath>

using namespace zr;
using namespace zr::test;

namespace {
const QString kToken = QStringLiteral("demo-session-token");
}  // namespace

class TestDemoAccount : public QObject {
  Q_OBJECT

  FakeBackend server;

 private slots:
  void initTestCase() {
    QVERIFY(server.start());
    qputenv("ZR_BACKEND_URL", server.baseUrl().toUtf8());
    installDemoData(server);
  }

  void securityReads() {
    const QJsonObject setup = await(ZrApi::post(QStringLiteral("/api/auth/2fa/setup"), OrderedJson(), kToken));
    QVERIFY(!setup.value("secret").toString().isEmpty());
    QVERIFY(setup.value("otpauth_url").toString().startsWith("otpauth://totp/"));
    const QJsonArray devices = await(ZrApi::getList(QStringLiteral("/api/auth/devices"), kToken));
    QVERIFY(devices.size() >= 2);
    int current = 0;
    for (const QJsonValue& d : devices) {
      QVERIFY(d.toObject().value("id").isDouble());
      if (d.toObject().value("current") == QJsonValue(true)) ++current;
    }
    QCOMPARE(current, 1);
  }

  void vipBonusIsTheTablesBonus() {
    const QJsonObject vip = await(ZrApi::get(QStringLiteral("/api/vip/me"), kToken));
    const int level = vip.value("vip_level").toInt();
    QVERIFY(level > 0 && level < vipLevelTable().size());
    const VipLevel& row = vipLevelTable().at(level);
    QCOMPARE(row.level, level);
    QCOMPARE(qRound(vip.value("bonus_rate").toDouble() * 100), qRound(row.bonus * 100));
    QVERIFY(vip.value("effective_holding").toDouble() >= row.holding);
  }

  void teamRatesAreTheRulesRates() {
    const QJsonObject team = await(ZrApi::get(QStringLiteral("/api/team/me"), kToken));
    const int level = team.value("team_level").toInt();
    QVERIFY(level > 0 && level < TeamPage::builtInRows().size());
    const TeamLevelRow& row = TeamPage::builtInRows().at(level);
    QCOMPARE(row.level, level);
    QCOMPARE(std::round(team.value("gen1_rate").toDouble() * 1000), std::round(row.g1 * 10));
    QCOMPARE(std::round(team.value("gen2_rate").toDouble() * 1000), std::round(row.g2 * 10));
    QCOMPARE(std::round(team.value("gen3_rate").toDouble() * 1000), std::round(row.g3 * 10));
    // Standing and the way to the next level add up.
    QVERIFY(team.value("member_count").toInt() >= row.members);
    QVERIFY(team.value("total_holding").toDouble() >= row.holding);
    const TeamLevelRow& next = TeamPage::builtInRows().at(level + 1);
    QCOMPARE(team.value("next_member_gap").toInt(), int(next.members) - team.value("member_count").toInt());
    QCOMPARE(qRound64(team.value("next_holding_gap").toDouble()),
             next.holding - qRound64(team.value("total_holding").toDouble()));
  }
};

QTEST_MAIN(TestDemoAccount)
#include "test_demo_account.moc"
