#include "zel/pipeline/save_report.h"

#include "zel/report/report.h"

namespace zel::pipeline {

QString save_report(Session& s, const std::optional<QString>& path) {
  s.meta.actions = s.actions;
  const QString target = path && !path->isEmpty() ? *path : s.report();
  // The writer shows the problems after the statement's warnings itself, so
  // the statement is never changed, not even for the duration of the write.
  report::ReportInput input{s.statement, s.recon ? &*s.recon : nullptr, {}, s.problems};
  input.meta.company = s.meta.company;
  input.meta.bank_ledger = s.meta.bank_ledger;
  input.meta.book_balance_before = s.meta.book_balance_before;
  input.meta.book_balance_after = s.meta.book_balance_after;
  input.meta.actions = s.meta.actions;
  report::write_report(target, input);
  return target;
}

}  // namespace zel::pipeline
