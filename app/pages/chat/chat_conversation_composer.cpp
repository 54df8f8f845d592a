// The conversation screen's composer: the reply bar, text input, the voice
// bar and the attach panel; pending entries, their delivery and retry;
// pictures, videos and voice recordings.
#include "pages/chat/chat_conversation_page.h"

#include "core/file_read.h"
#include "core/media_type.h"
#include "core/tr.h"
#include "pages/chat/chat_live_note.h"
#include "pages/chat/conversation_icons.h"
#include "platform/image_picker.h"
#include "services/chat/chat_api.h"
#include "services/chat/chat_db.h"
#include "ui/bottom_sheet.h"
#include "ui/text_styles.h"
#include "ui/theme.h"
#include "ui/toast.h"
#include "ui/zr_label.h"

#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStandardPaths>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <QFileDevice>
#include <QMimeData>

namespace zr {

namespace {

// The text input: Enter sends and adds no line break; one to five lines high.
class ComposerEdit : public QTextEdit {
 public:
  // onSubmit is kept in a plain std::function with no QObject context, so it must guard its own
  // captures. buildComposer() does this by testing a QPointer to the page before it calls _send().
  explicit ComposerEdit(std::function<void()> onSubmit) : _onSubmit(std::move(onSubmit)) {
    setAcceptRichText(false);
    setTabChangesFocus(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setFont(ZrText::sans({.size = 14}).font());
    document()->setDocumentMargin(4);
    // The layout reports a new size on typing, pasting, clearing and rewrapping at another width,
    // so one connection covers every way the height can change. The direct call that follows sets
    // the height of the still empty box, before the first signal.
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { fitHeight(); });
    fitHeight();
  }

 protected:
  // Modifiers aren't looked at, so Shift+Enter and the keypad's Enter submit as well. The event is
  // accepted and not passed to QTextEdit, which would otherwise insert a line break. Line breaks
  // can still come in with pasted text.
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
      e->accept();
      if (_onSubmit) _onSubmit();
      return;
    }
    QTextEdit::keyPressEvent(e);
  }
  void insertFromMimeData(const QMimeData* source) override { QTextEdit::insertFromMimeData(source); }

 private:
  // Clamps the document's height between one and five lines. The 8 added to both bounds is the
  // document margin of 4 at top and bottom. With a line spacing of 17, the bounds are 25 and 93:
  // three lines (59) give a box 69 high with the 10 added below, and ten lines (178) stop at 103.
  // The scroll bar is allowed only past the upper bound.
  void fitHeight() {
    const QFontMetrics fm(font());
    const int line = fm.lineSpacing();
    const int docH = static_cast<int>(document()->size().height());
    const int most = line * 5 + 8;
    const int h = std::clamp(docH, line + 8, most);
    setVerticalScrollBarPolicy(docH > most ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // The style's padding (4 + 4) and border (1 + 1) come on top.
    setFixedHeight(h + 10);
  }
  std::function<void()> _onSubmit;
};

// The hold-to-talk bar: a long press records, sliding up arms the cancel.
// From the keyboard, Space held down records and its release sends. To
// assistive technology it is a button named by what it does; a short press
// records nothing, with the mouse as with its accessible press.
class HoldBar : public QAbstractButton {
 public:
  // Only the timer turns a press into a hold: when it fires, _held is set and the page starts
  // recording. The page gets the Y of the original press, so the cancel slide is measured from
  // where the finger first went down, including any movement made while the timer was running.
  explicit HoldBar(ChatConversationPage* page) : _page(page) {
    setFixedHeight(42);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(zr::tr(QStringLiteral("a11y_hold_to_record")));
    _timer.setSingleShot(true);
    _timer.setInterval(MessageListView::kLongPressMs);
    QObject::connect(&_timer, &QTimer::timeout, this, [this] {
      _held = true;
      _page->holdStart(_pressY);
    });
  }

