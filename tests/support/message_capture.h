// Keeps the lines the code under test prints through Qt's message handler
// (qWarning and friends), while still passing them on.
#pragma once

#include <QMessageLogContext>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace zr::test {

class MessageCapture {
 public:
  MessageCapture() {
    _lines().clear();
    _previous() = qInstallMessageHandler(&MessageCapture::_handle);
  }
  ~MessageCapture() { qInstallMessageHandler(_previous()); }
  MessageCapture(const MessageCapture&) = delete;
  MessageCapture& operator=(const MessageCapture&) = delete;

  QStringList lines() const { return _lines(); }
  // The lines that begin with `prefix`.
  QStringList startingWith(const QString& prefix) const {
    QStringList found;
    for (const QString& l : _lines())
      if (l.startsWith(prefix)) found << l;
    return found;
  }

 private:
  static QStringList& _lines() {
    static QStringList lines;
    return lines;
  }
  static QtMessageHandler& _previous() {
    static QtMessageHandler previous = nullptr;
    return previous;
  }
  static void _handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    _lines() << message;
    if (_previous()) _previous()(type, context, message);
  }
};

}  // namespace zr::test
