/*
 * Builds the poster, share text and link for an AI chart report, and runs the sheet in which the
 * user picks a size, copies the link or shares. The sheet holds the state: the invite code ends
 * loading, then a share record may replace the invite link with a page link. cardData() takes a
 * snapshot of that state for the preview, the clipboard and the rendered PNG, and refresh() brings
 * changes to the screen. loadInvite, _createShare and _share hold a guarded pointer and check it
 * after waiting, since the sheet may be gone by then.
 */
#include "pages/ai/ai_share_sheet.h"

#include "core/settings.h"
#include "core/tr.h"
#include "pages/ai/share_files.h"
#include "platform/share_service.h"
#include "services/account/auth_store.h"
#include "services/account/invite_api.h"
#include "services/ai/share_api.h"
#include "ui/bottom_sheet.h"
#include "ui/save_png.h"
#include "ui/share_poster.h"
#include "ui/text_styles.h"
#include "ui/theme.h"
#include "ui/toast.h"
#include "ui/zr_icon.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>
#include <QLabel>

namespace zr {

// ---- texts and files ----

QString aiPosterFileName(const AiShareCardData& data, AiShareSize size) {
  return QStringLiteral("tidewell-ai-") + fileNamePart(data.coin()) + QLatin1Char('-') +
         aiShareSizeName(size) + QStringLiteral(".png");
}

// Joins the verdict, the shortened summary and the link. A blank summary is left out, so the text
// then has two lines instead of three.
QString _shareText(const AiShareCardData& data) {
  QStringList lines;
  lines << data.coin() + QStringLiteral("/USDT ") + data.bar + QStringLiteral(" · ") +
               aiDirLabel(data.direction()) + QStringLiteral(" · ") +
               aiConfidenceText(data.confidence()) + QStringLiteral(" · ") +
               aiActionText(data.action());
  QString summary = data.summary();
  // Line breaks become spaces so that the summary fills a single line of the share text. Trimming
  // before the length test keeps outer blanks from using up the 90 units.
  summary.replace(QLatin1Char('\n'), QLatin1Char(' '));
  summary = summary.trimmed();
  if (!summary.isEmpty()) {
    if (summary.size() > 90) {
      // A summary of 120 units becomes 90 plus the ellipsis, 91 in all. If unit 89, counted from
      // 0, opens a surrogate pair, the cut drops to 89 and that character is left out whole.
      qsizetype cut = 90;
      // Never leave half of a surrogate pair.
      if (summary.at(cut - 1).isHighSurrogate()) --cut;
      summary = summary.left(cut) + QStringLiteral("…");
    }
    lines << summary;
  }
  lines << data.link;
  return lines.join(QLatin1Char('\n'));
}

// Wraps the report in an otherwise empty card to reuse the accessors and wording of the share
// text. Price, link and invite code play no part. Empty levels, summary or risks drop their line,
// while the verdict and the stop and target line are written in any case.
QString _detailText(const QVariantMap& report) {
  AiShareCardData d;
  d.report = report;
  const auto text = [](const QVariant& v) { return AiShareCardData::valueText(v).value_or(QString()); };
  QStringList lines;
  lines << aiDirLabel(d.direction()) + QStringLiteral(" · ") + aiConfidenceText(d.confidence()) +
               QStringLiteral(" · ") + aiActionText(d.action());
  const QVariantMap levels = d.levelsMap();
  // Takes the first two entries, so supports a, b and c give "a / b". A value that is not a list
  // gives an empty string, and the levels line is dropped when both sides are empty.
  const auto firstTwo = [&](const QString& key) {
    const QVariant v = levels.value(key);
    if (v.typeId() != QMetaType::QVariantList) return QString();
    QStringList items;
    for (const QVariant& item : v.toList().mid(0, 2)) items << text(item);
    return items.join(QStringLiteral(" / "));
  };
  const QString sup = firstTwo(QStringLiteral("supports"));
  const QString res = firstTwo(QStringLiteral("resistances"));
  if (!sup.isEmpty() || !res.isEmpty())
    lines << zr::tr(QStringLiteral("ai_share_support")) + QLatin1Char(' ') + sup + QStringLiteral("    ") +
                 zr::tr(QStringLiteral("ai_share_resistance")) + QLatin1Char(' ') + res;
  const QVariantMap signal = d.signalMap();
  // A value without a text shows as a dash, so a signal with neither stop nor target ends in "- /
  // -".
  const auto orDash = [&](const QString& key) {
    return AiShareCardData::valueText(signal.value(key)).value_or(QStringLiteral("-"));
  };
  lines << zr::tr(QStringLiteral("ai_share_stop_target")) + QStringLiteral(": ") +
               orDash(QStringLiteral("stop_loss")) + QStringLiteral(" / ") +
               orDash(QStringLiteral("take_profit"));
  const QString summary = text(signal.value(QStringLiteral("summary")));
  // Only the test uses a trimmed copy. The summary itself goes in uncut and with its line breaks,
  // unlike in _shareText.
  if (!summary.trimmed().isEmpty()) lines << summary;
  const QVariant risks = signal.value(QStringLiteral("risks"));
  if (risks.typeId() == QMetaType::QVariantList && !risks.toList().isEmpty()) {
    QStringList items;
    // Five risks give the first three, joined by a full-width semicolon.
    for (const QVariant& r : risks.toList().mid(0, 3)) items << text(r);
    lines << QStringLiteral("风险: ") + items.join(QStringLiteral("；"));
  }
  return lines.join(QLatin1Char('\n'));
}

// The widget factory captures data and size by value, so it does not reach back into the sheet,
// whose state may change while the poster is being made. The PNG shows the snapshot that the
// caller passed.
QCoro::Task<std::optional<QByteArray>> renderAiShareCard(QWidget* context, AiShareCardData data,
                                                         AiShareSize size) {
  std::function<QWidget*()> build = [data, size] { return new AiShareCardView(data, size); };
  const std::chrono::milliseconds delay(kAiPosterDelayMs);
  QCoro::Task<std::optional<QByteArray>> task = renderPoster(context, build, delay);
  std::optional<QByteArray> png = co_await std::move(task);
  co_return png;
}

// The size only goes into the file name here, so callers must pass the one the PNG was rendered
// in. Exceptions from the file or clipboard step are not caught; _share relies on them to start
// its fallback.
QCoro::Task<QString> shareAiCard(AiShareCardData data, QByteArray png, AiShareSize size) {
  const QString name = aiPosterFileName(data, size);
  QCoro::Task<QString> task = sharePngFile(png, name);
  const QString answer = co_await std::move(task);
  // A desktop share saves the poster; the share text (verdict, summary,
  // link) goes to the clipboard beside it, as a text share does.
  if (answer == ShareService::shared) {
    const QString text = _shareText(data);
    QCoro::Task<QString> copy = ShareService::shareText(text);
    co_await std::move(copy);
  }
  co_return answer;
}

// ---- the sheet ----

namespace {

constexpr QRgb kMuted = ZrColors::textSecondary;
constexpr QRgb kPreviewWell = 0xFF060B18;     // one-off: the well behind the poster preview
constexpr QRgb kCopyDisabled = 0xFF5A5D6B;    // one-off: label of the disabled copy-link button
constexpr QRgb kShareDisabled = 0xFF23346F;   // one-off: fill of the disabled share button
constexpr QRgb kShareDisabledText = 0xFFB8C2E8;  // one-off: label of the disabled share button

class SharePreview : public QWidget {
 public:
  explicit SharePreview(_AiShareSheet* sheet) : QWidget(sheet), _sheet(sheet) {
    setMinimumHeight(160);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  }

