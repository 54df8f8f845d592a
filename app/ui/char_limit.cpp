/*
 * Runs apply() on each textChanged signal and once at construction, so text already in the field
 * is cut and counted too.
 */
#include "ui/char_limit.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>

#include <algorithm>

namespace zr {

CharLimit::CharLimit(QLineEdit* field, int limit, QLabel* counter)
    : QObject(field), _line(field), _counter(counter), _limit(limit) {
  connect(field, &QLineEdit::textChanged, this, [this] { apply(); });
  apply();
}

CharLimit::CharLimit(QPlainTextEdit* field, int limit, QLabel* counter)
    : QObject(field), _multi(field), _counter(counter), _limit(limit) {
  connect(field, &QPlainTextEdit::textChanged, this, [this] { apply(); });
  apply();
}

void CharLimit::apply() {
  QString text = _line ? _line->text() : _multi ? _multi->toPlainText() : QString();
  int count = graphemeCount(text);
  if (count > _limit) {
    // Keep the start; what goes past the limit is dropped.
    text = graphemePrefix(text, _limit);
    count = _limit;
    if (_line) {
      // The cursor is read before setText, which moves it to the end, and clamped because the cut
      // text may now be shorter than its position.
      const int pos = std::min<int>(_line->cursorPosition(), text.size());
      // Without the block, setText would emit textChanged and enter apply() again from inside
      // itself. The counter is still updated, since that happens below, after the cut.
      const QSignalBlocker block(_line);
      _line->setText(text);
      _line->setCursorPosition(pos);
    } else if (_multi) {
      const int pos = std::min<int>(_multi->textCursor().position(), text.size());
      {
        const QSignalBlocker block(_multi);
        _multi->setPlainText(text);
        QTextCursor cursor = _multi->textCursor();
        cursor.setPosition(pos);
        _multi->setTextCursor(cursor);
      }
    }
  }
  if (_counter) _counter->setText(QStringLiteral("%1/%2").arg(count).arg(_limit));
}

}  // namespace zr
