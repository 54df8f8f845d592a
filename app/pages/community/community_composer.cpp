// The composer of the community home: a dialog with the body and an
// optional image; the post (or draft) is sent after the dialog closed.
#include "core/media_type.h"
#include "core/tr.h"
#include "ui/zr_dialog.h"
#include "pages/community/community_home_page.h"
#include "pages/community/community_ui.h"
#include "platform/image_picker.h"
#include "services/account/auth_store.h"
#include "services/community/community_api.h"
#include "services/net/error_text.h"
#include "ui/char_limit.h"
#include "ui/navigator.h"
#include "ui/text_styles.h"
#include "ui/theme.h"
#include "ui/zr_label.h"

#include <QAbstractButton>
#include <QFile>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace zr {

namespace {

constexpr int kMaxChars = 2000;
constexpr int kPickWidth = 1600;
constexpr int kPickQuality = 85;
// These two codes are what ZrDialog::ask() is compared with in _compose(); any other result counts
// as a cancel, so a new button needs a code of its own and a branch there.
constexpr int kPublish = 1;
constexpr int kDraft = 2;

// Shared by the dialog's handlers, a running pick and _compose(). It is held through a shared_ptr
// because the pick and the sending both outlive the dialog's widgets.
struct Composition {
  QString text;
  QByteArray image;
  QString mime = QStringLiteral("image/jpeg");
  bool picking = false;
};

class Preview : public QWidget {
 public:
  explicit Preview(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("composePreview"));
    setFixedHeight(120);
    hide();
  }
  void setBytes(const QByteArray& bytes) {
    // Bytes that are no readable image leave _image null, and paintEvent() then draws nothing.
    // Whether the widget takes up room depends on the bytes alone.
    _image = QImage::fromData(bytes);
    setVisible(!bytes.isEmpty());
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (_image.isNull()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 8, 8);
    p.setClipPath(clip);
    const QSizeF img = _image.size();
    // The larger of the two ratios fills the box and lets the other side overflow evenly. A
    // 1600x1200 image in a 400x120 box gets max(0.25, 0.1) = 0.25, is drawn 400x300 and starts at
    // y = -90, so the clip cuts 90 pixels above and below.
    const qreal scale = std::max(width() / img.width(), height() / img.height());
    const QSizeF drawn = img * scale;
    p.drawImage(QRectF((width() - drawn.width()) / 2, (height() - drawn.height()) / 2, drawn.width(),
                       drawn.height()),
                _image);
  }

 private:
  QImage _image;
};

// The arguments are taken by value so that the coroutine owns them across the wait. The dialog may
// close meanwhile: the state lives on, while the button and the preview are reached through
// guarded pointers and tested after the wait.
QCoro::Task<void> pickInto(std::shared_ptr<Composition> state, QPointer<QAbstractButton> button,
                           QPointer<Preview> preview) {
  state->picking = true;
  if (button) button->setEnabled(false);
  try {
    const PickSource source = PickSource::Gallery;
    const int width = kPickWidth;
    const int quality = kPickQuality;
    const std::optional<PickedImage> picked = co_await ImagePicker::pickImage(source, width, quality);
    if (picked) {
      QFile file(picked->path);
      QByteArray bytes;
      // A file that can't be opened leaves the bytes empty, and then the image chosen before stays
      // in place, just as when the user picks nothing.
      if (file.open(QIODevice::ReadOnly)) bytes = file.readAll();
      file.close();
      // The content is in memory and the file closed by now, so the path is not needed after the
      // release.
      ImagePicker::release(*picked);
      if (!bytes.isEmpty()) {
        state->image = bytes;
        // The type of what was read: the picker may have re-encoded the
        // picked file, and a file's name may not tell what it holds.
        const QString mime = imageMimeOf(imageTypeOf(bytes));
        state->mime = mime.isEmpty() ? cm::mimeForName(picked->name) : mime;
        if (preview) preview->setBytes(bytes);
      }
    }
  } catch (...) {
  }
  // Reached after a pick, a cancel and an exception alike, because the catch swallows errors and
  // nothing above returns early. Otherwise the button would stay disabled for as long as the
  // dialog is open.
  state->picking = false;
  if (button) button->setEnabled(true);
}

}  // namespace

