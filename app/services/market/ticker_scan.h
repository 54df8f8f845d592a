// The quick reader of ticker frames: reads the pushes of a frame of the
// ticker channel straight from its text, without building a JSON document.
// It answers "unsure" for anything it does not take on as plain, and the
// feed then reads that frame in full; both give the same pushes.
#pragma once

#include "core/json_number.h"
#include "services/market/ticker_ws.h"

#include <QStringList>
#include <QStringView>
#include <QVarLengthArray>

namespace zr {

// Ticker frames come a thousand a second: the whole frame is checked to be
// valid JSON, and only the members the tickers use are read. Anything this
// reader does not take on as plain (escapes, non-ASCII text, a repeated
// member it reads, another channel, an event) goes to the full reader.
class TickerScan {
 public:
  enum class Result { pushes, nothing, unsure };

  explicit TickerScan(QStringView text) : _p(text.utf16()), _end(text.utf16() + text.size()) {}

  // Reads a frame of the ticker channel into `out`.
  Result read(QVarLengthArray<TickerPush, 8>& out, const QStringList& knownIds) {
    Span event, data, arg;
    // A frame that is not plainly valid here is left to the full reader
    // (which also drops what is not JSON).
    if (!topLevel(event, data, arg)) return Result::unsure;
    if (event.begin) return Result::unsure;  // events are read in full
    if (!data.begin || data.isNull()) return Result::nothing;
    if (*data.begin != u'[') return Result::nothing;
    if (arg.begin && !arg.isNull()) {
      if (*arg.begin != u'{') return Result::nothing;
      Span channel;
      if (!members(arg, {{u"channel", &channel}})) return Result::unsure;
      // Only the ticker channel (named so, unnamed or unknown) is read here.
      if (channel.begin && !channel.isNull()) {
        if (*channel.begin != u'"') return Result::unsure;
        const QStringView name = channel.text();
        if (name == u"books5" || name == u"trades" || name == u"instruments") return Result::unsure;
      }
    }
    // The items, each an object; the first that is not ends the frame.
    const char16_t* p = data.begin + 1;
    skipWs(p);
    if (*p == u']') return Result::nothing;
    for (;;) {
      Span item{p, nullptr};
      if (!skipValue(p)) return Result::unsure;
      item.end = p;
      if (*item.begin != u'{') break;
      Span idSpan, last, open, high, low, vol;
      if (!members(item, {{u"instId", &idSpan},
                          {u"last", &last},
                          {u"open24h", &open},
                          {u"high24h", &high},
                          {u"low24h", &low},
                          {u"volCcy24h", &vol}}))
        return Result::unsure;
      if (idSpan.begin && !idSpan.isNull() && *idSpan.begin != u'"') break;  // wrong kind ends the frame
      const std::optional<double> lastValue = number(last);
      if (idSpan.begin && !idSpan.isNull() && lastValue) {
        TickerPush push;
        push.instId = idText(idSpan.text(), knownIds);
        push.last = *lastValue;
        push.open24h = number(open).value_or(0);
        push.high24h = number(high).value_or(0);
        push.low24h = number(low).value_or(0);
        push.volCcy24h = number(vol).value_or(0);
        out.append(std::move(push));
      }
      skipWs(p);
      if (*p == u',') {
        ++p;
        skipWs(p);
        continue;
      }
      break;  // "]": the frame was checked whole already
    }
    return _unsure ? Result::unsure : Result::pushes;
  }

 private:
  // A value as it stands in the text, from its first to past its last character.
  struct Span {
    const char16_t* begin = nullptr;
    const char16_t* end = nullptr;
    bool isNull() const { return end - begin == 4 && *begin == u'n'; }
    // The inside of a plain text value.
    QStringView text() const { return QStringView(begin + 1, end - 1); }
  };
  struct Wanted {
    QStringView key;
    Span* value;
  };

  static void skipWs(const char16_t*& p) {
    while (*p == u' ' || *p == u'\t' || *p == u'\n' || *p == u'\r') ++p;
  }
  bool at(const char16_t* p) const { return p < _end; }

  // The top-level object, checked whole with nothing after it.
  bool topLevel(Span& event, Span& data, Span& arg) {
    const char16_t* p = _p;
    skipWs(p);
    if (!at(p) || *p != u'{') return false;
    const char16_t* begin = p;
    if (!skipValue(p)) return false;
    skipWs(p);
    if (p != _end) return false;
    return members(Span{begin, p}, {{u"event", &event}, {u"data", &data}, {u"arg", &arg}});
  }

