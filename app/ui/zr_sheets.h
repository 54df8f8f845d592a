// The small choice dialogs and sheets: pick one of a list of names, choose
// an entry of a bottom sheet, confirm a destructive action.
#pragma once

#include <QColor>
#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QString>

class QWidget;

namespace zr {

// A dialog listing options (an avatar and a name each); completes with the
// index chosen, -1 when dismissed.
QCoro::Task<int> pickFromList(QWidget* parent, const QString& objectName, const QString& title,
                              QList<QPair<QString, QString>> namesAndAvatars, int avatarRadius);

// One entry of a choice sheet.
struct SheetEntry {
  QString key;
  QString text;
  QColor color;
};
// A bottom sheet listing the entries; completes with the chosen key, "" when
// dismissed. The sheet's content carries `objectName`, each entry the object
// name "entry_" + key.
QCoro::Task<QString> chooseFromSheet(QWidget* context, QString objectName, QList<SheetEntry> entries);

// How a confirmation dialog looks: whether its text wraps, whether its
// cancel button is grey (else the dialog's accent), and the object names of
// its two buttons (none when empty).
struct ConfirmLook {
  bool wrap = true;
  bool greyCancel = true;
  QString cancelName = QStringLiteral("cancelButton");
  QString confirmName = QStringLiteral("confirmButton");
};

// A confirmation dialog: title, a secondary text of 14, a cancel button and
// a red action. Completes true only for the action.
QCoro::Task<bool> confirmDanger(QWidget* parent, const QString& objectName, const QString& title,
                                const QString& text, const QString& action, ConfirmLook look);
// The same in the default look.
QCoro::Task<bool> confirmDanger(QWidget* parent, const QString& objectName, const QString& title,
                                const QString& text, const QString& action);

}  // namespace zr
