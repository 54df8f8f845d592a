// Every read the app sent to the fake back-end has been answered and taken
// in: each path the back-end received as often as the app's network manager
// finished a reply for it. Counted over the ledger's whole life, so a reply
// aborted with an earlier screen never holds a later wait up.
#pragma once

#include "fake_backend.h"
#include "services/net/http.h"

#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QStringList>

namespace zr::test {

class ReadLedger : public QObject {
 public:
  explicit ReadLedger(FakeBackend& server) {
    connect(&server, &FakeBackend::requestReceived, this,
            [this](const RecordedRequest& r) { ++_received[QString::fromUtf8(r.pathOnly())]; });
    connect(&http(), &QNetworkAccessManager::finished, this,
            [this](QNetworkReply* reply) { ++_finished[reply->url().path(QUrl::FullyEncoded)]; });
  }
  // The paths received more often than answered to the app.
  QStringList open() const {
    QStringList out;
    for (auto it = _received.cbegin(); it != _received.cend(); ++it)
      if (it.value() > _finished.value(it.key())) out << it.key();
    return out;
  }
  bool allAnswered() const { return open().isEmpty(); }

 private:
  QHash<QString, int> _received;
  QHash<QString, int> _finished;
};

}  // namespace zr::test
