/*
 * Shows the user's price alerts under a form that creates new ones, and lets an alert be deleted
 * after a confirmation. The form's mode, direction and sending state live in flags that _restyle
 * turns into what the controls show. _load fetches the alerts into _alerts, and _rebuildList turns
 * them into cards, a spinner or an empty line. Adding and deleting change nothing locally: on
 * success both run _load again. The page can be closed while a request or the dialog is pending,
 * so the coroutines hold a QPointer to it and test that after a wait before touching a member.
 */
#include "pages/market/price_alerts_page.h"

#include "core/json_writer.h"
#include "core/tr.h"
#include "frame/routes.h"
#include "ui/zr_dialog.h"
#include "ui/zr_spinner.h"
#include "ui/zr_screen_frame.h"
#include "pages/market/market_detail_views.h"
#include "services/market/market_json.h"
#include "services/market/price_alerts_api.h"
#include "services/net/api.h"
#include "ui/lazy_row_list.h"
#include "ui/text_styles.h"
#include "ui/theme.h"
#include "ui/toast.h"
#include "ui/zr_card.h"
#include "ui/zr_label.h"
#include "ui/zr_sheets.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace zr {

namespace {


// A chip of the form: a glyph and a text, highlighted or plain.
class FormChip : public QAbstractButton {
 public:
  // Being checkable, a chip flips itself on a click before the page hears of it. The page's
  // handler then sets both chips of the pair through _restyle, so clicking the chosen chip leaves
  // it chosen.
  FormChip(DetailGlyph glyph, const QString& text, QWidget* parent) : QAbstractButton(parent), _glyph(glyph) {
    setText(text);
    setAccessibleName(text);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(40);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
  // The glyph's colour while highlighted.
  QColor onIcon = argb(ZrColors::accentLight);

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool on = isChecked();
    // Inset by one pixel so that the outline, up to 1.5 wide and centred on the edge, is not cut
    // off by the widget's bounds.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(QPen(on ? withOpacity(ZrColors::primary, 0.7) : withOpacity(ZrColors::outlineVariant, 0.6),
                  on ? 1.5 : 1));
    p.setBrush(on ? withOpacity(ZrColors::accent, 0.18) : argb(ZrColors::surfaceLowest));
    p.drawRoundedRect(box, 10, 10);
    // The text is measured in the weight it is drawn in, as bold is wider and would otherwise sit
    // off centre.
    const QFont font = ZrText::sans({.size = 13, .weight = on ? 700 : 500}).font();
    const int tw = QFontMetrics(font).horizontalAdvance(text());
    // Glyph and text are centred as one block, with 22 for the 16-pixel glyph and a gap of 6. In a
    // chip 160 wide with a text of 58 the glyph starts at 40 and the text runs from 62 to 120.
    const double x = (width() - tw - 22) / 2.0;
    paintDetailGlyph(p, _glyph, QRectF(x, (height() - 16) / 2.0, 16, 16),
                     on ? onIcon : argb(ZrColors::textSecondary));
    p.setFont(font);
    p.setPen(on ? QColor(Qt::white) : argb(ZrColors::textSecondary));
    p.drawText(QRectF(x + 22, 0, tw + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
  }

 private:
  DetailGlyph _glyph;
};

// A one-line monospaced field with a glyph in front.
QLineEdit* makeField(DetailGlyph glyph, QWidget* parent, QWidget** box) {
  // Two widgets come out: the field is returned for its text, and the box around it goes through
  // the pointer, which must not be null, for the caller to lay out.
  auto* wrap = new QWidget(parent);
  wrap->setObjectName(QStringLiteral("fieldBox"));
  wrap->setFixedHeight(46);
  // The rule is tied to the box's object name so that the border and background stay off the
  // widgets inside it.
  wrap->setStyleSheet(QStringLiteral("#fieldBox{background:%1;border:1px solid rgba(43,46,58,153);"
                                     "border-radius:10px;}").arg(cssColor(ZrColors::surfaceLowest)));
  auto* row = new QHBoxLayout(wrap);
  row->setContentsMargins(12, 0, 12, 0);
  row->setSpacing(10);
  row->addWidget(new GlyphWidget(glyph, 18, argb(ZrColors::textSecondary), wrap));
  auto* field = new QLineEdit(wrap);
  field->setFrame(false);
  field->setFont(ZrText::mono(14).font());
  field->setStyleSheet(QStringLiteral("QLineEdit{background:transparent;color:%1;border:none;}")
      .arg(cssColor(ZrColors::text)));
  row->addWidget(field, 1);
  *box = wrap;
  return field;
}

// A small tinted label. Its background is written out as four numbers from 0 to 255, so the
// translucent tint survives: an opacity of 0.15 becomes 38.
QWidget* alertBadge(const QString& text, const QColor& fg, const QColor& bg, QWidget* parent) {
  auto* l = new ZrLabel(text, ZrText::sans({.color = fg, .size = 12, .weight = 600}), parent);
  l->setContentsMargins(6, 1, 6, 1);
  l->setStyleSheet(QStringLiteral("background:rgba(%1,%2,%3,%4);border-radius:4px;")
                       .arg(bg.red())
                       .arg(bg.green())
                       .arg(bg.blue())
                       .arg(bg.alpha()));
  return l;
}

}  // namespace

