// The real URL-launching plug-in in-process, through the app's launcher: only
// well-formed addresses of the allowed schemes reach the system (a handler
// registered with the desktop services stands in for the browser, the mail
// program and the wallets, so nothing is really opened); everything else is
// refused before the channel.
#include "engine/method_channel.h"
#include "engine/plugin_registrar.h"
#include "platform/url_launcher.h"
#include "test_util.h"

#include <QDesktopServices>
#include <QtTest>

extern "C" void ZrUrlLauncherPluginRegisterWithRegistrar(ZrPluginRegistrarRef registrar);

using namespace zr;
using namespace zr::test;

// Receives what the system would have opened.
class Opener : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> opened;
 public slots:
  void open(const QUrl& url) { opened.append(url); }
};

class TestUrlLauncherPlugin : public QObject {
  Q_OBJECT

  PluginRegistrar registrar{QStringLiteral("UrlLauncherPlugin")};
  Opener opener;
  const QStringList schemes{"http", "https", "mailto", "trust", "safepal", "file",
                            "javascript", "data", "ftp", "tel"};

 private slots:
  void initTestCase() {
    ZrUrlLauncherPluginRegisterWithRegistrar(registrar.ref());
    for (const QString& s : schemes) QDesktopServices::setUrlHandler(s, &opener, "open");
  }
  void cleanupTestCase() {
    for (const QString& s : schemes) QDesktopServices::unsetUrlHandler(s);
  }
  void init() { opener.opened.clear(); }

  void launch_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("https") << "https://www.example.com/news/1?lang=en#top" << true;
    QTest::newRow("http") << "http://example.com" << true;
    QTest::newRow("upper-case scheme") << "HTTPS://EXAMPLE.COM/a" << true;
    QTest::newRow("mailto") << "mailto:support@example.com?subject=Hi" << true;
    QTest::newRow("trust wallet") << "trust://wc?uri=wc%3Aabc%402%3Frelay-protocol%3Direlay"
                                  << true;
    QTest::newRow("safepal wallet") << "safepal://wc?uri=wc%3Aabc" << true;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    QTest::newRow("data") << "data:text/html,<b>x</b>" << false;
    QTest::newRow("ftp") << "ftp://example.com/a" << false;
    QTest::newRow("tel") << "tel:+123456" << false;
    QTest::newRow("bare path") << "/home/user/file.txt" << false;
    QTest::newRow("relative") << "news/1" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("web address without host") << "https:///path" << false;
    QTest::newRow("malformed host") << "https://exa mple.com/" << false;
    QTest::newRow("malformed port") << "http://example.com:99999999/" << false;
  }
  void launch() {
    QFETCH(QString, address);
    QFETCH(bool, allowed);
    const QUrl url(address);
    QCOMPARE(UrlLauncher::isAllowed(url), allowed);
    const bool launched = await(UrlLauncher::launch(url));
    QCOMPARE(launched, allowed);
    if (allowed) {
      QCOMPARE(opener.opened.size(), 1);
      QCOMPARE(opener.opened.first(), url);
    } else {
      QVERIFY(opener.opened.isEmpty());
    }
  }

  // The plug-in itself answers false for what cannot be an address, and the
  // launcher answers false (never throws) when nobody serves the channel.
  void failuresAnswerFalse() {
    MethodChannel channel(UrlLauncher::channelName);
    for (const QString& text : {QString(), QStringLiteral("http://exa mple.com")}) {
      const QString method = QStringLiteral("launch");
      const QVariant answer = await(channel.invokeMethod(method, text));
      QCOMPARE(answer, QVariant(false));
    }
    QVERIFY(opener.opened.isEmpty());
    auto missing = awaitFailure<MissingPluginException>(channel.invokeMethod("share"));
    QVERIFY(missing);

    channel.setMethodCallHandler({});
    QCOMPARE(await(UrlLauncher::launch(QUrl("https://example.com"))), false);
    ZrUrlLauncherPluginRegisterWithRegistrar(registrar.ref());
    QCOMPARE(await(UrlLauncher::launch(QUrl("https://example.com"))), true);
  }
};

QTEST_MAIN(TestUrlLauncherPlugin)
#include "test_url_launcher_plugin.moc"