 protected:
  // The look is read from the page at each paint and not stored here, so the page has to call
  // update() when recording or cancelArmed changes; refreshComposer() does that.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = argb(ZrColors::surface), border = withOpacity(ZrColors::outlineVariant, 0.8);
    if (_page->recording()) {
      const QRgb base = _page->cancelArmed() ? ZrColors::down : ZrColors::accent;
      fill = withOpacity(base, 0.22);
      border = withOpacity(base, 0.6);
    }
    // Tested after the recording colours so that keyboard focus stays visible while recording. The
    // fill still shows whether a release will send or cancel.
    if (hasFocus()) border = argb(ZrColors::accent);
    p.setPen(QPen(border, hasFocus() ? 2 : 1));
    p.setBrush(fill);
    // The half pixel inset puts a one pixel pen on pixel centres and keeps the line sharp. At the
    // fixed height of 42 the rectangle is 41 high, so the radius of 20.5 makes both ends half
    // circles.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
  }
  // The base handler isn't called, so the mouse never makes the bar emit clicked; press() and
  // release() are the whole protocol. Global coordinates are used because the finger is expected
  // to leave the bar while sliding, and Qt keeps sending moves to the widget that took the press.
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton) return;
    press(e->globalPosition().y());
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (_held) _page->holdMove(e->globalPosition().y());
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton) return;
    release();
  }
  // A held key repeats as press and release pairs. Without the isAutoRepeat() tests here and in
  // keyReleaseEvent(), each repeat would end the hold and start a new one. The key has no
  // position, so the bar's centre stands in for the press point.
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() != Qt::Key_Space) return QAbstractButton::keyPressEvent(e);
    if (!e->isAutoRepeat()) press(mapToGlobal(rect().center()).y());
    e->accept();
  }
  void keyReleaseEvent(QKeyEvent* e) override {
    if (e->key() != Qt::Key_Space) return QAbstractButton::keyReleaseEvent(e);
    if (!e->isAutoRepeat()) release();
    e->accept();
  }
  // Once focus has gone, the release of Space is delivered to another widget, and the recording
  // would go on with nothing to end it.
  void focusOutEvent(QFocusEvent* e) override {
    // Focus gone while held: as a release.
    if (_timer.isActive() || _held) release();
    QAbstractButton::focusOutEvent(e);
  }

 private:
  void press(double y) {
    _held = false;
    _pressY = y;
    _timer.start();
  }
  // Safe to call at any point of a press. Before the timer fires it only stops the timer, and the
  // page hears nothing; after that it ends the hold once, because _held is cleared and a second
  // call finds it false.
  void release() {
    _timer.stop();
    if (_held) _page->holdEnd();
    _held = false;
  }

  ChatConversationPage* _page;
  QTimer _timer;
  // True from the timer firing until release(), which is the span in which holdMove() and
  // holdEnd() may be called on the page.
  bool _held = false;
  double _pressY = 0;
};

// A choice of the attach panel: a button made of its tile and label.
class AttachItem : public QAbstractButton {
 public:
  AttachItem(const QString& icon, const QString& label, std::function<void()> onTap) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(label);
    QObject::connect(this, &QAbstractButton::clicked, this, std::move(onTap));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    auto* tile = new QWidget;
    tile->setFixedSize(56, 56);
    tile->setObjectName(QStringLiteral("attachTile"));
    tile->setAttribute(Qt::WA_StyledBackground);
    // The id selector limits the border and background to the tile. A bare declaration would be
    // inherited by the icon inside it as well.
    tile->setStyleSheet(QStringLiteral("#attachTile{background:%1;border:1px solid rgba(43,46,58,0.8);"
                                       "border-radius:14px;}").arg(cssColor(ZrColors::surface)));
    auto* tl = new QHBoxLayout(tile);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->addWidget(new ConversationIcon(icon, 26, argb(ZrColors::accentLight)), 0, Qt::AlignCenter);
    v->addWidget(tile, 0, Qt::AlignHCenter);
    auto* text = new ZrLabel(label, ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 12}));
    text->setAlignment(Qt::AlignCenter);
    v->addWidget(text);
  }
  QSize sizeHint() const override { return layout()->sizeHint(); }

 protected:
  // Draws nothing but the focus ring, since the tile and the label are child widgets that paint
  // themselves. The base class leaves painting to its subclasses, so without this the keyboard
  // position would not be visible.
  void paintEvent(QPaintEvent*) override {
    if (!hasFocus()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(argb(ZrColors::accent), 2));
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
  }
};

// A row of a sheet that closes the sheet with its value.
QWidget* sheetRow(const QString& objectName, const QString& text, const QVariant& value, const QColor& color,
                  const QString& icon = {}) {
  // A button made of its icon and text: a click, Space or an assistive press
  // closes the sheet with its value.
  class Row : public QAbstractButton {
   public:
    explicit Row(QVariant value) : _value(std::move(value)) {
      setCursor(Qt::PointingHandCursor);
      setFocusPolicy(Qt::TabFocus);
      // BottomSheet::close() is given the row itself, so the row needs no pointer to the sheet.
      // The value reaches the code awaiting the sheet, as in _pickVideo(), which compares it with
      // the strings passed to sheetRow().
      QObject::connect(this, &QAbstractButton::clicked, this, [this] { BottomSheet::close(this, _value); });
    }
    QSize sizeHint() const override { return layout()->sizeHint(); }

   protected:
    void paintEvent(QPaintEvent*) override {
      if (!hasFocus()) return;
      QPainter p(this);
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(QPen(argb(ZrColors::accent), 2));
      p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
    }

   private:
    QVariant _value;
  };
  auto* row = new Row(value);
  row->setObjectName(objectName);
  row->setAccessibleName(text);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(8, 12, 8, 12);
  h->setSpacing(14);
  if (!icon.isEmpty()) h->addWidget(new ConversationIcon(icon, 20, color));
  h->addWidget(new ZrLabel(text, ZrText::sans({.color = color, .size = 15})), 1);
  return row;
}

}  // namespace