 protected:
  // Draws one of three states, tested in this order: a ring while loading, the error text, or the
  // scaled poster. Because loading is tested first, an error shows only once _loading is false.
  // The poster is built from cardData() at each paint, so update() is enough to show a new link or
  // size.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect());
    if (_sheet->loading()) {
      p.setPen(QPen(QColor::fromRgba(ZrColors::accentLight), 2));
      const QRectF ring(area.center() - QPointF(9, 9), QSizeF(18, 18));
      // Qt counts angles in sixteenths of a degree, counterclockwise from three o'clock. The arc
      // starts at twelve o'clock and runs 270 degrees clockwise, leaving the upper left quarter
      // open.
      p.drawArc(ring, 90 * 16, -270 * 16);
      return;
    }
    if (_sheet->errorText()) {
      const ZrTextStyle st = ZrText::sans({.color = QColor::fromRgba(kMuted)});
      p.setFont(st.font());
      p.setPen(st.color);
      p.drawText(area.adjusted(16, 0, -16, 0), Qt::AlignCenter | Qt::TextWordWrap, *_sheet->errorText());
      return;
    }
    const AiShareCardView view(_sheet->cardData(), _sheet->size());
    const QSizeF poster = aiShareLogicalSize(_sheet->size());
    const QSizeF room = area.size() - QSizeF(20, 20);
    // The smaller ratio makes the whole poster fit without distortion. For example, a 300 x 600
    // poster in a 320 x 320 area has 300 x 300 of room, so the ratios are 1 and 0.5; it is shown
    // at 150 x 300 in a well of 170 x 320.
    const qreal scale = std::min(room.width() / poster.width(), room.height() / poster.height());
    // An area no wider or no higher than the 20 units of margin leaves no room to draw in.
    if (scale <= 0) return;
    const QSizeF shown = poster * scale;
    const QRectF box(area.center() - QPointF(shown.width() / 2 + 10, shown.height() / 2 + 10),
                     shown + QSizeF(20, 20));
    p.setBrush(QColor::fromRgba(kPreviewWell));
    QColor border = QColor::fromRgba(ZrColors::outlineVariant);
    border.setAlphaF(0.5f);
    p.setPen(QPen(border, 1));
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    p.save();
    p.translate(box.topLeft() + QPointF(10, 10));
    p.scale(scale, scale);
    // Set after the scaling, so the clip is in poster coordinates and keeps the drawing out of the
    // well's margin. restore() undoes clip and transform together.
    p.setClipRect(QRectF(QPointF(0, 0), poster));
    view.paintPoster(p);
    p.restore();
  }

