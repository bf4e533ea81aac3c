// A draft as found on disk (cut short, edited, from another version): its
// corrections, added lines and dismissed placeholders laid over a fresh
// reading of the statement, its context and deleted lines read, then written
// back as the window writes it.
#include <memory>

#include "app/drafts/draft_file.h"
#include "fuzz/fuzz_input.h"
#include "zel/errors.h"

namespace drafts = app::drafts;

namespace {

std::shared_ptr<zel::models::StatementTxn> line(int idx, int day, const char* narration, long long debit,
                                                long long credit, long long balance) {
  auto t = std::make_shared<zel::models::StatementTxn>();
  t->idx = idx;
  t->date = QDate(2024, 6, day);
  t->narration = QString::fromLatin1(narration);
  if (debit) t->debit = zel::Decimal(debit);
  if (credit) t->credit = zel::Decimal(credit);
  t->balance = zel::Decimal(balance);
  return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::fresh_scratch_dir();
  const QString path = fuzz::write_scratch(QStringLiteral("drafts/draft.json"), fuzz::bytes(data, size));
  try {
    const auto draft = drafts::read(path);
    if (!draft) {
      drafts::set_aside_damaged(path);
      return 0;
    }
    zel::models::Statement st;
    st.opening_balance = zel::Decimal(10000);
    st.txns = {line(1, 1, "NEFT ACME", 0, 5000, 15000), line(2, 3, "ATM WDL", 500, 0, 14500),
               line(3, 3, "ATM WDL", 500, 0, 14000), line(4, 9, "CHQ 4512", 2000, 0, 12000)};
    drafts::context(*draft);
    const drafts::LineChanges changes = drafts::restore_lines(st, *draft);
    const auto deleted = drafts::deleted_ids(st, draft->value("deleted", drafts::Json::array()));
    drafts::Json again = *draft;
    again["deleted"] = drafts::deleted_keys(st, deleted);
    again["dismissed"] = drafts::dismissed_keys(st, changes.dismissed);
    drafts::write(path, drafts::encode(again));
  } catch (const zel::Error&) {
  }
  return 0;
}
