// The local back-end for scripts/run: the fake back-end seeded with demo
// data, listening on 127.0.0.1.
#include "demo/demo_data.h"
#include "fake_backend.h"
#include "fake_quote_feed.h"
#include "fake_wallet_relay.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCommandLineParser parser;
  parser.addHelpOption();
  QCommandLineOption portOption("port", "Port to listen on (127.0.0.1).", "port", "18080");
  parser.addOption(portOption);
  parser.process(app);

  zr::test::FakeBackend backend;
  zr::test::installDemoData(backend);
  // The exchange's quote feed, served on the same port.
  zr::test::FakeQuoteFeed feed;
  feed.attach(backend);
  feed.startDemo();
  // The wallet-pairing relay with its demo wallet, at "/relay".
  zr::test::FakeWalletRelay relay;
  relay.attach(backend);
  zr::test::installDemoWallet(backend, relay);
  if (!backend.start(parser.value(portOption).toUShort())) {
    QTextStream(stderr) << "cannot listen on port " << parser.value(portOption) << "\n";
    return 1;
  }
  QTextStream(stdout) << "demo back-end on " << backend.baseUrl() << "\n";
  return app.exec();
}