 private:
  // A plain pointer is enough: the sheet is this widget's parent and destroys it along with
  // itself.
  _AiShareSheet* _sheet;
};

// A text shown on a button as it stands ("&" is no shortcut mark).
QString buttonText(QString text) { return text.replace(QLatin1Char('&'), QStringLiteral("&&")); }

// Replaces the whole style sheet each time, so nothing of the chip's earlier look remains after a
// switch.
void styleChip(QPushButton* chip, bool chosen) {
  chip->setStyleSheet(
      chosen ? QStringLiteral("QPushButton{background:%1;color:%2;border:none;border-radius:14px;"
                              "padding:6px 14px;font-weight:600;}")
                              .arg(cssColor(ZrColors::accent), cssColor(ZrColors::textBright))
             : QStringLiteral("QPushButton{background:%1;color:%2;border:1px solid rgba(43,46,58,153);"
                              "border-radius:14px;padding:6px 14px;}")
                              .arg(cssColor(ZrColors::surfaceHigh), cssColor(ZrColors::textSecondary)));
}

}  // namespace

// Lays out the column from top to bottom and connects the buttons. The sheet starts in the loading
// state without an invite code; loadInvite() has to be called separately for the poster to appear.
_AiShareSheet::_AiShareSheet(QString instId, QString bar, QVariantMap report,
                             std::optional<double> price, std::optional<double> changePct,
                             std::optional<qint64> priceAt, QWidget* parent)
    : QWidget(parent),
      _instId(std::move(instId)),
      _bar(std::move(bar)),
      _report(std::move(report)),
      _price(price),
      _changePct(changePct),
      _priceAt(priceAt) {
  setAttribute(Qt::WA_StyledBackground, false);
  setAccessibleName(zr::tr(QStringLiteral("ai_share_title")));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 8, 16, 16);
  column->setSpacing(12);

  auto* handle = new QWidget(this);
  handle->setFixedSize(36, 4);
  handle->setStyleSheet(QStringLiteral("background:%1;border-radius:2px;").arg(cssColor(ZrColors::outlineVariant)));
  column->addWidget(handle, 0, Qt::AlignHCenter);

  auto* header = new QHBoxLayout();
  header->setSpacing(8);
  header->addWidget(new ZrIcon(QStringLiteral("arrow_up_right"), 18, QColor::fromRgba(ZrColors::accentLight), this));
  auto* title = new QLabel(this);
  title->setTextFormat(Qt::PlainText);
  title->setText(zr::tr(QStringLiteral("ai_share_title")));
  title->setFont(ZrText::sans({.size = 15, .weight = 700}).font());
  title->setStyleSheet(QStringLiteral("color:%1;").arg(cssColor(ZrColors::textBright)));
  header->addWidget(title, 1);
  auto* close = new QPushButton(QStringLiteral("✕"), this);
  close->setAccessibleName(zr::tr(QStringLiteral("a11y_close")));
  close->setFlat(true);
  close->setCursor(Qt::PointingHandCursor);
  close->setStyleSheet(QStringLiteral("QPushButton{color:%1;border:none;font-size:16px;padding:4px;}")
      .arg(cssColor(ZrColors::textSecondary)));
  connect(close, &QPushButton::clicked, this, [this] { BottomSheet::close(this); });
  header->addWidget(close);
  column->addLayout(header);

  auto* chips = new QHBoxLayout();
  chips->setSpacing(8);
  _story = new QPushButton(buttonText(zr::tr(QStringLiteral("ai_share_story"))), this);
  _square = new QPushButton(buttonText(zr::tr(QStringLiteral("ai_share_square"))), this);
  for (QPushButton* c : {_story, _square}) {
    c->setCursor(Qt::PointingHandCursor);
    chips->addWidget(c);
  }
  chips->addStretch(1);
  connect(_story, &QPushButton::clicked, this, [this] { setSize(AiShareSize::story); });
  connect(_square, &QPushButton::clicked, this, [this] { setSize(AiShareSize::square); });
  column->addLayout(chips);

  _preview = new SharePreview(this);
  // The preview is the only item with a stretch factor in the column, so spare height goes to it.
  column->addWidget(_preview, 1);

  auto* hint = new QLabel(this);
  hint->setTextFormat(Qt::PlainText);
  hint->setText(zr::tr(QStringLiteral("ai_share_hint")));
  hint->setWordWrap(true);
  hint->setAlignment(Qt::AlignCenter);
  hint->setFont(ZrText::sans({.size = 12}).font());
  hint->setStyleSheet(QStringLiteral("color:%1;").arg(cssColor(ZrColors::textSecondary)));
  column->addWidget(hint);

  auto* buttons = new QHBoxLayout();
  buttons->setSpacing(10);
  _copy = new QPushButton(buttonText(zr::tr(QStringLiteral("ai_share_copy_link"))), this);
  _copy->setStyleSheet(QStringLiteral(
      "QPushButton{color:%1;background:transparent;border:1px solid %2;border-radius:10px;padding:11px;}"
      "QPushButton:disabled{color:%3;}")
      .arg(cssColor(ZrColors::textBright), cssColor(ZrColors::outlineVariant), cssColor(kCopyDisabled)));
  _shareBtn = new QPushButton(buttonText(zr::tr(QStringLiteral("ai_share_now"))), this);
  _shareBtn->setStyleSheet(QStringLiteral(
      "QPushButton{color:%1;background:%2;border:none;border-radius:10px;padding:11px;font-weight:700;}"
      "QPushButton:disabled{background:%3;color:%4;}")
      .arg(cssColor(ZrColors::white), cssColor(ZrColors::accent), cssColor(kShareDisabled),
           cssColor(kShareDisabledText)));
  for (QPushButton* b : {_copy, _shareBtn}) b->setCursor(Qt::PointingHandCursor);
  buttons->addWidget(_copy, 1);
  // Stretches of 1 and 2 divide the row: at a width of 310, less the spacing of 10, the buttons
  // get 100 and 200 if their labels fit.
  buttons->addWidget(_shareBtn, 2);
  column->addLayout(buttons);
  connect(_copy, &QPushButton::clicked, this, [this] { _copyLink(); });
  connect(_shareBtn, &QPushButton::clicked, this, [this] { _share(); });

  // Must come last: refresh() uses the chips, the buttons and the preview, whose pointers have no
  // value until the code above sets them.
  refresh();
}

