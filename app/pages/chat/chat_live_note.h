// A spoken note of the conversation screen: a line that assistive
// technology reads out once, without taking focus (a message that arrived
// in the open conversation, a sent message confirmed). To a screen reader
// it is a notification that shows each time it is given a text; on screen
// it is an empty pixel.
#pragma once

#include <QString>
#include <QWidget>

namespace zr {

class ChatLiveNote : public QWidget {
  Q_OBJECT

 public:
  explicit ChatLiveNote(QWidget* parent);
  // Reads `text` out (nothing for an empty text).
  void say(const QString& text);
  QString lastSaid() const { return accessibleName(); }
};

}  // namespace zr
