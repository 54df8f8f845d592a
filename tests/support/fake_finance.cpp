/*
 * Serves the deposit, team, commission and invite routes of a custodial account from public
 * members that a test can change between requests. The constructor fills the address table and
 * registers handlers that hold a pointer to the account, so a reply shows the members as they
 * stand when the request arrives. Successful replies go through answer(), which puts the token
 * check, forced failures and delays in front of the body. addDeposit() and credit() change the
 * same records that the routes read and that a claim searches by txid.
 */
#include "fake_finance.h"

#include <QUrlQuery>

namespace zr::test {

FakeFinanceAccount::FakeFinanceAccount(FakeBackend& backend, QString token) : _token(std::move(token)) {
  // These arrays are read with one shared index, so a new network needs an entry in each of them
  // and a higher loop bound. Index 1, for example, gives erc20 with 12 confirmations and a minimum
  // of 20.
  const QString networks[] = {"trc20", "erc20", "bep20", "arbitrum"};
  const QString sample[] = {"TQ7mZ3kLx9P2vWcR8nYhB4dF6sJ1aE5gUo", "0x3f9A2c41D7e8B5a06C1d92E4b7F3a8c5D6e1B2a9",
                            "0x8b1E4d2C9a7F3e5B6c0D1a2E3f4B5c6D7e8F9a0B",
                            "0x5C6d7E8f9A0b1C2d3E4f5A6b7C8d9E0f1A2b3C4d"};
  const int confirmations[] = {19, 12, 15, 12};
  const double minimum[] = {10, 20, 10, 10};
  for (int n = 0; n < 4; ++n)
    addresses.insert(networks[n], QJsonObject{{"address", sample[n]},
                                              {"required_confirmations", confirmations[n]},
                                              {"min_deposit", minimum[n]}});

  // The handlers keep this raw pointer, so the account must stay alive and at the same address for
  // as long as the backend can call them.
  auto* self = this;
  backend.on("GET", "/api/deposit/account",
             [self](const RecordedRequest& r) { return self->answer(r, self->account); });
  backend.on("GET", "/api/vip/me", [self](const RecordedRequest& r) { return self->answer(r, self->vip); });
  backend.on("GET", "/api/team/me", [self](const RecordedRequest& r) { return self->answer(r, self->team); });
  backend.on("GET", "/api/commissions/summary",
             [self](const RecordedRequest& r) { return self->answer(r, self->summary); });
  backend.on("GET", "/api/commissions",
             [self](const RecordedRequest& r) { return self->answer(r, self->commissions); });
  backend.on("GET", "/api/invite/me", [self](const RecordedRequest& r) {
    return self->answer(r, QJsonObject{{"invite_code", self->inviteCode}, {"can_bind", false}});
  });
  backend.on("GET", "/api/deposit/records",
             [self](const RecordedRequest& r) { return self->answer(r, self->records); });
  backend.on("GET", "/api/deposit/address", [self](const RecordedRequest& r) {
    const QString network = QUrlQuery(QUrl(QString::fromUtf8(r.path)).query()).queryItemValue("network");
    if (!self->addresses.contains(network)) {
      Answer a = Answer::json(QJsonObject{{"detail", "Unsupported network"}}, 404);
      return a;
    }
    return self->answer(r, self->addresses.value(network));
  });
  // The claim is noted before the token and failure checks, so one answered 401 or 500 still shows
  // up in claims. An entry in claimAnswers wins over the records; among records with the same txid
  // the first in the array answers, which is the newest one because addDeposit() prepends.
  backend.on("POST", "/api/deposit/claim", [self](const RecordedRequest& r) {
    const QJsonObject body = r.json().toObject();
    const QString txid = body.value("txid").toString();
    self->claims.append({txid, body.value("network").toString()});
    if (self->claimAnswers.contains(txid)) return self->answer(r, self->claimAnswers.value(txid));
    for (const QJsonValue& v : std::as_const(self->records)) {
      const QJsonObject rec = v.toObject();
      if (rec.value("txid").toString() != txid) continue;
      return self->answer(r, QJsonObject{{"status", rec.value("status")},
                                         {"confirmations", rec.value("confirmations")},
                                         {"required_confirmations", rec.value("required_confirmations")}});
    }
    return self->answer(r, QJsonObject{{"status", "unmatched"}});
  });
  installEarnRoutes(backend);
  installWithdrawals(backend);
  installConversion(backend);
}

// The token check comes first, so a path listed in failing still answers 401 to a caller without
// the right token. An empty token turns that check off.
Answer FakeFinanceAccount::answer(const RecordedRequest& r, const QJsonValue& body) const {
  Answer a;
  if (!_token.isEmpty() && r.header("Authorization") != "Bearer " + _token.toUtf8())
    a = Answer::json(QJsonObject{{"detail", "Please log in again"}}, 401);
  else if (failing.contains(QString::fromUtf8(r.path)) || failing.contains(QString::fromUtf8(r.pathOnly())))
    a = Answer::json(QJsonObject{{"detail", "Service busy: " + QString::fromUtf8(r.pathOnly())}}, 500);
  else
    a = Answer::json(body);
  // The delay applies to error replies too. An entry for the full path with its query beats one
  // for the bare path, and with neither the delay is 0.
  a.delayMs = delayMs.value(QString::fromUtf8(r.path), delayMs.value(QString::fromUtf8(r.pathOnly())));
  return a;
}

// Adds the record only and leaves the balances alone, even for status "credited"; credit() is what
// books the amount. A credited record ignores `confirmations` and shows the full requirement, so
// on trc20 it reads 19 of 19, while the defaults give 3 of 19. A network without an address entry
// requires 12.
int FakeFinanceAccount::addDeposit(const QString& network, double amount, const QString& txid,
                                   const QString& status, int confirmations) {
  const int id = _nextId++;
  const int required = addresses.value(network).value("required_confirmations").toInt(12);
  records.prepend(QJsonObject{{"id", id},
                              {"amount", amount},
                              {"txid", txid},
                              {"status", status},
                              {"confirmations", status == "credited" ? required : confirmations},
                              {"required_confirmations", required},
                              {"block_time", "2026-12-17T06:12:40"},
                              {"network", network}});
  return id;
}

// An unknown id changes nothing. Each call adds the amount again, so call it once per deposit.
void FakeFinanceAccount::credit(int id) {
  for (qsizetype n = 0; n < records.size(); ++n) {
    QJsonObject rec = records[n].toObject();
    if (rec.value("id").toInt() != id) continue;
    rec.insert("status", "credited");
    rec.insert("confirmations", rec.value("required_confirmations"));
    // toObject() returned a copy, so the changed record has to be stored back.
    records[n] = rec;
    account.insert("principal_balance",
                   account.value("principal_balance").toDouble() + rec.value("amount").toDouble());
  }
}

}  // namespace zr::test