AiShareCardData _AiShareSheet::cardData() const {
  AiShareCardData d;
  d.instId = _instId;
  d.bar = _bar;
  d.report = _report;
  d.inviteCode = _inviteCode.value_or(QString());
  // The page link of the share record wins once it is known. Until then the link is the web origin
  // with the invite code as its query, so sharing does not depend on the record.
  d.link = _pageUrl ? *_pageUrl
                    : Settings::inviteWebOrigin() + QStringLiteral("/?invite=") + d.inviteCode;
  // Read at each call, so two snapshots of the same report can carry different times.
  d.time = QDateTime::currentDateTime();
  d.price = _price;
  d.changePct = _changePct;
  d.priceAt = _priceAt;
  return d;
}

void _AiShareSheet::setSize(AiShareSize size) {
  _size = size;
  refresh();
}

// False when the widget is in no bottom sheet or when that sheet is closing; the coroutines then
// leave the state alone. The const_cast lets this const method pass itself to BottomSheet::of as a
// non-const widget.
bool _AiShareSheet::open() const {
  BottomSheet* sheet = BottomSheet::of(const_cast<_AiShareSheet*>(this));
  return sheet && !sheet->closing();
}

// Derives the look of the chips and buttons from _size and _busy and schedules a repaint of the
// preview. Code that changes state shown on the sheet has to call it afterwards.
void _AiShareSheet::refresh() {
  styleChip(_story, _size == AiShareSize::story);
  styleChip(_square, _size == AiShareSize::square);
  _copy->setEnabled(!_busy);
  _shareBtn->setEnabled(!_busy);
  _shareBtn->setText(_busy ? QStringLiteral("…") : buttonText(zr::tr(QStringLiteral("ai_share_now"))));
  _preview->update();
}

