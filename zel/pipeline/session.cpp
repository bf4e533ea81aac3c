/*
 * Answers questions about a session from its settings and reconciliation: which rows may be
 * posted, where the report goes and which ledgers posting would have to create.
 */
#include "zel/pipeline/session.h"

#include <QDir>
#include <cstdio>

#include "zel/pipeline/config_entries.h"

namespace zel::pipeline {

void print_line(const QString& line) {
  std::fputs(line.toUtf8().constData(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

bool Session::wanted(const models::Match& row) const {
  const int id = row.txn->idx;
  // Exclusion wins, even over a row listed in `only`.
  if (excluded.count(id)) return false;
  return !only || only->count(id) > 0;
}

QString Session::report() const { return QDir(out_dir).filePath(QStringLiteral("reconciliation_report.xlsx")); }

QString Session::bank_ledger() const { return entry_text(entry(cfg, "tally"), "bank_ledger"); }

tally::NameMap Session::new_ledgers() const {
  tally::NameMap result;
  if (!recon) return result;
  const config::Map configured = config::ledger_groups(cfg);
  const QString default_group = entry_text(entry(cfg, "new_vouchers"), "default_group");
  for (const models::Match* row : recon->by_status(reconcile::NEW_VOUCHER)) {
    if (!row->post || row->ledger.isEmpty() || !wanted(*row)) continue;
    // Without a ledger list from Tally, each ledger that reaches this point counts as new.
    if (ledgers && ledgers->contains(row->ledger)) continue;
    // The row's own group comes first, then the configured one for that ledger, then the default.
    QString group = row->group;
    if (group.isEmpty()) group = entry_text(configured, row->ledger.toStdString().c_str());
    if (group.isEmpty()) group = default_group;
    result.set(row->ledger, group);
  }
  return result;
}

}  // namespace zel::pipeline