// Gives code outside this unit access to sheetRow(), which is local to the anonymous namespace.
QWidget* makeConversationSheetRow(const QString& objectName, const QString& text, const QVariant& value,
                                  const QColor& color, const QString& icon) {
  return sheetRow(objectName, text, value, color, icon);
}

// Builds every part once, including those hidden at first, and leaves what is shown to
// refreshComposer(). That call comes last because it touches all the member widgets created here
// and would dereference unset pointers if it ran sooner.
QWidget* ChatConversationPage::buildComposer() {
  auto* composer = new QWidget;
  composer->setObjectName(QStringLiteral("composer"));
  composer->setAttribute(Qt::WA_StyledBackground);
  composer->setStyleSheet(QStringLiteral("#composer{background:%1;border-top:1px solid rgba(43,46,58,0.8);}")
      .arg(cssColor(ZrColors::background)));
  auto* v = new QVBoxLayout(composer);
  v->setContentsMargins(12, 8, 12, 10);
  v->setSpacing(8);

  // The reply bar.
  _replyBar = new QWidget;
  _replyBar->setObjectName(QStringLiteral("replyBar"));
  auto* rb = new QHBoxLayout(_replyBar);
  rb->setContentsMargins(4, 0, 0, 0);
  rb->setSpacing(10);
  rb->addWidget(new ConversationIcon(QStringLiteral("reply"), 18, argb(ZrColors::cyan)));
  auto* rbText = new QVBoxLayout;
  rbText->setSpacing(1);
  _replyTitle = new ElideLabel(QString(), ZrText::sans({.color = argb(ZrColors::cyan), .size = 12, .weight = 600}));
  _replyText = new ElideLabel(QString(), ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 12}));
  _replyTitle->setObjectName(QStringLiteral("replyTitle"));
  _replyText->setObjectName(QStringLiteral("replyText"));
  rbText->addWidget(_replyTitle);
  rbText->addWidget(_replyText);
  rb->addLayout(rbText, 1);
  // Handed to the callbacks below in place of a raw this. The functions given to ComposerEdit and
  // AttachItem are not connected with the page as context, so the null test in them is what stops
  // a call on a destroyed page.
  QPointer self = this;
  auto* closeReply = new ConversationIconButton(QStringLiteral("close"), 14, argb(ZrColors::textSecondary),
                                                zr::tr(QStringLiteral("a11y_close")), true);
  QObject::connect(closeReply, &QAbstractButton::clicked, this, [self] {
    if (!self) return;
    self->_replyTo.reset();
    self->refreshComposer();
  });
  closeReply->setObjectName(QStringLiteral("replyClose"));
  closeReply->setFixedSize(28, 28);
  rb->addWidget(closeReply);
  v->addWidget(_replyBar);

  // The row: voice toggle, input or hold bar, attach toggle.
  auto* row = new QHBoxLayout;
  row->setSpacing(8);
  // The voice and attach toggles read as on or off from the page's state.
  _voiceButton = new ConversationIconButton(QStringLiteral("mic"), 20, argb(ZrColors::text),
                                            zr::tr(QStringLiteral("a11y_voice_message")), true);
  _voiceButton->setFixedSize(38, 38);
  QObject::connect(_voiceButton, &QAbstractButton::clicked, this, [self] {
    if (self) self->_setVoiceMode(!self->_voiceMode);
  });
  _voiceButton->setObjectName(QStringLiteral("voiceToggle"));
  // Bottom alignment keeps the toggle beside the last line of text as the input grows to five
  // lines; the attach toggle does the same.
  row->addWidget(_voiceButton, 0, Qt::AlignBottom);
  _input = new ComposerEdit([self] {
    // A QCoro task starts running at once and goes on after its Task object is destroyed, so the
    // local variable only takes the result. The same pattern starts the pickers, the recorder and
    // a retry.
    if (self) auto sending = self->_send();
  });
  _input->setObjectName(QStringLiteral("composerInput"));
  _input->setPlaceholderText(zr::tr(QStringLiteral("chat_input_hint")));
  _input->setAccessibleName(zr::tr(QStringLiteral("chat_input_hint")));
  _input->setStyleSheet(QStringLiteral("QTextEdit{background:%1;color:%2;border:1px solid "
                                       "rgba(43,46,58,0.8);border-radius:19px;padding:4px 10px;}")
                                       .arg(cssColor(ZrColors::surface), cssColor(ZrColors::text)));
  row->addWidget(_input, 1);
  // The hold bar and the input have the same stretch in one row, and refreshComposer() shows
  // exactly one of them, so whichever is visible takes the full width between the toggles.
  _holdBar = new HoldBar(this);
  _holdBar->setObjectName(QStringLiteral("holdToTalk"));
  auto* hb = new QHBoxLayout(_holdBar);
  _holdLabel = new ZrLabel(QString(), ZrText::sans({.size = 14, .weight = 600}));
  _holdLabel->setAlignment(Qt::AlignCenter);
  // Without this the label covering the bar could take the press, and the hold would depend on
  // where the bar was touched.
  _holdLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
  hb->addWidget(_holdLabel);
  row->addWidget(_holdBar, 1);
  _attachButton = new ConversationIconButton(QStringLiteral("add"), 20, argb(ZrColors::text),
                                             zr::tr(QStringLiteral("a11y_attach")), true);
  _attachButton->setFixedSize(38, 38);
  QObject::connect(_attachButton, &QAbstractButton::clicked, this, [self] {
    if (self) self->_setAttachOpen(!self->_attachOpen);
  });
  _attachButton->setObjectName(QStringLiteral("attachToggle"));
  row->addWidget(_attachButton, 0, Qt::AlignBottom);
  v->addLayout(row);

  // The attach panel.
  _attachPanel = new QWidget;
  _attachPanel->setObjectName(QStringLiteral("attachPanel"));
  auto* ap = new QHBoxLayout(_attachPanel);
  ap->setContentsMargins(8, 6, 8, 4);
  ap->setSpacing(28);
  auto item = [&](const QString& name, const QString& icon, const QString& key, std::function<void()> onTap) {
    auto* w = new AttachItem(icon, zr::tr(key), std::move(onTap));
    w->setObjectName(name);
    ap->addWidget(w);
  };
  item(QStringLiteral("attachAlbum"), QStringLiteral("album"), QStringLiteral("chat_album"), [self] {
    if (self) auto t = self->_pickImages();
  });
  item(QStringLiteral("attachCamera"), QStringLiteral("camera"), QStringLiteral("chat_shoot"), [self] {
    if (self) auto t = self->_pickCamera();
  });
  item(QStringLiteral("attachVideo"), QStringLiteral("video"), QStringLiteral("chat_video"), [self] {
    if (self) auto t = self->_pickVideo();
  });
  ap->addStretch(1);
  v->addWidget(_attachPanel);

  refreshComposer();
  return composer;
}