PriceAlertsPage::PriceAlertsPage(QString symbol, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("PriceAlertsPage"));
  QVBoxLayout* body = buildScreenFrame(this, zr::tr(QStringLiteral("pref_price_alert")));
  // The form stands above the alerts as the list's header; only the alert
  // cards in view are built.
  _list = new LazyRowList(this);
  _list->setObjectName(QStringLiteral("alertList"));
  _list->setInsets(QMargins(16, 8, 16, 24));
  _list->setSpacing(10);
  // Both callbacks take an index into _alerts, so the count that _rebuildList gives the list must
  // not exceed that array.
  _list->rowHeight = [this](int index, int width) { return _cardHeight(index, width); };
  _list->buildRow = [this](int index) { return _alertCard(_alerts.at(index).toObject()); };
  _list->setOnRefresh([this]() -> QCoro::Task<void> { return _load(); });
  body->addWidget(_list, 1);
  auto* header = new QWidget;
  header->setObjectName(QStringLiteral("alertsHeader"));
  auto* col = new QVBoxLayout(header);
  col->setContentsMargins(0, 0, 0, 6);
  col->setSpacing(10);

  // The new-alert card.
  auto* form = new QWidget;
  auto* fl = new QVBoxLayout(form);
  fl->setContentsMargins(0, 0, 0, 0);
  fl->setSpacing(12);
  fl->addWidget(new ZrLabel(zr::tr(QStringLiteral("pa_new")), ZrText::sans({.size = 15, .weight = 700}), form));
  QWidget* symbolBox = nullptr;
  _symbolField = makeField(DetailGlyph::Coin, form, &symbolBox);
  _symbolField->setObjectName(QStringLiteral("symbolField"));
  _symbolField->setPlaceholderText(zr::tr(QStringLiteral("pa_symbol")));
  _symbolField->setAccessibleName(zr::tr(QStringLiteral("pa_symbol")));
  // Only a hint to on-screen input; _add does its own upper-casing.
  _symbolField->setInputMethodHints(Qt::ImhPreferUppercase);
  fl->addWidget(symbolBox);

  auto* types = new QHBoxLayout;
  types->setSpacing(10);
  _typeChips[0] = new FormChip(DetailGlyph::PriceChange, zr::tr(QStringLiteral("pa_type_price")), form);
  _typeChips[1] = new FormChip(DetailGlyph::Percent, zr::tr(QStringLiteral("pa_type_percent")), form);
  // Index 0 is the price chip and 1 the percent chip, the order _restyle relies on.
  for (int i = 0; i < 2; ++i) {
    types->addWidget(_typeChips[i], 1);
    connect(_typeChips[i], &QAbstractButton::clicked, this, [this, i] { setPercentMode(i == 1); });
  }
  fl->addLayout(types);
  auto* dirs = new QHBoxLayout;
  dirs->setSpacing(10);
  auto* upChip = new FormChip(DetailGlyph::TrendUp, zr::tr(QStringLiteral("pa_up")), form);
  upChip->onIcon = argb(ZrColors::up);
  auto* downChip = new FormChip(DetailGlyph::TrendDown, zr::tr(QStringLiteral("pa_down")), form);
  downChip->onIcon = argb(ZrColors::down);
  _dirChips[0] = upChip;
  _dirChips[1] = downChip;
  // Here index 0 is up and 1 is down.
  for (int i = 0; i < 2; ++i) {
    dirs->addWidget(_dirChips[i], 1);
    connect(_dirChips[i], &QAbstractButton::clicked, this, [this, i] { setDirectionUp(i == 0); });
  }
  fl->addLayout(dirs);
  QWidget* targetBox = nullptr;
  _targetField = makeField(DetailGlyph::PriceChange, form, &targetBox);
  _targetField->setObjectName(QStringLiteral("targetField"));
  // The hint restricts no typed or pasted text; _add reads the number and checks its range.
  _targetField->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  fl->addWidget(targetBox);
  auto* add = new QPushButton(form);
  add->setObjectName(QStringLiteral("addButton"));
  add->setCursor(Qt::PointingHandCursor);
  add->setFixedHeight(44);
  add->setFont(ZrText::sans({.size = 14, .weight = 700}).font());
  // The returned task is dropped, but the coroutine runs on by itself.
  connect(add, &QPushButton::clicked, this, [this] { (void)_add(); });
  _addButton = add;
  fl->addWidget(add);
  ZrCard::Options o;
  o.padding = {16, 16, 16, 16};
  auto* card = new ZrCard(form, o);
  card->setObjectName(QStringLiteral("newAlertCard"));
  col->addWidget(card);

  // Holds the spinner or the empty line. It is part of the list's header, so it scrolls with the
  // form.
  _listArea = new QWidget;
  _listLayout = new QVBoxLayout(_listArea);
  _listLayout->setContentsMargins(0, 6, 0, 0);
  _listLayout->setSpacing(10);
  col->addWidget(_listArea);
  _list->setHeader(header);

  if (!symbol.isEmpty()) _symbolField->setText(symbol.toUpper());
  // The chips, the target field and the button must exist by now, since _restyle writes to them
  // without a null check.
  _restyle();
  _rebuildList();
  (void)_load();
}

