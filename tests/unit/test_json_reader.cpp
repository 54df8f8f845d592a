// The order-keeping JSON reader, on its own and through ZrApi::getOrdered
// against the local back-end.
#include "core/json_reader.h"
#include "fake_backend.h"
#include "services/net/api.h"
#include "test_util.h"

#include <QJsonDocument>
#include <QtTest>

using namespace zr;
using namespace zr::test;

// Parses JSON text into JsonNode trees and checks the order of members, lenient access, conversion
// to Qt JSON and refusal of bad text. The last case fetches such trees through ZrApi::getOrdered
// from the fake back-end, whose answers are cleared before each case. Parsing fails as a whole
// with an empty optional, whereas looking up something absent in a parsed tree gives a missing
// node.
class TestJsonReader : public QObject {
  Q_OBJECT

  FakeBackend server;

 private slots:
  void initTestCase() {
    QVERIFY(server.start());
    qputenv("ZR_BACKEND_URL", server.baseUrl().toUtf8());
  }
  void init() { server.reset(); }

  // Members come in the order they were written, unlike QJsonObject's.
  void keepsReceivedOrder_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("keys");
    // The key of the first member that holds a number, a result that depends on the order being
    // kept.
    QTest::addColumn<QString>("firstNumberKey");
    QTest::newRow("reverse alphabetical") << QByteArray(R"({"z":1,"m":"x","a":2})")
                                          << QStringList{"z", "m", "a"} << "z";
    QTest::newRow("number after text") << QByteArray(R"({"b":"t","a":{},"c":3.5})")
                                       << QStringList{"b", "a", "c"} << "c";
    // The key keeps its first place but takes the last value: "k" starts as the text "1" and ends
    // as the number 3, so it is also the first number key, ahead of "j".
    QTest::newRow("repeated key: first place") << QByteArray(R"({"k":"1","j":2,"k":3})")
                                               << QStringList{"k", "j"} << "k";
    QTest::newRow("empty object") << QByteArray("{}") << QStringList{} << "";
  }
  void keepsReceivedOrder() {
    QFETCH(QByteArray, text);
    QFETCH(QStringList, keys);
    QFETCH(QString, firstNumberKey);
    const std::optional<JsonNode> node = JsonNode::parse(text);
    QVERIFY(node);
    QCOMPARE(node->keys(), keys);
    QString first;
    for (const auto& [k, v] : node->members())
      if (v.isNumber()) {
        first = k;
        break;
      }
    QCOMPARE(first, firstNumberKey);
  }

  void readsValuesLeniently() {
    const auto node = JsonNode::parse(
        R"({"data":[{"p":"1.5","n":2,"b":true,"x":null}],"k":1,"k":9,"big":18446744073709551615})");
    QVERIFY(node);
    const JsonNode row = (*node)["data"][0];
    QVERIFY(row.isObject());
    QCOMPARE(row["p"].toString(), QString("1.5"));
    QCOMPARE(row["p"].toDouble(-1), -1.0);  // text is not a number here
    QCOMPARE(row["n"].toDouble(), 2.0);
    QVERIFY(row["b"].toBool());
    // A null that was sent and a key that wasn't are told apart.
    QVERIFY(row["x"].isNull() && !row["x"].isMissing());
    // Missing links in a chain are missing nodes, never a failure.
    QVERIFY((*node)["nope"]["deeper"][3].isMissing());
    QVERIFY((*node)["data"][1].isMissing());
    // A negative index counts as out of range, not as counting from the end.
    QVERIFY((*node)["data"][-1].isMissing());
    QCOMPARE((*node)["data"].size(), 1);
    QCOMPARE((*node)["k"].toDouble(), 9.0);  // a repeated key: the last value, as Qt reads it
    // The number is 2^64 - 1, too large for a signed 64-bit integer, so it is compared as a
    // double, which rounds it to 2^64.
    QCOMPARE((*node)["big"].toQt().toDouble(), 18446744073709551615.0);
    // As Qt JSON, the same values.
    const QJsonObject qt = node->toQt().toObject();
    QCOMPARE(qt.value("data").toArray().first().toObject().value("n").toInt(), 2);
    QCOMPARE(qt.value("k").toInt(), 9);
    // Pins Qt's own reading of a repeated key, which the reader has to match.
    QCOMPARE(QJsonDocument::fromJson(R"({"k":1,"k":9})").object().value("k").toInt(), 9);
    // Written compactly and in received order; a QJsonObject would have put "b" first.
    QCOMPARE(row.toJson(), QByteArray(R"({"p":"1.5","n":2,"b":true,"x":null})"));
  }

  void refusesInvalidText_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("truncated") << QByteArray(R"({"a":)");
    QTest::newRow("trailing garbage") << QByteArray(R"({"a":1} x)");
    // The byte 0xFF can't occur in UTF-8, so the text is refused rather than repaired.
    QTest::newRow("bad utf-8") << QByteArray("{\"a\":\"\xff\"}");
  }
  void refusesInvalidText() {
    QFETCH(QByteArray, text);
    QVERIFY(!JsonNode::parse(text));
  }

  // getOrdered answers like get, but keeps the order.
  void getOrderedThroughTheClient() {
    server.on("GET", "/api/x", Answer::raw(200, R"({"zeta":[1],"alpha":[2]})", "application/json"));
    const JsonNode node = await(ZrApi::getOrdered("/api/x"));
    // Sorted by key, as in a QJsonObject, "alpha" would come first.
    QCOMPARE(node.keys(), QStringList({"zeta", "alpha"}));

    // With a list as detail, the message comes from the entry's "msg".
    server.on("GET", "/api/err", Answer::raw(422, R"({"detail":[{"msg":"bad"}]})", "application/json"));
    const auto api = awaitFailure<ApiException>(ZrApi::getOrdered("/api/err"));
    QVERIFY(api);
    QCOMPARE(api->statusCode, 422);
    QCOMPARE(api->message, QString("bad"));

    // An array is valid JSON, but getOrdered accepts an object at the top and reports a decoding
    // failure otherwise.
    server.on("GET", "/api/list", Answer::raw(200, "[1,2]", "application/json"));
    QVERIFY(awaitFailure<DecodeException>(ZrApi::getOrdered("/api/list")));
    // An empty 204 is a success and gives a missing node, although parse() itself refuses empty
    // text.
    server.on("GET", "/api/none", Answer::empty(204));
    QVERIFY(await(ZrApi::getOrdered("/api/none")).isMissing());
  }
};

QTEST_GUILESS_MAIN(TestJsonReader)
#include "test_json_reader.moc"
