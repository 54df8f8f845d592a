// One of the service's two legal documents ("terms" or "privacy"), fetched
// from the back-end as HTML each time the screen opens. The HTML is outside
// content: it never loads a remote resource and its links do nothing.
#pragma once

#include <QCoroTask>
#include <QTextBrowser>
#include <QWidget>

#include <optional>

class QStackedWidget;

namespace zr {

class BusyRing;
class TitleBar;
class ZrLabel;

// A text browser that fetches nothing and follows no link.
class InertTextBrowser : public QTextBrowser {
  Q_OBJECT

 public:
  explicit InertTextBrowser(QWidget* parent = nullptr);
  // Every resource the document names resolves to nothing.
  QVariant loadResource(int type, const QUrl& name) override;
  // The names the document asked for (for tests).
  const QList<QUrl>& requestedResources() const { return _requested; }

 private:
  QList<QUrl> _requested;
};

class LegalPage : public QWidget {
  Q_OBJECT

 public:
  struct Testing;  // the access tests have, defined under tests/support/testing
  friend struct Testing;
  enum class State { Loading, Failed, Loaded };

  explicit LegalPage(QString name, QWidget* parent = nullptr);

  // Pushes the document's screen above `context`'s and returns at once.
  static void open(QWidget* context, const QString& name);

  const QString& name() const { return _name; }
 private:
  QString _title() const;
 public:
  State state() const;
  const std::optional<QString>& html() const { return _html; }
  TitleBar* titleBar() const { return _bar; }
  InertTextBrowser* browser() const { return _browser; }
  ZrLabel* failedLabel() const { return _failedLabel; }
  BusyRing* loadingRing() const { return _ring; }

  // The element styles documents are shown with.
  static QString documentStyleSheet();

 private:
  QCoro::Task<void> _load();
  void showState();

  QString _name;
  std::optional<QString> _html;
  bool _failed = false;
  TitleBar* _bar;
  QStackedWidget* _stack;
  BusyRing* _ring;
  ZrLabel* _failedLabel;
  InertTextBrowser* _browser;
};

}  // namespace zr

namespace zr {
// Makes LegalPage openable by name; the argument is the document ("terms",
// "privacy").
void registerLegalPage();
}  // namespace zr