PriceAlertsPage::~PriceAlertsPage() = default;

// One field serves both modes, so its number is cleared: a price of 50000 makes no sense as a
// percentage.
void PriceAlertsPage::setPercentMode(bool percent) {
  _percent = percent;
  _targetField->clear();
  _restyle();
}

// The typed target stays, as a direction applies to a price and a percentage alike.
void PriceAlertsPage::setDirectionUp(bool up) {
  _up = up;
  _restyle();
}

// Brings the form's controls in line with the flags. It can be called from the chips' own handlers
// because setChecked does not emit clicked, so there is no loop.
void PriceAlertsPage::_restyle() {
  _typeChips[0]->setChecked(!_percent);
  _typeChips[1]->setChecked(_percent);
  _dirChips[0]->setChecked(_up);
  _dirChips[1]->setChecked(!_up);
  const QString hint = zr::tr(_percent ? QStringLiteral("pa_percent_hint") : QStringLiteral("pa_target"));
  _targetField->setPlaceholderText(hint);
  _targetField->setAccessibleName(hint);
  // The cast holds because the constructor stores a QPushButton here.
  auto* add = static_cast<QPushButton*>(_addButton);
  // While sending, the button shows only an ellipsis but keeps its spoken name. It is not
  // disabled; _add ignores further presses by testing the same flag.
  if (_submitting) {
    add->setText(QStringLiteral("…"));
    add->setAccessibleName(zr::tr(QStringLiteral("pa_add")));
    add->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;border:none;border-radius:10px;}")
        .arg(cssColor(ZrColors::surfaceHigh), cssColor(ZrColors::textSecondary)));
  } else {
    add->setText(zr::tr(QStringLiteral("pa_add")));
    add->setAccessibleName(add->text());
    add->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;border:none;border-radius:10px;}")
        .arg(cssColor(ZrColors::accent), cssColor(ZrColors::white)));
  }
}

bool PriceAlertsPage::_isUp(const QJsonObject& alert) {
  // Absent or null: up.
  const QJsonValue d = alert.value(QStringLiteral("direction"));
  // The match is exact, and toString gives an empty string for a value that is not text, so "UP"
  // or a number counts as down.
  return d.isUndefined() || d.isNull() || d.toString() == QLatin1String("up");
}

