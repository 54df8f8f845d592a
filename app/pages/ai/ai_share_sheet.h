// The AI share sheet: turns an AI candle-chart report into a poster with the
// user's invite code, registers a share record for it, previews the poster
// in the chosen size, copies the link, and renders, uploads and shares the
// poster (saving it to Downloads when sharing fails).
#pragma once

#include "core/save_folders.h"
#include "ui/ai_share_card.h"

#include <QByteArray>
#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <optional>
#include <utility>

class QPushButton;
class QLabel;

namespace zr {

inline constexpr int kAiPosterDelayMs = 160;

// The poster's PNG, rendered off screen; nothing when no image results.
QCoro::Task<std::optional<QByteArray>> renderAiShareCard(QWidget* context, AiShareCardData data,
                                                         AiShareSize size);
// Offers the PNG as "tidewell-ai-<COIN>-<size>.png" through the share
// facility and, once it is saved, puts the share text on the clipboard;
// answers "shared" or "dismissed"; failures reach the caller.
QCoro::Task<QString> shareAiCard(AiShareCardData data, QByteArray png, AiShareSize size);
// The share text: verdict line, summary (one line, cut at 90 UTF-16 units
// without splitting a surrogate pair), link.
QString _shareText(const AiShareCardData& data);
// The share record's summary.
QString _detailText(const QVariantMap& report);
// "tidewell-ai-<COIN>-<size>.png", the coin reduced to a safe name part.
QString aiPosterFileName(const AiShareCardData& data, AiShareSize size);

class _AiShareSheet : public QWidget {
 public:
  struct Testing;  // the access tests have, defined under tests/support/testing
  friend struct Testing;
  _AiShareSheet(QString instId, QString bar, QVariantMap report, std::optional<double> price,
                std::optional<double> changePct, std::optional<qint64> priceAt,
                QWidget* parent = nullptr);

  // A fresh poster value from the state.
  AiShareCardData cardData() const;
  AiShareSize size() const { return _size; }
  void setSize(AiShareSize size);
  bool loading() const { return _loading; }
  bool busy() const { return _busy; }
  const std::optional<QString>& errorText() const { return _error; }
  const std::optional<QString>& shareId() const { return _shareId; }
  const std::optional<QString>& pageUrl() const { return _pageUrl; }
  QPushButton* copyButton() const { return _copy; }
  QPushButton* shareButton() const { return _shareBtn; }
  QPushButton* chip(AiShareSize size) const { return size == AiShareSize::story ? _story : _square; }
  QWidget* preview() const { return _preview; }
  // Where the poster is kept when sharing fails (the platform's folders by default).
  void setSaveFolders(SaveFolders folders) { _saveFolders = std::move(folders); }

  QCoro::Task<void> loadInvite();

 private:
  QCoro::Task<void> _createShare();
  QCoro::Task<void> _share();
  QCoro::Task<std::optional<QString>> _saveFallback();
  void _copyLink();
  // Stores the loaded invite code and ends loading (the preview shows).
  void _inviteLoaded(const QString& code);

 public:
  // Rendering and share passes started (for tests of the busy guard).
  int renderCount = 0;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  bool open() const;
  void refresh();
  void _toast(const QString& text);

  QString _instId;
  QString _bar;
  QVariantMap _report;
  std::optional<double> _price;
  std::optional<double> _changePct;
  std::optional<qint64> _priceAt;

  AiShareSize _size = AiShareSize::story;
  std::optional<QString> _inviteCode;
  std::optional<QString> _shareId;
  std::optional<QString> _pageUrl;
  bool _loading = true;
  bool _busy = false;
  std::optional<QString> _error;
  SaveFolders _saveFolders;

  QPushButton* _story;
  QPushButton* _square;
  QWidget* _preview;
  QPushButton* _copy;
  QPushButton* _shareBtn;
};

// Opens the sheet over the window of `context`; completes when it closes.
QCoro::Task<void> showAiShareSheetFor(QWidget* context, QString instId, QString bar,
                                      QVariantMap report, std::optional<double> price,
                                      std::optional<double> changePct,
                                      std::optional<qint64> priceAt);
// The hook's form: the answer of the analysis request ("report", "price",
// "change_pct", "price_at") with "inst_id" and "bar" added by the report
// sheet. Opens the sheet without waiting.
void openAiShareSheet(QWidget* context, const QVariantMap& answer);

}  // namespace zr