void _AiShareSheet::_toast(const QString& text) {
  showNotice(this, text, {.background = QColor::fromRgba(ZrColors::surfaceHighest), .durationMs = 4000});
}

void _AiShareSheet::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  const QRectF r = QRectF(rect());
  path.addRoundedRect(r, 20, 20);
  // Covers everything below the top 20 units, which squares off the bottom corners and leaves the
  // top ones round. simplified() merges the two overlapping shapes; under the path's default
  // odd-even rule their overlap would stay unfilled.
  path.addRect(QRectF(r.left(), r.top() + 20, r.width(), r.height() - 20));
  p.fillPath(path.simplified(), QColor::fromRgba(ZrColors::background));
}

// Runs in two stages: the invite code, which the poster needs, and then the share record, which
// only improves the link. A failed request and an empty code are treated alike and end in the
// error text, with no record created.
QCoro::Task<void> _AiShareSheet::loadInvite() {
  QPointer<_AiShareSheet> self = this;
  std::optional<InviteInfo> invite;
  try {
    QCoro::Task<InviteInfo> task = InviteApi::me();
    invite = co_await std::move(task);
  } catch (...) {
    invite.reset();
  }
  if (!self || !self->open()) co_return;
  if (!invite || invite->inviteCode.isEmpty()) {
    _error = zr::tr(QStringLiteral("ai_share_load_failed"));
    // Loading has to end here too, or the preview would keep drawing the ring instead of the
    // error.
    _loading = false;
    refresh();
    co_return;
  }
  // Done before the record is requested, so the poster is visible while that request is still
  // running.
  _inviteLoaded(invite->inviteCode);
  QCoro::Task<void> create = _createShare();
  co_await std::move(create);
}

