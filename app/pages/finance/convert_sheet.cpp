/*
 * Moves an amount from the income balance to the principal in two steps: ask for a quote, then
 * confirm it. The sheet's state is _quote, _error and _busy, and _refresh() draws all of it, so
 * code that changes one of them calls _refresh() afterwards. The one button asks for a quote while
 * none is held and submits once there is one; an edit of the field takes the quote back. A
 * successful conversion closes the sheet with true, which showConvertSheet() hands to its caller.
 * Both requests run as coroutines and check that the sheet still lives before they touch it again.
 */
#include "pages/finance/convert_sheet.h"

#include "core/money_text.h"
#include "core/tr.h"
#include "frame/routes.h"
#include "ui/zr_accessible_events.h"
#include "ui/zr_spinner.h"
#include "services/finance/finance_api.h"
#include "services/net/api.h"
#include "services/net/error_text.h"
#include "ui/bottom_sheet.h"
#include "ui/discard.h"
#include "ui/navigator.h"
#include "ui/text_styles.h"
#include "ui/theme.h"
#include "ui/toast.h"
#include "ui/zr_label.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>

#include <algorithm>

namespace zr {

namespace {


// Used when the typed amount fails the local check, before a request is made; the text below is
// handed to errorText() for failed requests.
const QString kInvalidAmount = QStringLiteral("请输入有效金额");
const QString kNetworkError = QStringLiteral("网络错误, 请稍后重试");

ZrTextStyle convertCaption(qreal size = 13) {
  return ZrText::sans({.color = argb(ZrColors::textSecondary), .size = size});
}

// A rounded box with a fill and an optional border.
class Frame : public QWidget {
 public:
  Frame(QColor fill, QColor border, qreal radius) : _fill(fill), _border(border), _radius(radius) {}
  void setBorder(QColor border) {
    _border = border;
    // The colour is read in paintEvent(), so a repaint has to be asked for or the old border stays
    // on screen.
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A fully transparent border means no pen at all, as for the quote box.
    p.setPen(_border.alpha() ? QPen(_border, 1) : Qt::NoPen);
    p.setBrush(_fill);
    // A pen of width 1 is centred on the outline. Moved in by half a pixel, the line covers the
    // outermost pixel row and is not cut in half by the widget's edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), _radius, _radius);
  }

 private:
  QColor _fill, _border;
  qreal _radius;
};

// The close cross of the sheet.
class CloseCross : public QToolButton {
 public:
  CloseCross() {
    setFixedSize(32, 32);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(zr::tr(QStringLiteral("a11y_close")));
    setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(argb(ZrColors::textSecondary), 1.8, Qt::SolidLine, Qt::RoundCap));
    // Leaves a 12 pixel cross in the middle of the 32 pixel button (32 - 10 - 10), while the whole
    // button stays clickable.
    const QRectF box = QRectF(rect()).adjusted(10, 10, -10, -10);
    p.drawLine(box.topLeft(), box.bottomRight());
    p.drawLine(box.topRight(), box.bottomLeft());
  }
};

}  // namespace