// Runs from the login check through the dialog to the request. After each wait the page may be
// gone, so self is tested before a member is touched.
QCoro::Task<void> CommunityHomePage::_compose() {
  QPointer<CommunityHomePage> self(this);
  // Without a token the login screen is opened and the composer is not; after logging in the user
  // has to press the button again.
  if (!AuthStore::instance().token()) {
    if (Navigator* nav = Navigator::instance()) {
      const QString route = QStringLiteral("/login");
      co_await nav->pushNamed(route);
    }
    co_return;
  }
  auto state = std::make_shared<Composition>();
  // The kept values are those of a send that failed, so the dialog reopens with the same text and
  // image.
  state->text = _keptText;
  state->image = _keptImage;
  state->mime = _keptMime;

  auto* dialog = new ZrDialog(this, zr::tr(QStringLiteral("cm_compose")));
  dialog->setObjectName(QStringLiteral("composeDialog"));
  dialog->setMinimumWidth(420);
  auto* field = new QPlainTextEdit(dialog);
  field->setObjectName(QStringLiteral("composeBody"));
  field->setPlaceholderText(zr::tr(QStringLiteral("cm_compose_hint")));
  field->setAccessibleName(zr::tr(QStringLiteral("cm_compose_hint")));
  field->setFont(ZrText::sans({.size = 14}).font());
  field->setStyleSheet(QStringLiteral(
      "QPlainTextEdit{background:%1;color:%2;border:none;border-radius:10px;padding:8px;}")
      .arg(cssColor(ZrColors::surfaceHigh), cssColor(ZrColors::text)));
  const int lineH = QFontMetrics(field->font()).lineSpacing();
  field->setFixedHeight(lineH * 5 + 24);
  field->setPlainText(state->text);
  dialog->body()->addWidget(field);

  auto* counter = new ZrLabel(QString(), ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 11}), dialog);
  counter->setObjectName(QStringLiteral("composeCounter"));
  counter->setAlignment(Qt::AlignRight);
  dialog->body()->addWidget(counter);
  // Counted and cut in user-perceived characters (an emoji counts once and
  // is never split); the limiter runs before the text is kept.
  new CharLimit(field, kMaxChars, counter);
  QObject::connect(field, &QPlainTextEdit::textChanged, dialog,
                   [field, state] { state->text = field->toPlainText(); });
  // The field was filled before the limiter and the connection above existed, so its text is read
  // back once here. Without this, text that the user never edits would bypass what the limiter
  // made of it.
  state->text = field->toPlainText();

  auto* preview = new Preview(dialog);
  preview->setBytes(state->image);
  dialog->body()->addWidget(preview);

  auto* add = new QPushButton(zr::tr(QStringLiteral("cm_add_image")), dialog);
  add->setObjectName(QStringLiteral("composeAddImage"));
  add->setFlat(true);
  add->setCursor(Qt::PointingHandCursor);
  {
    QPixmap icon(18, 18);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    paintCmGlyph(p, QStringLiteral("image"), QRectF(0, 0, 18, 18), argb(ZrColors::accentLight));
    p.end();
    add->setIcon(QIcon(icon));
  }
  add->setStyleSheet(QStringLiteral("QPushButton{color:%1;border:none;text-align:left;padding:6px 0;}"
                                    "QPushButton:disabled{color:%2;}")
                                    .arg(cssColor(ZrColors::accentLight), cssColor(ZrColors::outline)));
  QPointer<QAbstractButton> addGuard(add);
  QPointer<Preview> previewGuard(preview);
  QObject::connect(add, &QPushButton::clicked, dialog, [state, addGuard, previewGuard] {
    // The task starts running at once and sets picking before its first wait, so a second click
    // finds the flag set. The returned task is dropped, since nobody waits for the pick.
    if (!state->picking) auto t = pickInto(state, addGuard, previewGuard);
  });
  dialog->body()->addWidget(add, 0, Qt::AlignLeft);

  QAbstractButton* draftButton = dialog->addButton(zr::tr(QStringLiteral("cm_save_draft")), kDraft);
  draftButton->setObjectName(QStringLiteral("composeDraft"));
  draftButton->setStyleSheet(QStringLiteral("color:%1;").arg(cssColor(ZrColors::textSecondary)));
  QAbstractButton* publishButton = dialog->addButton(zr::tr(QStringLiteral("cm_publish")), kPublish);
  publishButton->setObjectName(QStringLiteral("composePublish"));
  QFont bold = publishButton->font();
  bold.setBold(true);
  publishButton->setFont(bold);

  const int result = co_await ZrDialog::ask(dialog);
  if (!self) co_return;
  // Closing the dialog without choosing a button's action also discards what an earlier failed
  // send had kept.
  if (result != kPublish && result != kDraft) {
    _keptText.clear();
    _keptImage.clear();
    _keptMime = QStringLiteral("image/jpeg");
    co_return;
  }
  const bool draft = result == kDraft;
  const QString text = state->text.trimmed();
  // Text of blanks only counts as empty, but an image alone is enough to send.
  if (text.isEmpty() && state->image.isEmpty()) co_return;

  _posting = true;
  redraw();
  // A pick still under way can write to the shared state after the dialog has closed; these copies
  // fix what is sent.
  const QByteArray image = state->image;
  const QString mime = state->mime;
  try {
    co_await CommunityApi::submitPost(text, draft, image, mime);
    if (!self) co_return;
    _keptText.clear();
    _keptImage.clear();
    _keptMime = QStringLiteral("image/jpeg");
    // A published post waits for review; a draft is only kept.
    showSubmissionMessage(this, zr::tr(draft ? QStringLiteral("cm_draft_saved") : QStringLiteral("cm_pending_review")));
  } catch (...) {
    const std::exception_ptr e = std::current_exception();
    if (!self) co_return;
    // Kept for the next opening of the composer.
    _keptText = state->text;
    _keptImage = state->image;
    _keptMime = state->mime;
    showSubmissionMessage(this, errorText(e, ErrorWording::retryLater()));
  }
  // Success and failure both arrive here, and the early returns above happen only when the page is
  // gone, so the compose button is always enabled again.
  _posting = false;
  redraw();
}

}  // namespace zr
