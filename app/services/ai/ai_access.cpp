/*
 * Turns the back-end's access answer into a typed record and derives the kind of access and its
 * label from the source text. Fetching takes the session token, asks the AI back-end and parses
 * the answer, where missing fields fall back to defaults.
 */
#include "services/ai/ai_access.h"

#include "core/json_number.h"
#include "core/tr.h"
#include "services/ai/ai_api.h"
#include "services/net/api.h"
#include "services/account/auth_store.h"

#include <cmath>

namespace zr {

namespace {

qint64 jsonWholeNumber(const QJsonValue& v) {
  if (v.isDouble()) {
    return truncToInt64(v.toDouble()).value_or(0);
  }
  if (v.isString()) {
    bool ok = false;
    // The whole trimmed text must be a decimal integer that fits 64 bits: " 42 " gives 42, while
    // "42 days" or an overflowing number gives 0.
    const qint64 n = v.toString().trimmed().toLongLong(&ok, 10);
    return ok ? n : 0;
  }
  return 0;
}

// A missing key and a JSON null both become no value, so callers cannot tell them apart.
std::optional<QString> text(const QJsonValue& v) {
  if (v.isUndefined() || v.isNull()) return std::nullopt;
  return jsonValueText(v);
}

}  // namespace

AiAccess AiAccess::fromJson(const QJsonObject& json) {
  AiAccess a;
  a.enabled = json.value(QStringLiteral("enabled")) == QJsonValue(true);
  a.active = json.value(QStringLiteral("active")) == QJsonValue(true);
  a.source = text(json.value(QStringLiteral("source")));
  a.expiresAt = text(json.value(QStringLiteral("expires_at")));
  a.memberSince = text(json.value(QStringLiteral("member_since")));
  a.memberExpiresAt = text(json.value(QStringLiteral("member_expires_at")));
  a.dailyLimit = jsonWholeNumber(json.value(QStringLiteral("daily_limit")));
  a.usedToday = jsonWholeNumber(json.value(QStringLiteral("used_today")));
  a.remaining = jsonWholeNumber(json.value(QStringLiteral("remaining")));
  // The default stands in only for a missing or null price.
  a.memberPrice = text(json.value(QStringLiteral("member_price"))).value_or(QStringLiteral("19"));
  a.memberDays = jsonWholeNumber(json.value(QStringLiteral("member_days")));
  return a;
}

bool AiAccess::isTrial() const { return source == QStringLiteral("trial"); }

bool AiAccess::isMember() const {
  return source == QStringLiteral("member") || source == QStringLiteral("manual");
}

QString AiAccess::sourceLabel() const {
  if (isMember()) return zr::tr(QStringLiteral("ai_src_member"));
  if (source == QStringLiteral("order")) return zr::tr(QStringLiteral("ai_src_order"));
  if (source == QStringLiteral("invite")) return zr::tr(QStringLiteral("ai_src_invite"));
  // Also reached with no source or an unknown one, so this label can show while isTrial() is
  // false.
  return zr::tr(QStringLiteral("ai_src_trial"));
}

QCoro::Task<std::optional<AiAccess>> fetchAiAccess() {
  const std::optional<QString> token = AuthStore::instance().token();
  if (!token) co_return std::nullopt;
  try {
    const QString bearer = *token;
    // Awaited inside the try block, so a failed request ends in the catch below and not at the
    // caller.
    const QJsonObject answer = co_await AiApi::access(bearer);
    co_return AiAccess::fromJson(answer);
  } catch (...) {
    co_return std::nullopt;
  }
}

}  // namespace zr