// Derives the whole composer from _replyTo, _voiceMode, _attachOpen, _recording and _cancelArmed.
// Change those fields first and then call this; nothing else here updates the widgets. It can be
// repeated freely, as it only sets properties.
void ChatConversationPage::refreshComposer() {
  _replyBar->setVisible(_replyTo.has_value());
  if (_replyTo) {
    // The member has a more general type, and the cast is unchecked: buildComposer() must go on
    // creating both reply labels as ElideLabel.
    static_cast<ElideLabel*>(_replyTitle)
        ->setFullText(zr::tr(QStringLiteral("chat_reply_to")).replace(QStringLiteral("{name}"), _replyTo->senderName));
    // A text message is quoted by its content and anything else by its kind in brackets. Line
    // breaks become spaces so that the quote stays on one line: "one\ntwo" is shown as "one two".
    QString line = _replyTo->msgType == QLatin1String("text")
                       ? _replyTo->content
                       : QStringLiteral("[") + _mediaLabel(_replyTo->msgType) + QStringLiteral("]");
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    static_cast<ElideLabel*>(_replyText)->setFullText(line);
  }
  _voiceButton->setIcon(_voiceMode ? QStringLiteral("keyboard") : QStringLiteral("mic"), argb(ZrColors::text));
  _voiceButton->setOn(_voiceMode);
  _attachButton->setIcon(_attachOpen ? QStringLiteral("close") : QStringLiteral("add"), argb(ZrColors::text));
  _attachButton->setOn(_attachOpen);
  _input->setVisible(!_voiceMode);
  _holdBar->setVisible(_voiceMode);
  QString hold = zr::tr(QStringLiteral("chat_hold_to_talk"));
  QColor color = argb(ZrColors::text);
  // Tested before plain _recording because _cancelArmed matters only while recording. In the other
  // order the cancel text would never appear.
  if (_recording && _cancelArmed) {
    hold = zr::tr(QStringLiteral("chat_release_cancel"));
    color = argb(ZrColors::down);
  } else if (_recording) {
    hold = zr::tr(QStringLiteral("chat_release_send"));
    color = argb(ZrColors::accentLight);
  }
  setPlainText(_holdLabel, hold);
  QPalette pal = _holdLabel->palette();
  pal.setColor(QPalette::WindowText, color);
  _holdLabel->setPalette(pal);
  _holdBar->update();
  _attachPanel->setVisible(_attachOpen);
}

