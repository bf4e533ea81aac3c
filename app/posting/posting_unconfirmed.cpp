#include <QComboBox>

#include "app/main/main_window.h"
#include "app/posted_register/posted_register.h"
#include "app/posting/posting.h"
#include "app/posting/posting_texts.h"
#include "app/rows/rows.h"
#include "app/statement_page/line_table.h"
#include "app/widgets/toast.h"
#include "zel/pipeline/session.h"

// Lines sent in a batch Tally never answered are settled by the next reading
// of Tally: those it shows are marked posted and recorded, the rest are free
// to post again.
namespace app::posting {

namespace rc = zel::reconcile;

bool Posting::_settle_unconfirmed(const zel::pipeline::Session& fresh) {
  rows::Rows* model = main.line_table().model();
  if (!model || model->unconfirmed.isEmpty()) return true;
  // A read that did not reach Tally settles nothing.
  if (!fresh.recon || fresh.preview_only) return false;
  const zel::models::LineKeys keys = zel::models::line_keys(fresh.statement);
  const QString now = main::app_clock().now().toString(QStringLiteral("dd-MM-yyyy HH:mm"));
  std::vector<zel::models::StatementTxn> found;
  QStringList found_keys;
  for (const zel::models::Match& m : fresh.recon->matches) {
    const QString key = keys.value(m.txn.get());
    if (!model->unconfirmed.contains(key)) continue;
    if (m.status != rc::NEW_VOUCHER) {
      model->posted_keys[key] = now;
      found.push_back(*m.txn);
      found_keys << key;
    }
  }
  const qsizetype freed = model->unconfirmed.size() - found_keys.size();
  model->unconfirmed.clear();
  try {
    posted_register::add(texts::session_company(fresh), fresh.bank_ledger(), found, found_keys, fresh.pdf);
  } catch (const std::exception& e) {
    main.error(QStringLiteral("Tally holds %1 line(s) that were not confirmed when it stopped; they are marked posted, but "
                         "the posting register could not be written (")
              .arg(found_keys.size()) +
          QString::fromUtf8(e.what()) + QStringLiteral("). Open the statement again before posting anything more."));
  }
  if (main.toast)
    main.toast->show_msg(QStringLiteral("Checked with Tally: %1 unconfirmed line(s) are in Tally and marked posted, %2 were "
                                   "not taken and can be posted.")
                        .arg(found_keys.size())
                        .arg(freed),
                    6000);
  return true;
}

}  // namespace app::posting
