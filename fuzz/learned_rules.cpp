// The learned-rules file as the user may have edited it: loaded with the
// configuration, its patterns tried on a line, then a new rule remembered
// (which writes the file back, setting aside what it cannot keep).
#include "fuzz/fuzz_input.h"
#include "zel/books/reconcile.h"
#include "zel/config/config.h"
#include "zel/errors.h"
#include "zel/statement/models.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::fresh_scratch_dir();
  fuzz::write_scratch(QStringLiteral("learned_rules.yaml"), fuzz::bytes(data, size));
  try {
    auto cfg = zel::config::load(fuzz::write_scratch(QStringLiteral("config.yaml"), QByteArray()));
    zel::config::load_learned(cfg);
    zel::models::StatementTxn line;
    line.date = QDate(2025, 4, 12);
    line.narration = QStringLiteral("UPI/DR/412345678901/SWIGGY LTD/UTIB/swiggy@axis/Food order");
    line.debit = zel::Decimal(450);
    const auto settings = zel::config::recon_config(cfg);
    zel::reconcile::RuleFaults faults;
    zel::reconcile::pick_rule(line, settings, &faults);
    zel::config::add_learned(cfg, QStringLiteral("swiggy"), QStringLiteral("Food Expenses"));
    zel::config::load_learned(cfg);
  } catch (const zel::Error&) {
  }
  return 0;
}