  // The wanted members of an object that was checked already; a wanted key
  // that occurs twice is left to the full reader.
  bool members(const Span& object, std::initializer_list<Wanted> wanted) {
    const char16_t* p = object.begin + 1;
    skipWs(p);
    if (*p == u'}') return true;
    for (;;) {
      const char16_t* keyBegin = p;
      skipString(p);
      const QStringView key(keyBegin + 1, p - 1);
      skipWs(p);
      ++p;  // ':'
      skipWs(p);
      Span value{p, nullptr};
      skipValue(p);
      value.end = p;
      for (const Wanted& w : wanted) {
        if (w.key != key) continue;
        if (w.value->begin) {
          _unsure = true;
          return false;
        }
        *w.value = value;
      }
      skipWs(p);
      if (*p != u',') return true;
      ++p;
      skipWs(p);
    }
  }

  // A plain text: printable ASCII without escapes (anything else is unsure).
  bool skipString(const char16_t*& p) {
    if (!at(p) || *p != u'"') return false;
    for (++p; at(p); ++p) {
      const char16_t c = *p;
      if (c == u'"') {
        ++p;
        return true;
      }
      if (c == u'\\' || c < 0x20 || c > 0x7E) {
        _unsure = true;
        return false;
      }
    }
    return false;
  }

  bool skipNumber(const char16_t*& p) {
    auto digit = [&](const char16_t* q) { return at(q) && *q >= u'0' && *q <= u'9'; };
    if (at(p) && *p == u'-') ++p;
    if (!digit(p)) return false;
    if (*p == u'0') {
      ++p;
    } else {
      while (digit(p)) ++p;
    }
    if (at(p) && *p == u'.') {
      ++p;
      if (!digit(p)) return false;
      while (digit(p)) ++p;
    }
    if (at(p) && (*p == u'e' || *p == u'E')) {
      ++p;
      if (at(p) && (*p == u'+' || *p == u'-')) ++p;
      if (!digit(p)) return false;
      while (digit(p)) ++p;
    }
    return true;
  }

  bool skipWord(const char16_t*& p, QStringView word) {
    if (_end - p < word.size() || QStringView(p, word.size()) != word) return false;
    p += word.size();
    return true;
  }

  bool skipValue(const char16_t*& p, int depth = 0) {
    if (!at(p)) return false;
    if (depth > 64) {
      _unsure = true;
      return false;
    }
    switch (*p) {
      case u'"':
        return skipString(p);
      case u'{': {
        ++p;
        skipWs(p);
        if (at(p) && *p == u'}') {
          ++p;
          return true;
        }
        for (;;) {
          if (!skipString(p)) return false;
          skipWs(p);
          if (!at(p) || *p != u':') return false;
          ++p;
          skipWs(p);
          if (!skipValue(p, depth + 1)) return false;
          skipWs(p);
          if (!at(p)) return false;
          if (*p == u'}') {
            ++p;
            return true;
          }
          if (*p != u',') return false;
          ++p;
          skipWs(p);
        }
      }
      case u'[': {
        ++p;
        skipWs(p);
        if (at(p) && *p == u']') {
          ++p;
          return true;
        }
        for (;;) {
          if (!skipValue(p, depth + 1)) return false;
          skipWs(p);
          if (!at(p)) return false;
          if (*p == u']') {
            ++p;
            return true;
          }
          if (*p != u',') return false;
          ++p;
          skipWs(p);
        }
      }
      case u't':
        return skipWord(p, u"true");
      case u'f':
        return skipWord(p, u"false");
      case u'n':
        return skipWord(p, u"null");
      default:
        return skipNumber(p);
    }
  }

  // A member read as the full reader's readNumber reads it.
  std::optional<double> number(const Span& v) {
    if (!v.begin) return std::nullopt;
    if (*v.begin == u'"') return readNumber(v.text());
    if (*v.begin != u'-' && (*v.begin < u'0' || *v.begin > u'9')) return std::nullopt;
    const QStringView digits(v.begin, v.end);
    const std::optional<double> d = readNumber(digits);
    // Out of range is left to the full reader; a zero reads as +0 there
    // (whole numbers are kept as integers), also when written "-0.0".
    if (!d) {
      _unsure = true;
      return std::nullopt;
    }
    if (*d == 0) return 0.0;
    return d;
  }

  // The id as a shared text: a subscribed id is not copied again.
  static QString idText(QStringView id, const QStringList& knownIds) {
    for (const QString& known : knownIds)
      if (known.size() == id.size() && known == id) return known;
    return id.toString();
  }

  const char16_t* _p;
  const char16_t* _end;
  bool _unsure = false;
};

}  // namespace zr