// Closes the attach panel in both directions, while _setAttachOpen(true) leaves voice mode.
// Between them, the hold bar and the attach panel are never up together.
void ChatConversationPage::_setVoiceMode(bool on) {
  _voiceMode = on;
  _attachOpen = false;
  refreshComposer();
  if (!_voiceMode) _input->setFocus();
}

void ChatConversationPage::_setAttachOpen(bool open) {
  _attachOpen = open;
  if (_attachOpen) {
    _voiceMode = false;
    _input->clearFocus();
  }
  refreshComposer();
}

QString ChatConversationPage::_mediaLabel(const QString& type) {
  if (type == QLatin1String("image")) return zr::tr(QStringLiteral("chat_media_image"));
  if (type == QLatin1String("video")) return zr::tr(QStringLiteral("chat_media_video"));
  if (type == QLatin1String("audio")) return zr::tr(QStringLiteral("chat_media_audio"));
  return zr::tr(QStringLiteral("chat_media_message"));
}

// A name is kept only if it has a dot: "clip.mov" goes up unchanged, while an image called "photo"
// becomes "file.jpg". A type outside the three known ones gets "file.bin".
QString ChatConversationPage::_uploadName(const PendingMessage& entry) {
  if (entry.filename && entry.filename->contains(QLatin1Char('.'))) return *entry.filename;
  QString ext = QStringLiteral("bin");
  if (entry.msgType == QLatin1String("image")) ext = QStringLiteral("jpg");
  else if (entry.msgType == QLatin1String("video")) ext = QStringLiteral("mp4");
  else if (entry.msgType == QLatin1String("audio")) ext = QStringLiteral("m4a");
  return QStringLiteral("file.") + ext;
}

// Sending ------------------------------------------------------------------

QCoro::Task<void> ChatConversationPage::_send() {
  const QString text = _input->toPlainText().trimmed();
  if (text.isEmpty()) co_return;
  auto entry = std::make_shared<PendingMessage>();
  entry->content = text;
  entry->replyTo = _replyTo;
  // The newest entry goes first, the order _messages also uses in confirm(). The list is rebuilt
  // before the jump, so that the bottom it scrolls to includes the new entry.
  _pending.prepend(entry);
  _replyTo.reset();
  _input->clear();
  refreshComposer();
  rebuild();
  _jumpToBottom();
  co_await _deliver(entry);
}

// Takes over the picked file. Each early exit releases it, and otherwise the entry carries the
// duty on through ownsFile. The parameters are taken by value because a coroutine outlives the
// caller's temporaries once it suspends.
QCoro::Task<void> ChatConversationPage::_sendMedia(PickedImage file, QString type) {
  QPointer self = this;
  const bool image = type == QLatin1String("image");
  // The size is checked before anything is read: a file over the limit is
  // refused with a notice saying so.
  QFile f(file.path);
  if (!f.open(QIODevice::ReadOnly)) {
    ImagePicker::release(file);
    showToast(this, zr::tr(QStringLiteral("chat_send_failed")));
    co_return;
  }
  // A file of exactly the limit passes. Any type other than image is measured against the video
  // limit.
  if (f.size() > (image ? kMaxImageBytes : kMaxVideoBytes)) {
    f.close();
    ImagePicker::release(file);
    showToast(this, zr::tr(image ? QStringLiteral("chat_image_too_large") : QStringLiteral("chat_video_too_large")));
    co_return;
  }
  QString name = file.name;
  QImage preview;
  if (image) {
    // Named after what the file holds (a re-encoded PNG is a JPEG); a name
    // without an extension stays for the upload's own "file.jpg" when it is
    // a JPEG.
    const QString kind = imageTypeOf(f.peek(16));
    if (name.contains(QLatin1Char('.')))
      name = nameForImageType(name, kind);
    else if (!kind.isEmpty() && kind != QLatin1String("jpeg"))
      name = nameForImageType(QStringLiteral("file"), kind);
    // A small picture for the bubble, decoded at its size.
    QImageReader reader(&f);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    // Scaling by expanding makes the shorter side match the edge, so a bubble can crop without
    // enlarging. If the edge were 300, a 4000x3000 picture would be decoded at 400x300.
    // boundedTo() prevents upscaling: a 200x100 picture would come out as 600x300 and is cut back
    // to 200x100. When the header gives no size, the picture is decoded without scaling.
    if (full.isValid())
      reader.setScaledSize(full.scaled(QSize(kPreviewEdge, kPreviewEdge), Qt::KeepAspectRatioByExpanding)
                               .boundedTo(full));
    preview = reader.read();
  }
  f.close();
  auto entry = std::make_shared<PendingMessage>();
  entry->msgType = type;
  entry->localPath = file.path;
  entry->ownsFile = file.temporary;
  entry->preview = preview;
  entry->filename = name;
  entry->replyTo = _replyTo;
  _pending.prepend(entry);
  // The reply belongs to the first message sent after it was chosen. When several pictures are
  // picked together, the first carries it and the rest go without.
  _replyTo.reset();
  refreshComposer();
  rebuild();
  _jumpToBottom();
  co_await _deliver(entry);
}