// The idempotency key is made once per sheet, so a retry after an error sends the same key as the
// first attempt. Creating it in _submit() instead would make each retry look like a new
// conversion.
ConvertSheet::ConvertSheet(double incomeBalance, QWidget* parent)
    : QWidget(parent),
      _income(incomeBalance),
      _idempotencyKey(QUuid::createUuid().toString(QUuid::WithoutBraces)) {
  setObjectName(QStringLiteral("ConvertSheet"));
  // A centred column, at most 640 wide, on the full-width sheet.
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(18, 20, 18, 20);
  outer->setSpacing(0);
  auto* column = new QWidget;
  column->setMaximumWidth(640);
  outer->addStretch(1);
  outer->addWidget(column, 100);
  outer->addStretch(1);
  auto* v = new QVBoxLayout(column);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);

  auto* titleRow = new QHBoxLayout;
  titleRow->setSpacing(8);
  auto* title = new ZrLabel(QStringLiteral("收益转本金"), ZrText::sans({.size = 17, .weight = 700}));
  title->setObjectName(QStringLiteral("convertTitle"));
  titleRow->addWidget(title, 1);
  auto* close = new CloseCross;
  close->setObjectName(QStringLiteral("convertClose"));
  // An empty result, which showConvertSheet() reports as false.
  connect(close, &QToolButton::clicked, this, [this] { _close(QVariant()); });
  titleRow->addWidget(close);
  v->addLayout(titleRow);
  v->addSpacing(10);

  auto* balance = new ZrLabel(QStringLiteral("收益余额 ") + moneyFixed(_income, 2) + QStringLiteral(" USDT"),
                              convertCaption(13));
  balance->setObjectName(QStringLiteral("convertBalance"));
  v->addWidget(balance);
  v->addSpacing(18);

  v->addWidget(new ZrLabel(QStringLiteral("转化金额 (USDT)"), convertCaption(12)));
  v->addSpacing(8);
  auto* frame = new Frame(argb(ZrColors::background), argb(ZrColors::surfaceHigh), 10);
  // Must point to a Frame: _refresh() casts it back without a check in order to colour the border.
  _fieldFrame = frame;
  frame->setMinimumHeight(48);
  auto* fieldRow = new QHBoxLayout(frame);
  fieldRow->setContentsMargins(14, 0, 14, 0);
  fieldRow->setSpacing(8);
  _amount = new QLineEdit;
  _amount->setObjectName(QStringLiteral("convertAmount"));
  _amount->setPlaceholderText(QStringLiteral("最低 50"));
  _amount->setFont(ZrText::mono(15).font());
  _amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  _amount->setFrame(false);
  _amount->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: %1; border: none; }")
      .arg(cssColor(ZrColors::text)));
  _amount->setAccessibleName(QStringLiteral("转化金额 (USDT)"));
  fieldRow->addWidget(_amount, 1);
  fieldRow->addWidget(new ZrLabel(QStringLiteral("USDT"), convertCaption(13)));
  v->addWidget(frame);
  _errorLabel = new ZrLabel(QString(), ZrText::sans({.color = argb(ZrColors::down), .size = 12}));
  _errorLabel->setObjectName(QStringLiteral("convertError"));
  _errorLabel->setWordWrap(true);
  _errorLabel->setContentsMargins(4, 6, 4, 0);
  v->addWidget(_errorLabel);
  v->addSpacing(12);

  auto* note = new ZrLabel(
      QStringLiteral("转化收取服务费 (默认 3%), 从转化金额内扣除; 内部转化不走链, 不收网络费。"),
      convertCaption(12));
  note->setObjectName(QStringLiteral("convertNote"));
  note->setWordWrap(true);
  v->addWidget(note);
  v->addSpacing(14);

  auto* quoteBox = new Frame(withOpacity(ZrColors::surfaceHigh, 0.5), Qt::transparent, 10);
  quoteBox->setObjectName(QStringLiteral("convertQuoteBox"));
  _quoteBox = quoteBox;
  _quoteRows = new QVBoxLayout(quoteBox);
  _quoteRows->setContentsMargins(14, 12, 14, 12);
  _quoteRows->setSpacing(8);
  v->addWidget(quoteBox);
  v->addSpacing(14);

  auto* button = new QPushButton;
  button->setObjectName(QStringLiteral("convertButton"));
  button->setMinimumHeight(48);
  button->setCursor(Qt::PointingHandCursor);
  button->setFont(ZrText::sans({.size = 15, .weight = 600}).font());
  button->setStyleSheet(QStringLiteral(
      "QPushButton { color: white; background: %1; border: none; border-radius: 12px; }"
      "QPushButton:disabled { background: rgba(46,92,255,128); }").arg(cssColor(ZrColors::accent)));
  // The spinner lies in a layout on top of the button, where the button draws its text. _refresh()
  // empties the text while the spinner is visible so that the two do not overlap.
  auto* spinnerRow = new QHBoxLayout(button);
  spinnerRow->setContentsMargins(0, 0, 0, 0);
  _spinner = new ZrSpinner(20, Qt::white);
  spinnerRow->addWidget(_spinner, 0, Qt::AlignCenter);
  connect(button, &QPushButton::clicked, this, [this] { _onButton(); });
  _button = button;
  v->addWidget(button);

  connect(_amount, &QLineEdit::textChanged, this, [this] { _onFieldChanged(); });
  connect(_amount, &QLineEdit::cursorPositionChanged, this, [this] { _onFieldChanged(); });
  connect(_amount, &QLineEdit::selectionChanged, this, [this] { _onFieldChanged(); });
  // Return does the same as the button, so the first press asks for the quote and the next one
  // confirms it.
  connect(_amount, &QLineEdit::returnPressed, this, [this] { _onButton(); });
  // Comes last because _refresh() uses the error label, the field frame, the quote box, the button
  // and the spinner without null checks.
  _refresh();
}

ConvertSheet::~ConvertSheet() = default;

void ConvertSheet::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), argb(ZrColors::surface));
}

// Returns early when there is nothing to take back, so ordinary typing does not rebuild the quote
// rows with each key.
void ConvertSheet::_onFieldChanged() {
  // Any change of the field, the cursor included, takes back the quote and
  // the error: the button asks for a fresh quote.
  if (!_error && !_quote) return;
  _error.reset();
  _quote.reset();
  _refresh();
}