QString PriceAlertsPage::_detail(const QJsonObject& alert) {
  // Only a JSON number is printed; a missing value or a text leaves its place blank.
  const auto numberText = [&](const char* key) {
    const QJsonValue v = alert.value(QLatin1String(key));
    return v.isDouble() ? market_json::textForm(v) : QString();
  };
  // The sign comes from the direction, not from the number, which _add sends as positive. An
  // upward 2.5 with a baseline of 60000.5 reads "+2.5% · ", the baseline label, then 60000.5.
  if (alert.value(QStringLiteral("alert_type")).toString() == QLatin1String("percent"))
    return (_isUp(alert) ? QStringLiteral("+") : QStringLiteral("-")) + numberText("percent") +
           QStringLiteral("% · ") + zr::tr(QStringLiteral("pa_baseline")) + QLatin1Char(' ') +
           numberText("baseline_price");
  const QJsonValue target = alert.value(QStringLiteral("target_price"));
  // A number in plain decimals (never "1e-05"), a text as sent; absent or
  // null shows nothing.
  const QString targetText =
      (target.isUndefined() || target.isNull()) ? QString() : market_json::textForm(target);
  return zr::tr(QStringLiteral("pa_target")) + QLatin1Char(' ') + targetText;
}

// Covers just the rows built at the moment, so the result can be shorter than _alerts.
QList<QWidget*> PriceAlertsPage::alertCards() const {
  QList<QWidget*> out;
  for (int n : _list->builtRows()) out.append(_list->rowWidget(n));
  return out;
}

int PriceAlertsPage::_cardHeight(int index, int width) {
  // Cards differ in height only by the "triggered" badge: one sample of each
  // kind is measured per width.
  const bool triggered = _alerts.at(index).toObject().value(QStringLiteral("triggered")) == QJsonValue(true);
  // The width and the kind share one key, the kind in the lowest bit: at a width of 400 a plain
  // card has key 800 and a triggered one 801. If something else comes to affect a card's height,
  // it must join the key.
  const quint64 key = (quint64(quint32(width)) << 1) | (triggered ? 1 : 0);
  if (const auto found = _heights.constFind(key); found != _heights.constEnd()) return *found;
  const QJsonObject sample{{QStringLiteral("symbol"), QStringLiteral("M")},
                           {QStringLiteral("direction"), QStringLiteral("up")},
                           {QStringLiteral("target_price"), 1},
                           {QStringLiteral("triggered"), triggered}};
  // The sample goes through _alertCard, so its height follows changes to the card's layout. It is
  // never shown, and the unique_ptr deletes it on return.
  std::unique_ptr<QWidget> probe(_alertCard(sample));
  const int height = LazyRowList::heightOf(probe.get(), width);
  _heights.insert(key, height);
  return height;
}

void PriceAlertsPage::_rebuildList() {
  // takeAt hands the layout item over, so it is deleted here, while its widget goes later through
  // the event loop.
  while (QLayoutItem* item = _listLayout->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  const bool listed = !_loading && !_alerts.isEmpty();
  // The state line under the form shows only while there are no cards.
  _listArea->setVisible(!listed);
  // During a load the count is 0 even though _alerts still holds the previous answer, so old cards
  // give way to the spinner.
  _list->setCount(listed ? int(_alerts.size()) : 0);
  if (_loading) {
    auto* box = new QWidget;
    auto* l = new QVBoxLayout(box);
    l->setContentsMargins(0, 24, 0, 0);
    l->addWidget(new ZrSpinner(24), 0, Qt::AlignHCenter);
    box->setObjectName(QStringLiteral("alertsLoading"));
    _listLayout->addWidget(box);
    return;
  }
  if (_alerts.isEmpty()) {
    auto* empty = new ZrLabel(zr::tr(QStringLiteral("pa_empty")),
                              ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 14}));
    empty->setObjectName(QStringLiteral("alertsEmpty"));
    empty->setAlignment(Qt::AlignCenter);
    empty->setMinimumHeight(80);
    _listLayout->addWidget(empty);
  }
}