// Sends one entry and settles its state: confirm() on success, SendState::failed on any exception.
// Nothing is thrown to the caller, so _pickImages() goes on to the next picture after a failure.
// After every co_await the page may be gone, hence the repeated tests of self before a member is
// used.
QCoro::Task<void> ChatConversationPage::_deliver(PendingPtr entry) {
  QPointer self = this;
  // Copied before the first suspension, so the later calls don't read the page's fields after a
  // wait.
  const qint64 conv = _conversation.id;
  const std::optional<qint64> replyId = entry->replyTo ? std::optional<qint64>(entry->replyTo->id) : std::nullopt;
  const QString content = entry->content;
  try {
    ChatMessage confirmed;
    if (entry->msgType != QLatin1String("text")) {
      QByteArray bytes;
      if (entry->localPath) {
        // Read again at each try, a slice at a time so that the window stays
        // responsive; the bytes live only as long as this delivery.
        const QString path = *entry->localPath;
        const qint64 limit = entry->msgType == QLatin1String("image") ? kMaxImageBytes : kMaxVideoBytes;
        bytes = co_await readFileInSlices(path, limit);
        if (!self) co_return;
      } else {
        // Voice recordings take this branch: they have no localPath, and their bytes stay in the
        // entry for another try.
        bytes = entry->localBytes.value_or(QByteArray());
      }
      const QString name = _uploadName(*entry);
      const QString fileUrl = co_await ChatApi::uploadFile(bytes, name);
      // Lets go of the buffer before the next wait, so a large video isn't held in memory while
      // the message is posted. For a recording only this reference is dropped; the entry keeps its
      // own.
      bytes.clear();
      // Uploaded: a copy the picker made is no longer needed.
      if (entry->ownsFile && entry->localPath) {
        QFile::remove(*entry->localPath);
        entry->ownsFile = false;
      }
      if (!self) co_return;
      const std::optional<QString> type = entry->msgType;
      const std::optional<QString> url = fileUrl;
      const std::optional<qint64> duration = entry->duration;
      confirmed = co_await ChatApi::sendMessage(conv, content, replyId, type, url, duration);
    } else {
      confirmed = co_await ChatApi::sendMessage(conv, content, replyId);
    }
    if (!self) co_return;
    confirm(entry, confirmed);
  } catch (...) {
    if (!self) co_return;
    entry->state = SendState::failed;
    rebuild();
    showToast(this, zr::tr(QStringLiteral("chat_send_failed_retry")));
  }
  // Emitted after a failure as well as a success, but not when the page has been destroyed.
  // Listeners must read the entry's state to tell the outcome.
  emit delivered();
}

// Swaps the pending entry for the server's message. The search by id covers a message that is
// already in _messages when the reply arrives; prepending it again would show it twice. Both lists
// change before the single rebuild(), so no state with neither or both of them is drawn.
void ChatConversationPage::confirm(const PendingPtr& entry, const ChatMessage& message) {
  _pending.removeAll(entry);
  bool listed = false;
  for (const ChatMessage& m : std::as_const(_messages))
    if (m.id == message.id) listed = true;
  if (!listed) _messages.prepend(message);
  rebuild();
  _jumpToBottom();
  ChatDb::saveMessage(_conversation.id, message.toMap(), ChatDb::epoch());
  _markRead();
  _note->say(zr::tr(QStringLiteral("a11y_message_sent")));
}

// Only a failed entry is taken, and its state changes before the delivery starts, so a second tap
// finds it sending and does nothing. The same entry is used again and keeps its place among the
// pending ones.
void ChatConversationPage::_retry(PendingPtr entry) {
  if (!entry || entry->state != SendState::failed) return;
  entry->state = SendState::sending;
  rebuild();
  auto again = _deliver(entry);
}

// Picking ------------------------------------------------------------------

