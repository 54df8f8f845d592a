// The header above a section: an accent mark (an icon, or a glowing dot),
// the title, and a trailing note on the right.
#pragma once

#include "ui/theme.h"

#include <QColor>
#include <QIcon>
#include <QWidget>

namespace zr {

struct ZrSectionHeaderOptions {
  QIcon icon{};  // null: a glowing dot instead
  QString trailing{};
  QColor trailingColor = argb(ZrColors::textSecondary);
};

class ZrSectionHeader : public QWidget {
  Q_OBJECT

 public:
  using Options = ZrSectionHeaderOptions;

  explicit ZrSectionHeader(const QString& title, Options options = {}, QWidget* parent = nullptr);

  QString title() const { return _title; }
  const Options& options() const { return _options; }
  void setTrailing(const QString& trailing);

  static constexpr int kInset = 2;
  static constexpr int kIconSize = 15;
  static constexpr int kDotSize = 6;
  static constexpr int kGap = 6;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  qreal markWidth() const;

  QString _title;
  Options _options;
};

}  // namespace zr