// Builds one card from an alert's JSON. _cardHeight calls it too, with a sample that has no id, so
// building must not depend on one.
QWidget* PriceAlertsPage::_alertCard(const QJsonObject& alert) {
  auto* inner = new QWidget;
  auto* row = new QHBoxLayout(inner);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(10);
  auto* left = new QVBoxLayout;
  left->setSpacing(6);
  auto* top = new QHBoxLayout;
  top->setSpacing(8);
  auto* symbol = new ZrLabel(alert.value(QStringLiteral("symbol")).toString(),
                             ZrText::sans({.color = QColor(Qt::white), .size = 16, .weight = 700}), inner);
  symbol->setObjectName(QStringLiteral("alertSymbol"));
  top->addWidget(symbol);
  const bool up = _isUp(alert);
  const QColor dir = argb(up ? ZrColors::up : ZrColors::down);
  QColor dirBg = dir;
  dirBg.setAlphaF(0.15f);
  QWidget* dirBadge = alertBadge(zr::tr(up ? QStringLiteral("pa_up") : QStringLiteral("pa_down")), dir, dirBg, inner);
  dirBadge->setObjectName(QStringLiteral("alertDirection"));
  top->addWidget(dirBadge);
  // Only the JSON value true counts, the same test as in _cardHeight; if the two differed, a card
  // could get the height of the other kind.
  if (alert.value(QStringLiteral("triggered")) == QJsonValue(true)) {
    QWidget* t = alertBadge(zr::tr(QStringLiteral("pa_triggered")), argb(ZrColors::textSecondary),
                       withOpacity(ZrColors::textSecondary, 0.15), inner);
    t->setObjectName(QStringLiteral("alertTriggered"));
    top->addWidget(t);
  }
  top->addStretch(1);
  left->addLayout(top);
  auto* detail = new ZrLabel(_detail(alert), ZrText::mono(12, {.color = argb(ZrColors::textSecondary)}), inner);
  detail->setObjectName(QStringLiteral("alertDetail"));
  left->addWidget(detail);
  row->addLayout(left, 1);
  auto* del = new QToolButton(inner);
  del->setObjectName(QStringLiteral("alertDelete"));
  del->setAccessibleName(zr::tr(QStringLiteral("pa_del_ok")));
  del->setAutoRaise(true);
  del->setCursor(Qt::PointingHandCursor);
  del->setFixedSize(36, 36);
  // Painted at twice the 20-pixel icon size to stay sharp on dense screens; the 24-pixel glyph
  // comes out 12 wide.
  QPixmap icon(40, 40);
  icon.fill(Qt::transparent);
  {
    // The block ends the painter before the pixmap is handed to the icon.
    QPainter p(&icon);
    paintDetailGlyph(p, DetailGlyph::Delete, QRectF(8, 8, 24, 24), argb(ZrColors::down));
  }
  del->setIcon(QIcon(icon));
  del->setIconSize(QSize(20, 20));
  // The handler keeps its own copy of the alert, so a reload that replaces _alerts cannot change
  // which one is deleted.
  connect(del, &QToolButton::clicked, this, [this, alert] { (void)_confirmDelete(alert); });
  row->addWidget(del);
  ZrCard::Options o;
  o.padding = {14, 12, 8, 12};
  auto* card = new ZrCard(inner, o);
  card->setObjectName(QStringLiteral("alertCard"));
  return card;
}

// Rethrows the stored exception to sort it by type: an ApiException shows its own message, the
// rest the translated fallback. The pointer must not be null, and the page must still exist, as
// the toast is shown on it.
void PriceAlertsPage::_error(const QString& fallbackKey, const std::exception_ptr& e) {
  try {
    std::rethrow_exception(e);
  } catch (const ApiException& api) {
    showToast(this, api.message, true);
  } catch (...) {
    showToast(this, zr::tr(fallbackKey), true);
  }
}

// Fetches the alerts and redraws twice, first with the spinner and then with the outcome. It
// serves the first showing, the list's refresh, and the reload after an add or a delete.
QCoro::Task<void> PriceAlertsPage::_load() {
  QPointer<PriceAlertsPage> self = this;
  _loading = true;
  _rebuildList();
  std::exception_ptr error;
  QJsonArray answer;
  try {
    answer = co_await PriceAlertsApi::list();
  } catch (...) {
    error = std::current_exception();
  }
  // Nothing of the page may be touched between the wait and this test.
  if (!self) co_return;
  // After a failure _alerts keeps its previous content, so the earlier cards come back along with
  // the error toast.
  if (error) _error(QStringLiteral("update_failed"), error);
  else _alerts = answer;
  // Reset on success and failure alike, or the spinner would stay.
  _loading = false;
  _rebuildList();
}