QCoro::Task<void> ChatConversationPage::_pickImages() {
  QPointer self = this;
  if (_attachOpen) _setAttachOpen(false);
  QList<PickedImage> picked;
  try {
    picked = co_await ImagePicker::pickImages(kMaxImageWidth, kImageQuality);
  } catch (...) {
    if (self) showToast(this, zr::tr(QStringLiteral("chat_pick_image_failed")));
    co_return;
  }
  // One after another, each waiting for the previous delivery.
  for (qsizetype i = 0; i < picked.size(); ++i) {
    if (!self) {
      // The screen went: what is left is not sent, and its copies go.
      for (qsizetype j = i; j < picked.size(); ++j) ImagePicker::release(picked[j]);
      co_return;
    }
    const PickedImage one = picked[i];
    const QString type = QStringLiteral("image");
    co_await _sendMedia(one, type);
  }
}

QCoro::Task<void> ChatConversationPage::_pickCamera() {
  QPointer self = this;
  if (_attachOpen) _setAttachOpen(false);
  std::optional<PickedImage> photo;
  try {
    photo = co_await ImagePicker::pickImage(PickSource::Camera, kMaxImageWidth, kImageQuality);
  } catch (...) {
    if (self) showToast(this, zr::tr(QStringLiteral("chat_capture_failed")));
    co_return;
  }
  // An empty result without an exception means no photo was taken, so it ends without a notice.
  if (!photo) co_return;
  if (!self) {
    ImagePicker::release(*photo);
    co_return;
  }
  const PickedImage one = *photo;
  const QString type = QStringLiteral("image");
  co_await _sendMedia(one, type);
}

QCoro::Task<void> ChatConversationPage::_pickVideo() {
  QPointer self = this;
  if (_attachOpen) _setAttachOpen(false);
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("videoSourceSheet"));
  auto* v = new QVBoxLayout(content);
  v->setContentsMargins(16, 4, 16, 16);
  v->addWidget(sheetRow(QStringLiteral("videoFromAlbum"), zr::tr(QStringLiteral("chat_pick_from_album")),
                        QStringLiteral("gallery"), argb(ZrColors::text), QStringLiteral("album")));
  v->addWidget(sheetRow(QStringLiteral("videoFromCamera"), zr::tr(QStringLiteral("chat_shoot")),
                        QStringLiteral("camera"), argb(ZrColors::text), QStringLiteral("camera")));
  v->addStretch(1);
  const QVariant choice = co_await BottomSheet::showSheet(this, content, {.heightFactor = 0.28});
  // An invalid variant means the sheet was closed without a row being pressed. The strings given
  // to the two rows above are the only link to this choice; any value but "camera" selects the
  // gallery.
  if (!self || !choice.isValid()) co_return;
  const PickSource source = choice.toString() == QLatin1String("camera") ? PickSource::Camera : PickSource::Gallery;
  std::optional<PickedMedia> video;
  try {
    video = co_await ImagePicker::pickVideo(source);
  } catch (...) {
    if (self) showToast(this, zr::tr(QStringLiteral("chat_pick_video_failed")));
    co_return;
  }
  if (!video) co_return;
  // The picker can return after the page has closed. No entry exists yet to own the file, so it is
  // released here.
  if (!self) {
    ImagePicker::release(*video);
    co_return;
  }
  const PickedMedia one = *video;
  const QString type = QStringLiteral("video");
  co_await _sendMedia(one, type);
}

// Voice messages -----------------------------------------------------------

QString ChatConversationPage::_recordDir() {
  QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (base.isEmpty()) base = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
  const QString dir = base + QStringLiteral("/tidewell-voice");
  QDir().mkpath(dir);
  QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  return dir;
}

void ChatConversationPage::holdStart(double screenY) {
  _pressY = screenY;
  _cancelArmed = false;
  auto starting = _startRecord();
}

// Screen Y grows downwards, so the difference is positive when the finger moves up. Sliding back
// below the threshold disarms the cancel again. Moves are ignored until the recorder runs, and the
// composer is refreshed only when the flag flips, not at each move.
void ChatConversationPage::holdMove(double screenY) {
  if (!_recording || !_pressY) return;
  const bool armed = *_pressY - screenY > kCancelSlide;
  if (armed != _cancelArmed) {
    _cancelArmed = armed;
    refreshComposer();
  }
}

// The flag is copied before it is cleared, because it decides what _stopRecord() does with the
// recording.
void ChatConversationPage::holdEnd() {
  const bool cancel = _cancelArmed;
  _cancelArmed = false;
  _pressY.reset();
  auto stopping = _stopRecord(cancel);
}

// Ends a hold like holdEnd(), but discards the recording wherever the finger was.
void ChatConversationPage::_holdCancelled() {
  _cancelArmed = false;
  _pressY.reset();
  auto stopping = _stopRecord(true);
}

