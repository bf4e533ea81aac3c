#pragma once
// Match rows and sessions for the register tests and the gallery, built by hand.
#include <QDate>
#include <QString>
#include <memory>
#include <vector>

#include "tests/zel/report_fixtures.h"
#include "zel/books/reconcile.h"
#include "zel/config/config.h"
#include "zel/decimal/decimal.h"
#include "zel/pipeline/session.h"
#include "zel/statement/models.h"

namespace rows_fixtures {

using report_fixtures::dec;

// A statement line read from page 1 of a PDF's text layer, its balance checked.
inline std::shared_ptr<zel::models::StatementTxn> line(int idx, const QDate& date, const QString& narration,
                                                       const char* debit, const char* credit,
                                                       const char* balance = nullptr) {
  auto t = report_fixtures::line(idx, date, narration, debit, credit, balance);
  if (balance) t->balance_ok = true;
  return t;
}

// A placeholder where the running balance shows a line missing.
inline std::shared_ptr<zel::models::StatementTxn> gap(int idx, const QDate& date, const char* debit, const char* credit) {
  auto t = line(idx, date, QStringLiteral("MISSING LINE - not read from the PDF"), debit, credit);
  t->origin = QStringLiteral("gap");
  t->source = QStringLiteral("gap");
  return t;
}

inline std::shared_ptr<zel::models::BookEntry> entry(const QDate& date, const QString& vch_type, const QString& vch_no,
                                                     const QString& party, const QString& narration = {}) {
  auto e = std::make_shared<zel::models::BookEntry>();
  e->date = date;
  e->vch_type = vch_type;
  e->vch_no = vch_no;
  e->party = party;
  e->narration = narration;
  return e;
}

inline zel::models::Match row(const std::shared_ptr<zel::models::StatementTxn>& t, const QString& status,
                              const QString& ledger = {}, std::shared_ptr<zel::models::BookEntry> e = nullptr) {
  zel::models::Match m;
  m.txn = t;
  m.status = status;
  m.ledger = ledger;
  m.entry = std::move(e);
  if (!m.entry) m.vch_type = t->direction() == u"in" ? QStringLiteral("Receipt") : QStringLiteral("Payment");
  return m;
}

// A session under the built-in configuration whose matching gave these rows.
inline std::shared_ptr<zel::pipeline::Session> session(std::vector<zel::models::Match> rows,
                                                        zel::config::Map cfg = zel::config::DEFAULTS) {
  auto s = std::make_shared<zel::pipeline::Session>(std::move(cfg), QStringLiteral("stmt.pdf"), zel::models::Statement{},
                                                    QString());
  for (const auto& m : rows) s->statement.txns.push_back(m.txn);
  zel::reconcile::ReconResult recon;
  recon.matches = std::move(rows);
  s->recon = std::move(recon);
  return s;
}

}  // namespace rows_fixtures
