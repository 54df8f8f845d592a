/*
 * Fills the log from the server's connection signal: each new socket appends a shared Client,
 * which later frames and the disconnect update through the lambdas' captured pointers.
 */
#include "ws_log.h"

namespace zr::test {

WsLog::WsLog(FakeBackend& server) {
  connect(&server, &FakeBackend::webSocketConnected, this,
          [this](QWebSocket* socket, const RecordedRequest& request) {
            auto client = std::make_shared<Client>();
            client->path = request.path;
            client->socket = socket;
            _clients << client;
            // The lambda keeps its own reference to the client, so a frame arriving after clear()
            // still has an object to write to.
            connect(socket, &QWebSocket::textMessageReceived, this,
                    [client](const QString& text) { client->received << text; });
            connect(socket, &QWebSocket::disconnected, this, [client] { client->closed = true; });
          });
}

int WsLog::openCount() const {
  int n = 0;
  for (const auto& c : _clients)
    if (!c->closed) ++n;
  return n;
}

void WsLog::sendToLast(const QString& text) {
  if (!_clients.isEmpty() && _clients.last()->socket)
    _clients.last()->socket->sendTextMessage(text);
}

}  // namespace zr::test