// Passes through two states: _recordStarting while permission and the recorder are awaited, then
// _recording. The test at the top keeps a second press in either state from starting another
// recording. Every exit that leaves the page alive has to clear _recordStarting, or no later press
// would record.
QCoro::Task<void> ChatConversationPage::_startRecord() {
  if (_recording || _recordStarting) co_return;
  QPointer self = this;
  if (!_recorder) _recorder = new AudioRecorder;
  _recordStarting = true;
  _liftedWhileStarting = false;
  try {
    const bool allowed = co_await _recorder->hasPermission();
    if (!self) co_return;
    if (!allowed) {
      _recordStarting = false;
      showToast(this, zr::tr(QStringLiteral("chat_mic_permission")));
      co_return;
    }
    const QString path =
        _recordDir() + QStringLiteral("/voice_") + QString::number(QDateTime::currentMSecsSinceEpoch()) +
        QStringLiteral(".m4a");
    // Stored before start() is awaited, so the file can be found and removed if starting fails or
    // the page closes meanwhile.
    _recordPath = path;
    const RecordConfig config;
    co_await _recorder->start(path, config);
    if (!self) {
      // The screen closed while the recorder started: its destructor ended
      // the recording and removed the file.
      co_return;
    }
    _recordStarting = false;
    // Taken once the recorder runs, so the time spent on the permission question and on starting
    // isn't counted in the message's duration.
    _recordStartedAt = clock();
    if (_liftedWhileStarting) {
      // The finger was lifted before the recorder ran: this recording goes.
      _liftedWhileStarting = false;
      try {
        co_await _recorder->cancel();
      } catch (...) {
      }
      // Uses the local path, which lives in the coroutine and is valid even if the page went
      // during cancel(). A failed cancel() is swallowed so that the file is still removed.
      QFile::remove(path);
      if (self) {
        _recordPath.reset();
        _recordStartedAt.reset();
      }
      co_return;
    }
    // Set only after the lift test, so the bar never shows a recording that is about to be
    // dropped.
    _recording = true;
    refreshComposer();
  } catch (...) {
    if (!self) co_return;
    _recordStarting = false;
    if (_recordPath) QFile::remove(*_recordPath);
    _recordPath.reset();
    showToast(this, zr::tr(QStringLiteral("chat_record_failed")));
  }
}

QCoro::Task<void> ChatConversationPage::_stopRecord(bool cancel) {
  // A release can come before the recorder has started. There is nothing to stop yet, so a flag is
  // left for _startRecord() to read when start() returns; with neither state active the call does
  // nothing.
  if (!_recording) {
    if (_recordStarting) _liftedWhileStarting = true;
    co_return;
  }
  QPointer self = this;
  const QString recordPath = _recordPath.value_or(QString());
  try {
    const QString path = co_await _recorder->stop();
    if (!self) {
      if (!path.isEmpty()) QFile::remove(path);
      co_return;
    }
    const QDateTime now = clock();
    qint64 seconds = _recordStartedAt ? _recordStartedAt->secsTo(now) : 1;
    // secsTo() drops fractions, so a recording of 0.4 seconds gives 0 and is sent as 1. The lower
    // bound also covers a clock set back during the recording, and the upper one caps the value at
    // an hour.
    seconds = std::clamp<qint64>(seconds, 1, 3600);
    // The recording state is cleared before the file is looked at, so the bar is ready for the
    // next hold whether the recording is cancelled, unreadable or sent.
    _recording = false;
    _recordStartedAt.reset();
    _recordPath.reset();
    refreshComposer();
    if (cancel || path.isEmpty()) {
      if (!path.isEmpty()) QFile::remove(path);
      // The recorder may return an empty path, so the path chosen at the start is removed too.
      // When both are the same, the second removal finds no file and does no harm.
      if (!recordPath.isEmpty()) QFile::remove(recordPath);
      co_return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
      QFile::remove(path);
      co_return;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    // The bytes live in the entry (a retry sends them again): the file goes.
    QFile::remove(path);
    auto entry = std::make_shared<PendingMessage>();
    entry->msgType = QStringLiteral("audio");
    entry->localBytes = bytes;
    entry->filename = QStringLiteral("voice.m4a");
    entry->duration = seconds;
    _pending.prepend(entry);
    rebuild();
    _jumpToBottom();
    co_await _deliver(entry);
  } catch (...) {
    // Reached mainly when stop() throws, as _deliver() handles its own failures. The file is
    // removed before the test of self because that needs only the local copy of the path.
    if (!recordPath.isEmpty()) QFile::remove(recordPath);
    if (!self) co_return;
    _recording = false;
    _recordPath.reset();
    refreshComposer();
  }
}

}  // namespace zr