// Checks the form, sends the alert and reloads the list. The symbol is checked first, so with both
// fields wrong only its message appears.
QCoro::Task<void> PriceAlertsPage::_add() {
  // A second press during a request would otherwise send the alert twice.
  if (_submitting) co_return;
  const QString symbol = _symbolField->text().trimmed().toUpper();
  const std::optional<double> value = readNumber(_targetField->text().trimmed());
  if (symbol.isEmpty()) {
    showToast(this, zr::tr(QStringLiteral("pa_err_symbol")), true);
    co_return;
  }
  // Above 0 up to and including 100: 100 passes, while 0 and 100.5 are refused.
  if (_percent && (!value || *value <= 0 || *value > 100)) {
    showToast(this, zr::tr(QStringLiteral("pa_err_percent")), true);
    co_return;
  }
  // A price has no upper limit here.
  if (!_percent && (!value || *value <= 0)) {
    showToast(this, zr::tr(QStringLiteral("pa_err_price")), true);
    co_return;
  }
  OrderedJson body;
  body.add(QStringLiteral("symbol"), symbol);
  body.add(QStringLiteral("alert_type"), _percent ? QStringLiteral("percent") : QStringLiteral("price"));
  body.add(QStringLiteral("direction"), _up ? QStringLiteral("up") : QStringLiteral("down"));
  // The number's key depends on the mode, matching alert_type. The checks above have returned if
  // there was no number, so value holds one.
  body.add(_percent ? QStringLiteral("percent") : QStringLiteral("target_price"), *value);
  QPointer<PriceAlertsPage> self = this;
  _submitting = true;
  _restyle();
  std::exception_ptr error;
  try {
    co_await PriceAlertsApi::add(body);
  } catch (...) {
    error = std::current_exception();
  }
  if (!self) co_return;
  // On failure the fields keep their text, so the user can try again without retyping.
  if (error) {
    _error(QStringLiteral("update_failed"), error);
  } else {
    _symbolField->clear();
    _targetField->clear();
    showToast(this, zr::tr(QStringLiteral("pa_added")));
    // _submitting stays set during the reload, so the button takes no new alert until the list has
    // been fetched again.
    co_await _load();
    // The reload is another wait during which the page may have gone, so it is tested again.
    if (!self) co_return;
  }
  _submitting = false;
  _restyle();
}

// The alert is taken by value because the card whose handler started this can be deleted by a
// refresh while the dialog is open; the coroutine's copy outlives it.
QCoro::Task<void> PriceAlertsPage::_confirmDelete(QJsonObject alert) {
  QPointer<PriceAlertsPage> self = this;
  QCoro::Task<bool> asking =
      confirmDanger(this, QStringLiteral("deleteAlertDialog"), zr::tr(QStringLiteral("pref_price_alert")),
                    zr::tr(QStringLiteral("pa_del_confirm")), zr::tr(QStringLiteral("pa_del_ok")),
                    {.wrap = false, .greyCancel = false, .cancelName = {}, .confirmName = {}});
  const bool confirmed = co_await std::move(asking);
  if (!self || !confirmed) co_return;
  // The id is passed on as the JSON value it arrived as, with no conversion between number and
  // text.
  const QJsonValue id = alert.value(QStringLiteral("id"));
  std::exception_ptr error;
  try {
    co_await PriceAlertsApi::remove(id);
  } catch (...) {
    error = std::current_exception();
  }
  if (!self) co_return;
  if (error) {
    _error(QStringLiteral("update_failed"), error);
    co_return;
  }
  // Nothing of the page is used after this wait, so no further test is needed.
  co_await _load();
}

// Lets the route open the page with a symbol given either as plain text or under "symbol" in a
// map. With neither, the symbol is empty and the constructor leaves the field blank; "btc" fills
// it with BTC.
void registerPriceAlertsPage() {
  Routes::registerScreen(QStringLiteral("PriceAlertsPage"), [](const QVariant& argument) -> QWidget* {
    QString symbol = argument.toString();
    if (argument.typeId() == QMetaType::QVariantMap)
      symbol = argument.toMap().value(QStringLiteral("symbol")).toString();
    return new PriceAlertsPage(symbol);
  });
}

}  // namespace zr
