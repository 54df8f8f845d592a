// A user's picture: the image at the avatar address, or a tile with the
// first letter of the user name while it loads, when it fails, or when
// there is no address.
#pragma once

#include "ui/theme.h"

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QWidget>

#include <optional>

namespace zr {

// The first user-perceived character (grapheme cluster) of a text in upper
// case, or "?" for an empty text.
QString graphemeLetter(const QString& text);

struct ZrAvatarOptions {
  qreal size = 40;
  qreal radius = 20;
  std::optional<QColor> background{};  // none: the accent colour at 16 %
  QColor accent = argb(ZrColors::primary);
  // Community style: an address not beginning with "http" is not resolved
  // on the back-end (the letter shows), and the letter is the first
  // user-perceived character rather than the first code point.
  bool resolveRelative = true;
  bool graphemeLetter = false;
  std::optional<QColor> letterColor{};  // none: the accent
};

class ZrAvatar : public QWidget {
  Q_OBJECT

 public:
  using Options = ZrAvatarOptions;

  ZrAvatar(const QString& userName, const QString& avatarUrl, Options options,
           QWidget* parent = nullptr);

  // The letter: the first character of the name in upper case, "?" for none.
  static QString letter(const QString& userName);
  // The full address: empty for none, an address beginning with "http" as
  // it is, anything else a path (and query) on the back-end base URL: its
  // scheme, host and port stay, whatever the address holds.
  static QString fullUrlOf(const QString& avatarUrl);

  QString fullUrl() const { return _url; }
  // The letter this avatar draws when it shows no picture.
  QString shownLetter() const { return _options.graphemeLetter ? graphemeLetter(_name) : letter(_name); }
  bool showsImage() const { return !_image.isNull(); }
  QColor tileColor() const;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void setImage(const QImage& image);

  QString _name;
  QString _url;
  Options _options;
  QImage _image;
};

// The first character (a whole code point) of a text in upper case, or "?"
// for an empty text: the letter of avatar and coin tiles.
QString tileLetter(const QString& text);

// Where a picture of `image`'s size is drawn to cover `box`: scaled up or
// down to fill it, centred, its overflow left for a clip to cut.
QRectF coverRect(const QSizeF& image, const QRectF& box);

// A round avatar of `size` on `background` that shows a picture only for an
// address beginning with "http" (never resolved on the back-end), else the
// first user-perceived character of the name, upper-cased ("?" for none), in
// the light accent.
ZrAvatar* makeRoundLetterAvatar(const QString& userName, const QString& avatarUrl, int size,
                                QColor background, const QString& objectName,
                                QWidget* parent = nullptr);

}  // namespace zr
