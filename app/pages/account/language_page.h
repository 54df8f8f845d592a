// The choice of the interface language among the eight of the language list.
// A choice takes effect at once; the screen stays open.
#pragma once

#include <QWidget>

class QVBoxLayout;

namespace zr {

class LanguagePage : public QWidget {
  Q_OBJECT

 public:
  explicit LanguagePage(QWidget* parent = nullptr);

 signals:
  void rebuilt();

 private:
  void rebuild();
  QVBoxLayout* _list = nullptr;
  QWidget* _content = nullptr;
};

void registerLanguagePage();

}  // namespace zr
