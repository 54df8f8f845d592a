// Deep links: the facade against a recording stand-in, and the real plug-in
// reading the start link from the arguments the host handed to the engine.
#include "fake_plugins.h"
#include "platform/deep_links.h"
#include "test_engine.h"
#include "test_util.h"

#include <QSignalSpy>
#include <QtTest>

// Declared by hand for pluginStartLink. With C linkage the linker matches the name alone, so a
// changed parameter list would not be noticed here.
extern "C" void ZrDeepLinksPluginRegisterWithRegistrar(ZrPluginRegistrarRef registrar);

using namespace zr;
using namespace zr::test;

// All tests go through the one DeepLinks::instance(). What differs is who answers on the channel:
// the recording fake, the test itself sending events, or the real plug-in in an engine.
class TestDeepLinks : public QObject {
  Q_OBJECT

 private slots:
  void facadeInitialLink_data() {
    QTest::addColumn<QVariant>("answer");
    QTest::addColumn<QString>("link");  // empty: none
    QTest::newRow("a link") << QVariant("zerano://invite?invite=ab12") << "zerano://invite?invite=ab12";
    QTest::newRow("null") << QVariant() << QString();
    QTest::newRow("empty text") << QVariant("") << QString();
  }
  void facadeInitialLink() {
    QFETCH(QVariant, answer);
    QFETCH(QString, link);
    FakePlugins plugin;
    // The fake and its answer must be in place before initialLink() is called.
    plugin.install({DeepLinks::channelName});
    plugin.answer(DeepLinks::channelName, "getInitialLink", answer);
    const std::optional<QString> got = await(DeepLinks::instance()->initialLink());
    // Null and empty text must both come out as no link, never as a link with empty text.
    QCOMPARE(got.has_value(), !link.isEmpty());
    if (got) QCOMPARE(*got, link);
    // The log must hold exactly this one call, so a repeated or additional request fails.
    QCOMPARE(plugin.log(), QStringList{FakePlugins::line(DeepLinks::channelName, "getInitialLink")});
  }

  // Links delivered later come out of the facade in order; empty ones don't.
  void laterLinks() {
    // The spy must exist before the first event, since it records only what is emitted after its
    // creation.
    QSignalSpy links(DeepLinks::instance(), &DeepLinks::linkReceived);
    MethodChannel events(DeepLinks::eventChannelName);
    // Each call is awaited before the next is sent, which fixes the order. The empty text in the
    // middle shows that skipping it doesn't stop later links.
    for (const char* link : {"zerano://invite?invite=A", "", "zerano://invite?invite=B"})
      await(events.invokeMethod("onLink", QString::fromUtf8(link)));
    QCOMPARE(links.count(), 2);
    QCOMPARE(links.at(0).at(0).toString(), QString("zerano://invite?invite=A"));
    QCOMPARE(links.at(1).at(0).toString(), QString("zerano://invite?invite=B"));
  }

  void pluginStartLink_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("link");  // empty: none
    QTest::newRow("no arguments") << QStringList() << QString();
    QTest::newRow("after an option")
        << QStringList{"--verbose", "zerano://invite?invite=ab12"} << "zerano://invite?invite=ab12";
    // The scheme is matched without regard to case, but the link is returned as it was written.
    QTest::newRow("scheme in capitals")
        << QStringList{"ZERANO://invite?invite=X"} << "ZERANO://invite?invite=X";
    QTest::newRow("the first of two")
        << QStringList{"zerano://a?invite=1", "zerano://b?invite=2"} << "zerano://a?invite=1";
    QTest::newRow("web link is not ours")
        << QStringList{"https://tidewell.example/?invite=ab12"} << QString();
    QTest::newRow("bare word") << QStringList{"zerano"} << QString();
    // Begins with the right letters, so a plain prefix test on "zerano" would accept it.
    QTest::newRow("look-alike scheme") << QStringList{"zeranox://invite?invite=1"} << QString();
  }
  void pluginStartLink() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, link);
    // A new engine for each row, started with that row's arguments. The registrar comes from the
    // engine, so the plug-in is registered after the start and before the link is asked for.
    TestEngine engine;
    QVERIFY(engine.start(QStringLiteral(ZR_NULL_APP_LIBRARY), arguments));
    ZrDeepLinksPluginRegisterWithRegistrar(engine.registrar("DeepLinksPlugin"));
    const std::optional<QString> got = await(DeepLinks::instance()->initialLink());
    // An absent link reads as empty text, matching the rows that expect none.
    QCOMPARE(got.value_or(QString()), link);
  }
};

QTEST_MAIN(TestDeepLinks)
#include "test_deep_links.moc"
