#pragma once
// Sessions and match rows for the pipeline tests, built by hand.
#include <QDate>
#include <QString>
#include <memory>

#include "zel/config.h"
#include "zel/decimal.h"
#include "zel/models.h"
#include "zel/pipeline/session.h"
#include "zel/reconcile.h"

namespace pipeline_fixtures {

inline zel::Decimal dec(const char* text) { return zel::Decimal::from_text(QString::fromLatin1(text)); }

inline std::shared_ptr<zel::models::StatementTxn> line(int idx, const QDate& date, const QString& narration,
                                                       const char* debit, const char* credit,
                                                       const char* balance = nullptr) {
  auto t = std::make_shared<zel::models::StatementTxn>();
  t->idx = idx;
  t->date = date;
  t->narration = narration;
  t->debit = dec(debit);
  t->credit = dec(credit);
  if (balance) t->balance = dec(balance);
  t->page = 1;
  return t;
}

inline zel::models::Match row(const std::shared_ptr<zel::models::StatementTxn>& t, const QString& status,
                              const QString& ledger = {}, const QString& group = {}) {
  zel::models::Match m;
  m.txn = t;
  m.status = status;
  m.ledger = ledger;
  m.vch_type = t->direction() == u"in" ? QStringLiteral("Receipt") : QStringLiteral("Payment");
  m.group = group;
  return m;
}

// A session over the given rows' lines, configured for `bank` under the built-in defaults.
inline zel::pipeline::Session session(std::vector<zel::models::Match> rows, const QString& out_dir = {},
                                      const QString& bank = QStringLiteral("HDFC Bank")) {
  zel::pipeline::Session s(zel::config::DEFAULTS, QStringLiteral("stmt.pdf"), {}, out_dir);
  s.cfg["tally"]["bank_ledger"] = bank.toStdString();
  for (const auto& m : rows) s.statement.txns.push_back(m.txn);
  zel::reconcile::ReconResult recon;
  recon.matches = std::move(rows);
  s.recon = std::move(recon);
  return s;
}

}  // namespace pipeline_fixtures
