// The devices on which the account is logged in, with an action to sign any
// other device out.
#pragma once

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <optional>
#include <QWidget>

#include <QHash>

class QStackedWidget;
class QVBoxLayout;

namespace zr {

class LazyRowList;

class DevicesPage : public QWidget {
  Q_OBJECT

 public:
  // Which icon a platform gets.
  enum class Icon { iPhone, android, computer };

  explicit DevicesPage(QWidget* parent = nullptr);
  ~DevicesPage() override;

  bool loading() const { return _loading; }
  // The message of the last failed read; empty after a successful one.
  const QString& loadError() const { return _loadError; }
  const QJsonArray& devices() const { return _devices; }
  // The list of device cards (only the cards in view are built).
  LazyRowList* list() const { return _list; }

 signals:
  void rebuilt();

 public:
  struct Testing;  // the access tests have, defined under tests/support/testing
  friend struct Testing;

 private:
  static Icon _icon(const QString& platform);
  static QString _shortTime(const QString& text);

  QCoro::Task<void> _load();
  QCoro::Task<void> _confirmRemove(QJsonObject device);
  void _toast(const QString& text);
  void rebuild();
  QWidget* _card(const QJsonObject& device);
  int _cardHeight(int index, int width);

  // A device's id, when its JSON "id" is a whole number.
  static std::optional<qint64> _idOf(const QJsonObject& device);
  // Shows a device's row busy (its sign-out inert, a spinner beside it) or not.
  void _showBusy(qint64 id, bool busy);

  bool _loading = true;
  // Devices whose sign-out is asked for (false: the confirmation is open) or
  // sent (true: the row is busy until the answer).
  QHash<qint64, bool> _removing;
  QString _loadError;
  QJsonArray _devices;
  QStackedWidget* _body = nullptr;
  LazyRowList* _list = nullptr;
  QHash<quint64, int> _heights;  // card height by width and kind
};

void registerDevicesPage();

}  // namespace zr
