// Records the web-socket clients of a FakeBackend: each connection's path,
// the text frames it sent, and whether it has gone.
#pragma once

#include "fake_backend.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWebSocket>

#include <memory>

namespace zr::test {

class WsLog : public QObject {
  Q_OBJECT

 public:
  struct Client {
    QByteArray path;
    QStringList received;
    bool closed = false;
    QPointer<QWebSocket> socket;
  };

  explicit WsLog(FakeBackend& server);

  int count() const { return int(_clients.size()); }
  Client& at(int i) { return *_clients[i]; }
  Client& last() { return *_clients.last(); }
  // Clients still connected.
  int openCount() const;
  void clear() { _clients.clear(); }

  // Sends a text frame to the newest client.
  void sendToLast(const QString& text);

 private:
  QList<std::shared_ptr<Client>> _clients;
};

}  // namespace zr::test