// Registers the report to obtain a record id for the image upload and a page link. Without a
// token, or when the request fails, it ends silently: _shareId and _pageUrl stay unset and the
// invite link remains in use.
QCoro::Task<void> _AiShareSheet::_createShare() {
  QPointer<_AiShareSheet> self = this;
  const std::optional<QString> token = AuthStore::instance().token();
  if (!token) co_return;
  const QString title = _instId + QLatin1Char(' ') + _bar + QStringLiteral(" AI 技术分析");
  const QString summary = _detailText(_report);
  const QJsonObject report = QJsonObject::fromVariantMap(_report);
  QJsonObject answer;
  try {
    QCoro::Task<QJsonObject> task =
        ShareApi::create(_instId, _bar, title, summary, report, _price, _changePct, *token);
    answer = co_await std::move(task);
  } catch (...) {
    co_return;
  }
  if (!self || !self->open()) co_return;
  const QJsonValue id = answer.value(QStringLiteral("id"));
  const QJsonValue page = answer.value(QStringLiteral("page_url"));
  const auto textOf = [](const QJsonValue& v) -> std::optional<QString> {
    // An absent or null field counts as no value, so it cannot displace the invite link in
    // cardData().
    if (v.isUndefined() || v.isNull()) return std::nullopt;
    return AiShareCardData::valueText(v.toVariant());
  };
  if (!_shareId) _shareId = textOf(id);
  if (!_pageUrl) _pageUrl = textOf(page);
  refresh();
}

// Renders the poster, uploads it if a record exists, and shares it. An exception from rendering or
// sharing, or a missing PNG, leads to the save fallback instead, while a failed upload is ignored.
QCoro::Task<void> _AiShareSheet::_share() {
  // Disabled buttons already block a second click; this test also stops a direct call during a
  // running pass.
  if (_busy) co_return;
  QPointer<_AiShareSheet> self = this;
  _busy = true;
  ++renderCount;
  refresh();
  // The size chips stay enabled during a pass, so the size is fixed here for both the PNG and its
  // file name.
  const AiShareSize size = _size;
  bool failed = false;
  try {
    const AiShareCardData data = cardData();
    QCoro::Task<std::optional<QByteArray>> render = renderAiShareCard(this, data, size);
    const std::optional<QByteArray> png = co_await std::move(render);
    if (!png) throw std::runtime_error("no poster");
    const std::optional<QString> token = AuthStore::instance().token();
    // The upload needs both the record id and a token. self is tested first because _shareId
    // belongs to a sheet that may have been destroyed during rendering.
    if (self && _shareId && token) {
      const QString id = *_shareId;
      const QString tokenText = *token;
      const QByteArray bytes = *png;
      try {
        QCoro::Task<void> upload = ShareApi::uploadImage(tokenText, id, bytes);
        co_await std::move(upload);
      } catch (...) {
        // The poster is shared all the same.
      }
    }
    // The page link may have arrived during rendering or upload, so the share text uses a new
    // snapshot. If the sheet is gone, the one taken before rendering serves.
    const AiShareCardData fresh = self ? self->cardData() : data;
    const QByteArray bytes = *png;
    QCoro::Task<QString> share = shareAiCard(fresh, bytes, size);
    co_await std::move(share);
    if (self && self->open()) BottomSheet::close(self);
  } catch (...) {
    failed = true;
  }
  // The fallback is run here because C++ does not allow co_await inside a catch handler; the flag
  // carries the failure out of it.
  if (failed) {
    if (!self || !self->open()) co_return;
    QCoro::Task<std::optional<QString>> save = self->_saveFallback();
    const std::optional<QString> saved = co_await std::move(save);
    if (!self || !self->open()) co_return;
    showSaveNotice(self, saved);
  }
  // A sheet that is still open becomes usable again, so the user can make another attempt after
  // the fallback.
  if (self && self->open()) {
    _busy = false;
    refresh();
  }
}

