// The bodies a screen shows in place of its content: the loading spinner,
// a centred line of text (empty lists, messages) and the failure with its
// retry button; and the line that says a list shows only part of its answer.
#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

class QWidget;

namespace zr {

// A 28-pixel spinner centred in a box that fills the space it is given (a
// screen's first load); the box carries `objectName`.
QWidget* centredSpinner(const QString& objectName);

// Centred text of 13 in the secondary colour, `topOffset` below the top
// when given, else in the middle.
QWidget* makeCentredText(const QString& text, const QString& objectName, int topOffset = -1);

// The empty body of a list: `glyph` (taken over) centred above a wrapped
// grey line of 14, `topGap` below the top; the box is "emptyState", the
// line "emptyText".
QWidget* makeEmptyState(QWidget* glyph, const QString& text, int topGap = 60);

// A centred text with a button under it (failed loads).
QWidget* makeFailureView(const QString& text, const QString& buttonText,
                         std::function<void()> onRetry);

// The line above a list that keeps only part of its answer: "Showing the
// first {shown} of {total}", centred, grey, wrapped; the label is
// "leftOutNotice", hidden until `setLeftOut` says something was left out.
QWidget* makeLeftOutNotice();
// Shows on `notice` how many of `total` items the list keeps; hides it when
// it keeps them all.
void setLeftOut(QWidget* notice, qsizetype shown, qsizetype total);

}  // namespace zr