void ConvertSheet::_onButton() {
  // Disabling the button does not stop the Return key in the field, so this check is what prevents
  // a second request while one is running.
  if (_busy) return;
  if (_quote)
    auto run = _submit();  // started, not awaited
  else
    auto run = _loadQuote();  // started, not awaited
}

// A strong row has larger, bold, coloured figures; it marks the amount that arrives, the last line
// of the quote.
QWidget* ConvertSheet::_quoteRow(const QString& label, const QString& value, bool strong) {
  auto* row = new QWidget;
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(8);
  h->addWidget(new ZrLabel(label, convertCaption(13)), 1);
  auto* v = new ZrLabel(value, strong ? ZrText::mono(17, {.color = argb(ZrColors::warning), .weight = 700})
                                      : ZrText::mono(13));
  v->setObjectName(QStringLiteral("quoteValue"));
  v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  h->addWidget(v);
  return row;
}

// Brings the widgets in line with _error, _quote and _busy and may be called at any time after
// construction. The sheet's height is fitted in a later turn of the event loop, since rows added
// here have not been laid out yet.
void ConvertSheet::_refresh() {
  setPlainText(_errorLabel, _error.value_or(QString()));
  _errorLabel->setVisible(_error.has_value());
  zrSetFieldError(_amount, _error.value_or(QString()));  // spoken as it appears
  static_cast<Frame*>(_fieldFrame)->setBorder(_error ? argb(ZrColors::down) : argb(ZrColors::surfaceHigh));

  // takeAt() hands over the layout item but does not delete the widget in it, so both are disposed
  // of. Taking index 0 until nothing is left also removes the divider.
  while (QLayoutItem* item = _quoteRows->takeAt(0)) {
    if (QWidget* w = item->widget()) discard(w);
    delete item;
  }
  if (_quote) {
    const QJsonObject& q = *_quote;
    // The rate comes as a fraction: 0.03 gives "3" and the label reads 3%. The amounts in the rows
    // are shown as received; none is worked out here.
    const QString rate = moneyFixed(FinanceApi::d(q.value(QStringLiteral("rate"))) * 100, 0);
    _quoteRows->addWidget(_quoteRow(QStringLiteral("转化金额"), FinanceApi::asReceived(q.value(QStringLiteral("amount")))));
    _quoteRows->addWidget(_quoteRow(QStringLiteral("服务费 (") + rate + QStringLiteral("%)"),
                                    FinanceApi::asReceived(q.value(QStringLiteral("service_fee")))));
    auto* divider = new QWidget;
    divider->setFixedHeight(1);
    // A plain QWidget paints no background by itself; with this on, it fills its one pixel of
    // height with the palette's window colour set below.
    divider->setAutoFillBackground(true);
    QPalette pal = divider->palette();
    pal.setColor(QPalette::Window, argb(ZrColors::surfaceHigh));
    divider->setPalette(pal);
    _quoteRows->addWidget(divider);
    _quoteRows->addWidget(_quoteRow(QStringLiteral("实际到账本金"),
                                    FinanceApi::asReceived(q.value(QStringLiteral("arrive_amount"))), true));
  }
  _quoteBox->setVisible(_quote.has_value());

  _button->setEnabled(!_busy);
  // Three states: no text while busy, the confirm text with a quote, the ask-for-quote text
  // without. The accessible name follows, with a word of its own for the busy state, when there is
  // no text to read.
  _button->setText(_busy ? QString() : (_quote ? QStringLiteral("确认转化") : QStringLiteral("获取报价")));
  _button->setAccessibleName(_busy ? QStringLiteral("busy") : _button->text());
  _spinner->setVisible(_busy);
  // Once the layout has taken in the change.
  QTimer::singleShot(0, this, [this] { _fitSheet(); });
}

// Inside a bottom sheet the result goes to whoever awaits that sheet; as a screen of its own it
// goes back through the navigator. With neither, nothing happens.
void ConvertSheet::_close(const QVariant& result) {
  if (BottomSheet::of(this))
    BottomSheet::close(this, result);
  else if (Navigator* nav = Navigator::instance())  // built by name and pushed as a screen
    nav->pop(this, result);
}

void ConvertSheet::_fitSheet() {
  // The sheet takes the height its content needs.
  BottomSheet* sheet = BottomSheet::of(this);
  QWidget* window = sheet ? sheet->parentWidget() : nullptr;
  // Nothing to fit when shown as a screen, and a window without height would mean a division by
  // zero. A closing sheet is left alone so its height does not change on the way out.
  if (!window || window->height() <= 0 || sheet->closing()) return;
  // Applies pending layout changes first; otherwise the height could be that of the content before
  // the last _refresh().
  layout()->activate();
  // The wrapped labels need more lines on a narrow window, so the height is asked for at the
  // window's width where the layout supports it.
  const int need = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(window->width())
                                                 : layout()->totalSizeHint().height();
  // The factor is a share of the window's height: 400 pixels needed in a window of 800 give 0.5. A
  // need of 1000 would give 1.25 and is held at 0.92, so a strip of the window stays free.
  sheet->setHeightFactor(std::min(double(need + BottomSheet::kRadius / 2) / window->height(), 0.92));
}