// Renders the poster anew and writes it to the save folders. A missing image and any exception
// both become an empty result, so _share can await it outside a try block and pass the result on
// to the notice.
QCoro::Task<std::optional<QString>> _AiShareSheet::_saveFallback() {
  try {
    const AiShareCardData data = cardData();
    const AiShareSize size = _size;
    const QString name = aiPosterFileName(data, size);
    QCoro::Task<std::optional<QByteArray>> render = renderAiShareCard(this, data, size);
    const std::optional<QByteArray> png = co_await std::move(render);
    if (!png) co_return std::nullopt;
    const QByteArray bytes = *png;
    QCoro::Task<std::optional<QString>> save = savePngBytes(bytes, name, _saveFolders);
    const std::optional<QString> path = co_await std::move(save);
    co_return path;
  } catch (...) {
    co_return std::nullopt;
  }
}

void _AiShareSheet::_inviteLoaded(const QString& code) {
  _inviteCode = code;
  _loading = false;
  refresh();
}

void _AiShareSheet::_copyLink() {
  // The link is computed at the click, so a page link that has arrived by then is the one copied.
  QGuiApplication::clipboard()->setText(cardData().link);
  _toast(zr::tr(QStringLiteral("ai_share_copied")));
}

QCoro::Task<void> showAiShareSheetFor(QWidget* context, QString instId, QString bar,
                                      QVariantMap report, std::optional<double> price,
                                      std::optional<double> changePct,
                                      std::optional<qint64> priceAt) {
  auto* sheet = new _AiShareSheet(instId, bar, report, price, changePct, priceAt);
  BottomSheet* shown =
      BottomSheet::openSheet(context, sheet, {.heightFactor = 0.9, .maxFactor = 0.9, .showHandle = false});
  if (!shown) {
    // The sheet was created without a parent, so when it could not be shown it has to be deleted
    // here.
    delete sheet;
    co_return;
  }
  // Started without waiting, so the invite loads while this coroutine waits below for the sheet to
  // close.
  sheet->loadInvite();
  QCoro::Task<QVariant> done = shown->result();
  co_await std::move(done);
}

void openAiShareSheet(QWidget* context, const QVariantMap& answer) {
  const QVariant inner = answer.value(QStringLiteral("report"));
  // Accepts both forms: an answer with the report nested under "report", or a map that is itself
  // the report.
  const QVariantMap report = inner.typeId() == QMetaType::QVariantMap ? inner.toMap() : answer;
  const auto number = [&](const char* key) -> std::optional<double> {
    const QVariant v = answer.value(QString::fromLatin1(key));
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!v.isValid() || v.isNull() || v.typeId() == QMetaType::QString || !ok) return std::nullopt;
    return d;
  };
  const std::optional<double> at = number("price_at");
  // Read as a double and cut to a whole number: 1700000000000.0 becomes 1700000000000. A missing
  // time stays missing.
  const std::optional<qint64> priceAt = at ? std::optional<qint64>(qint64(*at)) : std::nullopt;
  showAiShareSheetFor(context, answer.value(QStringLiteral("inst_id")).toString(),
                      answer.value(QStringLiteral("bar")).toString(), report, number("price"),
                      number("change_pct"), priceAt);
}

}  // namespace zr
