// The green notice under the e-mail code row of the registration and reset
// forms: what genuine e-mails carry. It follows AuthStore's anti-phishing
// code while shown.
#pragma once

#include <QWidget>

namespace zr {

class ZrLabel;

class PhishingNotice : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kGapAbove = 10;

  explicit PhishingNotice(QWidget* parent = nullptr);
  ZrLabel* label() const { return _label; }
  // The text for the code AuthStore holds now.
  static QString textFor(const std::optional<QString>& code);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void refresh();
  ZrLabel* _label;
  QWidget* _icon;
};

}  // namespace zr