// Validates, asks for the quote and stores it or an error. The settled signal follows in each
// outcome, a refused amount included, unless the sheet has been destroyed meanwhile.
QCoro::Task<void> ConvertSheet::_loadQuote() {
  QPointer self = this;
  // A copy taken before the wait, to compare with the field afterwards. If "100" was sent and the
  // field reads "1000" when the answer comes, no quote is kept and the button still offers to
  // fetch one.
  const QString amount = _amount->text().trimmed();
  if (!isPlainDecimalAboveZero(amount, Blanks::refused)) {
    _error = kInvalidAmount;
    _refresh();
    emit settled();
    co_return;
  }
  _busy = true;
  _error.reset();
  _refresh();
  std::optional<QJsonObject> answer;
  std::exception_ptr failure;
  try {
    auto request = FinanceApi::convertQuote(amount);
    answer = co_await std::move(request);
  } catch (...) {
    failure = std::current_exception();
  }
  // Closing the sheet does not stop the request, so members may be touched again only after this
  // check.
  if (!self) co_return;
  if (answer) {
    // A quote for an amount edited since then is dropped: the sheet only
    // confirms the amount it quoted.
    if (_amount->text().trimmed() == amount) _quote = std::move(answer);
  } else {
    _error = errorText(failure, {kNetworkError});
  }
  _busy = false;
  _refresh();
  emit settled();
}

// Does not validate the amount again: it is reached with a quote at hand, and an edit of the field
// would have removed that quote. The quote rows stay visible while the request runs.
QCoro::Task<void> ConvertSheet::_submit() {
  QPointer self = this;
  _busy = true;
  _error.reset();
  _refresh();
  const QString amount = _amount->text().trimmed();
  std::optional<QJsonObject> answer;
  std::exception_ptr failure;
  try {
    auto request = FinanceApi::convert(amount, _idempotencyKey);
    answer = co_await std::move(request);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  _busy = false;
  if (answer) {
    const QString text = QStringLiteral("转化成功: 服务费 ") +
                         FinanceApi::asReceived(answer->value(QStringLiteral("service_fee"))) +
                         QStringLiteral(", 到账本金 ") +
                         FinanceApi::asReceived(answer->value(QStringLiteral("arrive_amount")));
    // Shown before _close(), while the sheet is still there to serve as the notice's context.
    showNotice(this, text, {.background = QColor::fromRgba(ZrColors::surfaceHighest), .durationMs = 2000});
    _refresh();
    emit settled();
    // Kept as the last step, after the signal, so nothing here uses the sheet once it has been
    // told to close.
    _close(true);
    co_return;
  }
  _error = errorText(failure, {kNetworkError});
  // A failure also ends the quote, so the next press fetches a new one and does not submit again
  // at once. The idempotency key stays the same.
  _quote.reset();
  _refresh();
  emit settled();
}

// Opens the sheet and waits until it is closed. True means a conversion succeeded; the caller can
// use that to reload its balances.
QCoro::Task<bool> showConvertSheet(QWidget* context, double incomeBalance) {
  auto* sheet = new ConvertSheet(incomeBalance);
  BottomSheetOptions options;
  options.showHandle = false;
  options.background = QColor::fromRgba(ZrColors::surface);
  QWidget* window = context ? context->window() : nullptr;
  // Works out a fitting height before opening. Without a usable window the default factor stays,
  // and _fitSheet() sets the height later; it also replaces the value chosen here, with its own
  // limit of 0.92.
  if (window && window->height() > 0) {
    sheet->layout()->activate();
    options.heightFactor =
        std::min(double(sheet->sizeHint().height() + BottomSheet::kRadius / 2) / window->height(), 0.95);
  }
  auto shown = BottomSheet::showSheet(context, sheet, options);
  const QVariant result = co_await std::move(shown);
  // The type is checked first, so an empty result from the close cross, or one of another type,
  // counts as not converted.
  co_return result.typeId() == QMetaType::Bool && result.toBool();
}

// The route argument is the income balance; one that cannot be read as a number becomes 0.
void registerConvertSheet() {
  Routes::registerScreen(QStringLiteral("ConvertSheet"),
                         [](const QVariant& argument) { return new ConvertSheet(argument.toDouble()); });
}

}  // namespace zr
