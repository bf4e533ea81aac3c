#pragma once
// Sessions and match rows for the pipeline tests, built by hand.
#include <QDate>
#include <QString>
#include <memory>

#include "tests/zel/report_fixtures.h"
#include "zel/books/reconcile.h"
#include "zel/config/config.h"
#include "zel/decimal/decimal.h"
#include "zel/pipeline/session.h"
#include "zel/statement/models.h"

namespace pipeline_fixtures {

// Lines are built as in the workbook tests.
using report_fixtures::dec;
using report_fixtures::line;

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
