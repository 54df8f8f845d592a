// Channels between the app and plug-ins: answers, errors, missing handlers,
// and delivery through the event loop.
#include "engine/method_channel.h"
#include "test_util.h"

#include <QtTest>

using namespace zr;
using namespace zr::test;

// Installs lambda handlers on named channels, calls them through invokeMethod and checks what the
// awaited task yields: a value, a PlatformException or a MissingPluginException. One table sends a
// single handler through five outcomes; the other tests cover a channel without a handler and the
// timing of delivery. A handler belongs to the channel name and outlives the MethodChannel object
// that set it, so cleanup removes it after each row.
class TestMethodChannel : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() {
    MethodChannel("t/echo").setMethodCallHandler(nullptr);
    // This handler captures a local of its test by reference, so it must not stay installed once
    // that test has returned.
    MethodChannel("t/late").setMethodCallHandler(nullptr);
  }

  void answers_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("kind");  // value, error, missing
    QTest::newRow("success") << "echo" << "value";
    QTest::newRow("error") << "fail" << "error";
    QTest::newRow("not implemented") << "other" << "missing";
    QTest::newRow("dropped") << "drop" << "no_reply";
    QTest::newRow("handler throws") << "throw" << "exception";
  }

  void answers() {
    QFETCH(QString, method);
    QFETCH(QString, kind);
    MethodChannel channel("t/echo");
    channel.setMethodCallHandler([](const MethodCall& call, MethodResult result) {
      if (call.method == "echo")
        result.success(call.arguments);
      else if (call.method == "fail")
        result.error("E42", "it failed", 7);
      else if (call.method == "drop")
        return;
      else if (call.method == "throw")
        throw std::runtime_error("boom");
      else
        result.notImplemented();
    });
    try {
      const QVariant v = await(channel.invokeMethod(method, QVariantMap{{"k", 1}}));
      // A row that should have thrown but returned normally fails here, because its kind is not
      // "value".
      QCOMPARE(kind, QString("value"));
      QCOMPARE(v.toMap().value("k").toInt(), 1);
    } catch (const PlatformException& e) {
      if (kind == "error") {
        QCOMPARE(e.code(), QString("E42"));
        QCOMPARE(e.message(), QString("it failed"));
        QCOMPARE(e.details().toInt(), 7);
      } else {
        // Here the kind doubles as the expected code: a handler that returns without answering
        // gives "no_reply", one that throws std::runtime_error gives "exception".
        QCOMPARE(e.code(), kind);
      }
    } catch (const MissingPluginException& e) {
      QCOMPARE(kind, QString("missing"));
      QCOMPARE(e.channel(), QString("t/echo"));
      QCOMPARE(e.method(), method);
    }
  }

  void nobodyHandlesTheChannel() {
    auto missing = awaitFailure<MissingPluginException>(
        MethodChannel("t/nobody").invokeMethod("anything"));
    QVERIFY(missing.has_value());
    QCOMPARE(missing->channel(), QString("t/nobody"));
  }

  // The handler runs on a later turn of the event loop, and a late answer
  // still reaches the caller; the last installed handler wins.
  void deliveryThroughTheLoop() {
    MethodChannel channel("t/late");
    // If this handler were still in place, the awaited text would be "1" instead of "late".
    channel.setMethodCallHandler([](const MethodCall&, MethodResult r) { r.success(1); });
    bool handlerRan = false;
    channel.setMethodCallHandler([&handlerRan](const MethodCall&, MethodResult result) {
      handlerRan = true;
      // The result is captured by value because the handler returns about 50 ms before the answer
      // is sent.
      QTimer::singleShot(50, [result] { result.success(QStringLiteral("late")); });
    });
    auto task = channel.invokeMethod("m");
    QVERIFY(!handlerRan);  // not re-entrant
    QCOMPARE(await(std::move(task)).toString(), QString("late"));
    QVERIFY(handlerRan);
  }
};

QTEST_MAIN(TestMethodChannel)
#include "test_method_channel.moc"
