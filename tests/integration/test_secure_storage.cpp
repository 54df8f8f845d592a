// The secure-storage plug-in on the real credential store (the Secret
// Service of the session bus; scripts/test starts one with an unlocked
// keyring), through its channel and through the app's facade.
#include "engine/method_channel.h"
#include "engine/plugin_registrar.h"
#include "platform/secure_storage.h"
#include "test_util.h"

#include <QCoreApplication>
#include <QVariantMap>
#include <QtTest>

// Writes, reads and deletes real entries in the credential store, first with raw channel calls and
// at the end through the facade. A probe during set-up decides whether the tests run at all. Since
// entries outlive the process, each key carries the process id and the tests delete what they
// store. The raw calls go through one shared channel, whose handler exists once set-up has
// registered the plug-in.
extern "C" void ZrSecureStoragePluginRegisterWithRegistrar(ZrPluginRegistrarRef registrar);

using namespace zr;
using namespace zr::test;

namespace {

// Constructed before main() starts, so ahead of the registration; it must not be invoked before
// initTestCase() has run.
const MethodChannel channel(QStringLiteral("zr/secure_storage"));

// Waits for the answer and lets a failure out as an exception, which initTestCase() relies on to
// detect an unusable store.
QVariant call(const QString& method, const QVariantMap& args) {
  return await(channel.invokeMethod(method, args));
}

// With process id 4711, "token" becomes "zr_test_4711_token", so two runs at the same time don't
// touch each other's entries.
QString uniqueKey(const QString& name) {
  return QStringLiteral("zr_test_%1_%2").arg(QCoreApplication::applicationPid()).arg(name);
}

}  // namespace

class TestSecureStorage : public QObject {
  Q_OBJECT

  PluginRegistrar registrar{QStringLiteral("SecureStoragePlugin")};

 private slots:
  // QSKIP here skips the whole class. The handler check stands outside the try block, so a plug-in
  // that failed to register counts as a failure and not as a missing store.
  void initTestCase() {
    ZrSecureStoragePluginRegisterWithRegistrar(registrar.ref());
    QVERIFY(channel.hasHandler());
    try {
      call("write", {{"key", uniqueKey("probe")}, {"value", "x"}});
      call("delete", {{"key", uniqueKey("probe")}});
    } catch (const PlatformException& e) {
      QSKIP(qPrintable("no usable credential store on this machine (run under scripts/test, "
                       "which starts a session bus with an unlocked keyring): " + e.message()));
    }
  }

  void roundTrip_data() {
    QTest::addColumn<QString>("value");
    QTest::newRow("token") << "eyJhbGciOi.payload.sig";
    // Covers text outside ASCII, a character that takes two UTF-16 units, a line break and quotes,
    // which careless encoding or quoting would damage.
    QTest::newRow("unicode") << "令牌 🔑 ü\n\"quoted\"";
    QTest::newRow("long") << QString(4096, QLatin1Char('k'));
    QTest::newRow("empty") << "";
  }
  void roundTrip() {
    QFETCH(QString, value);
    const QString key = uniqueKey(QTest::currentDataTag());

    // A missing key reads as an invalid QVariant, not as an error. A successful write answers with
    // an invalid QVariant too, so the value has to be read back to prove it was stored.
    QVERIFY(!call("read", {{"key", key}}).isValid());
    QVERIFY(!call("write", {{"key", key}, {"value", value}}).isValid());
    QCOMPARE(call("read", {{"key", key}}), QVariant(value));

    // Overwriting replaces; deleting (twice) leaves nothing.
    call("write", {{"key", key}, {"value", value + "2"}});
    QCOMPARE(call("read", {{"key", key}}), QVariant(value + "2"));
    call("delete", {{"key", key}});
    // The second delete finds no entry and must still succeed; an exception from it would fail the
    // test.
    call("delete", {{"key", key}});
    QVERIFY(!call("read", {{"key", key}}).isValid());
  }

  // Keys are separate entries.
  void keysAreIndependent() {
    const QString a = uniqueKey("a"), b = uniqueKey("b");
    call("write", {{"key", a}, {"value", "1"}});
    call("write", {{"key", b}, {"value", "2"}});
    call("delete", {{"key", a}});
    QVERIFY(!call("read", {{"key", a}}).isValid());
    QCOMPARE(call("read", {{"key", b}}), QVariant("2"));
    call("delete", {{"key", b}});
  }

  // Calls made one after another, none waited for before the next, are
  // carried out in the order they were made.
  void callsKeepTheirOrder() {
    const QString key = uniqueKey("order");
    // All six requests are sent before the first await. If the second write overtook the first
    // read, that read would give "second"; if the delete did, it would give an invalid value.
    auto write1 = channel.invokeMethod("write", QVariantMap{{"key", key}, {"value", "first"}});
    auto read1 = channel.invokeMethod("read", QVariantMap{{"key", key}});
    auto write2 = channel.invokeMethod("write", QVariantMap{{"key", key}, {"value", "second"}});
    auto read2 = channel.invokeMethod("read", QVariantMap{{"key", key}});
    auto remove = channel.invokeMethod("delete", QVariantMap{{"key", key}});
    auto read3 = channel.invokeMethod("read", QVariantMap{{"key", key}});
    QVERIFY(!await(std::move(write1)).isValid());
    QCOMPARE(await(std::move(read1)), QVariant("first"));
    QVERIFY(!await(std::move(write2)).isValid());
    QCOMPARE(await(std::move(read2)), QVariant("second"));
    QVERIFY(!await(std::move(remove)).isValid());
    QVERIFY(!await(std::move(read3)).isValid());
  }

  void badCalls_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<QVariantMap>("args");
    QTest::addColumn<QString>("code");  // "" = not implemented
    QTest::newRow("read without key") << "read" << QVariantMap{} << "bad_args";
    QTest::newRow("write without value") << "write" << QVariantMap{{"key", uniqueKey("v")}}
                                         << "bad_args";
    // QVariant could turn 5 into "5", so this row checks that a value of the wrong type is refused
    // and not converted.
    QTest::newRow("write a number") << "write"
                                    << QVariantMap{{"key", uniqueKey("v")}, {"value", 5}}
                                    << "bad_args";
    // A key is supplied so that the method name is the one thing wrong with the call.
    QTest::newRow("unknown method") << "list" << QVariantMap{{"key", "x"}} << "";
  }
  void badCalls() {
    QFETCH(QString, method);
    QFETCH(QVariantMap, args);
    QFETCH(QString, code);
    std::exception_ptr other;
    // A PlatformException comes back as the result; an exception of another type lands in `other`,
    // which is how an unimplemented method is told from a refused one.
    auto failure = awaitFailure<PlatformException>(channel.invokeMethod(method, args), &other);
    if (code.isEmpty()) {
      QVERIFY(!failure.has_value());
      QVERIFY(other);
      QVERIFY_THROWS_EXCEPTION(MissingPluginException, std::rethrow_exception(other));
    } else {
      QVERIFY(failure.has_value());
      QCOMPARE(failure->code(), code);
    }
  }

  // The facade expresses a missing key as an empty optional where the raw channel gives an invalid
  // QVariant.
  void facadeRoundTrip() {
    const QString key = uniqueKey("facade");
    QVERIFY(!await(SecureStorage::read(key)).has_value());
    await(SecureStorage::write(key, "s3cret"));
    QCOMPARE(await(SecureStorage::read(key)), std::optional<QString>("s3cret"));
    await(SecureStorage::remove(key));
    QVERIFY(!await(SecureStorage::read(key)).has_value());
  }
};

QTEST_MAIN(TestSecureStorage)
#include "test_secure_storage.moc"
