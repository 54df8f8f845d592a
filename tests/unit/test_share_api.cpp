// Share records against the fake back-end: the record body in its order with
// optional price and change, and the poster upload (raw PNG, its type and
// token, the status rule, no session-expired hook, a safe path).
#include "fake_backend.h"
#include "services/ai/share_api.h"
#include "services/net/api.h"
#include "test_util.h"
#include "testing/share_api_testing.h"

#include <QJsonDocument>
#include <QtTest>

using namespace zr;
using namespace zr::test;

class TestShareApi : public QObject {
  Q_OBJECT

  FakeBackend server;

 private slots:
  void initTestCase() {
    QVERIFY(server.start());
    qputenv("ZR_BACKEND_URL", server.baseUrl().toUtf8());
  }
  void init() { server.reset(); }

  void createBody_data() {
    QTest::addColumn<bool>("withPrice");
    QTest::addColumn<bool>("withChange");
    QTest::addColumn<QByteArray>("tail");
    QTest::newRow("both") << true << true << QByteArray(R"(,"price":65432.1,"change_pct":-1.5})");
    QTest::newRow("price only") << true << false << QByteArray(R"(,"price":65432.1})");
    QTest::newRow("change only") << false << true << QByteArray(R"(,"change_pct":-1.5})");
    QTest::newRow("neither") << false << false << QByteArray("}");
  }
  void createBody() {
    QFETCH(bool, withPrice);
    QFETCH(bool, withChange);
    QFETCH(QByteArray, tail);
    server.on("POST", "/api/share",
              Answer::json(QJsonObject{{"id", "s1"}, {"page_url", "https://w.example/s/s1"}}));
    const QJsonObject report{{"trend", QJsonObject{{"direction", "bullish"}}}};
    const std::optional<double> price = withPrice ? std::optional(65432.1) : std::nullopt;
    const std::optional<double> change = withChange ? std::optional(-1.5) : std::nullopt;
    const QJsonObject answer =
        await(ShareApi::create("BTC-USDT-SWAP", "1H", "BTC-USDT-SWAP 1H AI 技术分析", "line1\nline2",
                               report, price, change, "tok"));
    QCOMPARE(answer.value("id").toString(), QStringLiteral("s1"));
    QCOMPARE(server.requests().size(), 1);
    const RecordedRequest& r = server.requests()[0];
    QCOMPARE(r.header("Authorization"), QByteArray("Bearer tok"));
    const QByteArray expected =
        QByteArray(R"({"inst_id":"BTC-USDT-SWAP","bar":"1H","title":"BTC-USDT-SWAP 1H AI 技术分析",)"
                   R"("summary":"line1\nline2","report":{"trend":{"direction":"bullish"}})") +
        tail;
    QCOMPARE(r.body, expected);
  }

  void createFailsAsApiException() {
    server.on("POST", "/api/share", Answer::json(QJsonObject{{"detail", "nope"}}, 500));
    const auto failure = awaitFailure<ApiException>(
        ShareApi::create("BTC-USDT-SWAP", "1H", "t", "s", {}, std::nullopt, std::nullopt, "tok"));
    QVERIFY(failure);
    QCOMPARE(failure->statusCode, 500);
  }

  void uploadSendsRawPng() {
    server.onPrefix("POST", "/api/share/", [](const RecordedRequest&) { return Answer::empty(204); });
    const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(5000, '\x07');
    await(ShareApi::uploadImage("tok", "abc-1", png));
    QCOMPARE(server.requests().size(), 1);
    const RecordedRequest& r = server.requests()[0];
    QCOMPARE(r.path, QByteArray("/api/share/abc-1/image"));
    QCOMPARE(r.header("Content-Type"), QByteArray("image/png"));
    QCOMPARE(r.header("Authorization"), QByteArray("Bearer tok"));
    QCOMPARE(r.body, png);
  }

  void uploadStatus_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("fails");
    QTest::newRow("200") << 200 << false;
    QTest::newRow("204") << 204 << false;
    QTest::newRow("400") << 400 << true;
    QTest::newRow("401") << 401 << true;
    QTest::newRow("500") << 500 << true;
  }
  void uploadStatus() {
    QFETCH(int, status);
    QFETCH(bool, fails);
    int unauthorized = 0;
    ZrApi::onUnauthorized = [&unauthorized](const QString&) { ++unauthorized; };
    server.onPrefix("POST", "/api/share/", [status](const RecordedRequest&) {
      return Answer::raw(status, "not json at all", "text/plain");
    });
    const auto failure = awaitFailure<ApiException>(ShareApi::uploadImage("tok", "s1", "png"));
    ZrApi::onUnauthorized = nullptr;
    QCOMPARE(bool(failure), fails);
    if (failure) {
      QCOMPARE(failure->statusCode, status);
      QCOMPARE(failure->message, QStringLiteral("分享图片上传失败"));
    }
    QCOMPARE(unauthorized, 0);
  }

  void uploadPathIsOneSegment_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("path");  // empty: no request at all
    QTest::newRow("ordinary") << "a1_B-2.x~" << "/api/share/a1_B-2.x~/image";
    QTest::newRow("slash") << "../../api/admin" << "/api/share/..%2F..%2Fapi%2Fadmin/image";
    QTest::newRow("query") << "x?y=1#z" << "/api/share/x%3Fy%3D1%23z/image";
    QTest::newRow("dot") << "." << "";
    QTest::newRow("dot dot") << ".." << "";
    QTest::newRow("empty") << "" << "";
  }
  void uploadPathIsOneSegment() {
    QFETCH(QString, id);
    QFETCH(QString, path);
    QCOMPARE(ShareApi::Testing::imagePath(id), path.isEmpty() ? QString() : path);
    server.onPrefix("POST", "/api/", [](const RecordedRequest&) { return Answer::empty(200); });
    std::exception_ptr other;
    const auto failure = awaitFailure<ApiException>(ShareApi::uploadImage("tok", id, "png"), &other);
    QVERIFY(!other);
    if (path.isEmpty()) {
      QVERIFY(failure);
      QVERIFY(server.requests().isEmpty());
    } else {
      QVERIFY(!failure);
      QCOMPARE(server.requests().size(), 1);
      QCOMPARE(QString::fromUtf8(server.requests()[0].path), path);
    }
  }
};

QTEST_MAIN(TestShareApi)
#include "test_share_api.moc"
