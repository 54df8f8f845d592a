/*
 * Puts a question to the user as a coroutine: each function builds its widgets, suspends until the
 * dialog or sheet is finished, and turns the outcome into an index, a key or a yes. Buttons carry
 * their answer as a dialog code or a key, so no widget is read after the wait. Dismissal has its
 * own result in each case: -1, an empty string or false.
 */
#include "ui/zr_sheets.h"

#include "core/tr.h"
#include "ui/bottom_sheet.h"
#include "ui/text_styles.h"
#include "ui/theme.h"
#include "ui/zr_avatar.h"
#include "ui/zr_dialog.h"
#include "ui/zr_label.h"

#include <QAbstractButton>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace zr {

// The reference parameters are read only before the co_await. Keep it so, since a caller's
// temporaries may be gone once the coroutine resumes.
QCoro::Task<int> pickFromList(QWidget* parent, const QString& objectName, const QString& title,
                              QList<QPair<QString, QString>> namesAndAvatars, int avatarRadius) {
  auto* dialog = new ZrDialog(parent, title);
  dialog->setObjectName(objectName);
  auto* area = new QScrollArea;
  area->setFocusPolicy(Qt::NoFocus);  // no Tab stop: the controls inside take focus
  area->setWidgetResizable(true);
  area->setFrameShape(QFrame::NoFrame);
  area->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
  auto* list = new QWidget;
  list->setStyleSheet(QStringLiteral("background:transparent;"));
  auto* v = new QVBoxLayout(list);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(2);
  for (int i = 0; i < namesAndAvatars.size(); ++i) {
    const QString name = namesAndAvatars[i].first;
    auto* option = new QPushButton;
    option->setObjectName(QStringLiteral("option"));
    option->setProperty("index", i);
    // The button has no text of its own, because the name is drawn by a child label, so assistive
    // technology needs it here.
    option->setAccessibleName(name);
    option->setCursor(Qt::PointingHandCursor);
    option->setFixedHeight(48);
    option->setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;text-align:left;}"
                                         "QPushButton:hover{background:rgba(255,255,255,10);border-radius:8px;}"));
    auto* h = new QHBoxLayout(option);
    h->setContentsMargins(6, 0, 6, 0);
    h->setSpacing(12);
    auto* avatar = new ZrAvatar(name, namesAndAvatars[i].second,
                                ZrAvatarOptions{.size = 32, .radius = qreal(avatarRadius)});
    // Mouse events pass through the avatar, and likewise the label, to the button beneath, which
    // makes the whole row one target.
    avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    h->addWidget(avatar);
    auto* label = new ZrLabel(name, ZrText::sans({.size = 14}));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    h->addWidget(label, 1);
    // Codes start at 1 because 0 stands for dismissal. The first row ends with 1 and is returned
    // as 0, while a dismissed dialog gives 0 and so -1.
    QObject::connect(option, &QPushButton::clicked, dialog, [dialog, i] { dialog->done(i + 1); });
    v->addWidget(option);
  }
  // Takes up spare height, so a short list stays at the top.
  v->addStretch(1);
  area->setWidget(list);
  // Each row counts 50, its height of 48 plus the spacing of 2. Three names ask for 154 and seven
  // for 354; eight would need 404 and are held at 360, with scrolling for the rest.
  area->setMinimumHeight(std::min(360, int(namesAndAvatars.size()) * 50 + 4));
  dialog->body()->addWidget(area);
  const int code = co_await ZrDialog::ask(dialog);
  co_return code - 1;
}

// The name and the entries are taken by value, so they live in the coroutine's own frame. Keys
// should be distinct and not empty, since an empty key could not be told from a dismissed sheet.
QCoro::Task<QString> chooseFromSheet(QWidget* context, QString objectName, QList<SheetEntry> entries) {
  auto* content = new QWidget;
  content->setObjectName(objectName);
  auto* v = new QVBoxLayout(content);
  v->setContentsMargins(12, 4, 12, 16);
  v->setSpacing(2);
  for (const SheetEntry& e : entries) {
    auto* row = new QPushButton(content);
    row->setObjectName(QStringLiteral("entry_") + e.key);
    row->setAccessibleName(e.text);
    row->setCursor(Qt::PointingHandCursor);
    row->setFlat(true);
    row->setFixedHeight(50);
    row->setStyleSheet(QStringLiteral("QPushButton{border:none;text-align:left;}"
                                      "QPushButton:hover{background:rgba(255,255,255,10);border-radius:10px;}"));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(14, 0, 14, 0);
    auto* label = new ZrLabel(e.text, ZrText::sans({.color = e.color, .size = 15}));
    label->setObjectName(QStringLiteral("entryText"));
    // The row's style sheet would otherwise paint every label in one colour.
    label->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(e.color.name(QColor::HexArgb)));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    h->addWidget(label, 1);
    // The click handler holds its own copy of the key and so does not depend on the entry list.
    const QString key = e.key;
    QObject::connect(row, &QPushButton::clicked, row, [row, key] { BottomSheet::close(row, key); });
    v->addWidget(row);
  }
  v->addStretch(1);
  BottomSheetOptions options;
  // The share of the height grows with the entries: two give 0.27 and six give 0.57, while seven
  // would give 0.645 and are capped at 0.6.
  options.heightFactor = std::min(0.6, 0.12 + 0.075 * entries.size());
  const QVariant choice = co_await BottomSheet::showSheet(context, content, options);
  // An invalid QVariant means that no entry was chosen.
  co_return choice.isValid() ? choice.toString() : QString();
}

QCoro::Task<bool> confirmDanger(QWidget* parent, const QString& objectName, const QString& title,
                                const QString& text, const QString& action, ConfirmLook look) {
  auto* dialog = new ZrDialog(parent, title);
  dialog->setObjectName(objectName);
  auto* hint = new ZrLabel(text, ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 14}));
  hint->setWordWrap(look.wrap);
  dialog->body()->addWidget(hint);
  // Cancel carries code 0, the same as dismissal, and the action carries 1. The comparison at the
  // end therefore accepts only the action.
  QAbstractButton* cancel = dialog->addButton(zr::tr(QStringLiteral("cancel")), 0);
  // An empty name leaves the button's object name as it is.
  if (!look.cancelName.isEmpty()) cancel->setObjectName(look.cancelName);
  if (look.greyCancel)
    cancel->setStyleSheet(QStringLiteral("QPushButton{color:#9EA0B2;border:none;padding:8px 12px;}"
                                         "QPushButton:hover{background:rgba(255,255,255,12);border-radius:8px;}"));
  QAbstractButton* confirm = dialog->addButton(action, 1, true);
  if (!look.confirmName.isEmpty()) confirm->setObjectName(look.confirmName);
  const int answer = co_await ZrDialog::ask(dialog);
  co_return answer == 1;
}

QCoro::Task<bool> confirmDanger(QWidget* parent, const QString& objectName, const QString& title,
                                const QString& text, const QString& action) {
  // Not a coroutine itself: it hands on the other overload's task. The look is passed by value, so
  // the temporary does not need to outlive this call.
  return confirmDanger(parent, objectName, title, text, action, ConfirmLook{});
}

}  // namespace zr
