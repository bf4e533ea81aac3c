#include <QComboBox>
#include <algorithm>

#include "app/document/document.h"
#include "app/posted_register/posted_register.h"
#include "app/posting/posting.h"
#include "app/posting/posting_texts.h"
#include "app/rows/rows.h"
#include "app/services/notices.h"
#include "app/statement_page/line_table.h"
#include "zel/pipeline/session.h"
#include "zel/pipeline/settle.h"

// Lines Tally may or may not hold (sent in a batch it never answered, or
// acknowledged without a read-back that showed them) are settled by the next
// reading of Tally that can be believed: those whose marker it shows are
// marked posted and recorded, the rest are free to post again.
namespace app::posting {

QSet<QString> Posting::_known_in_tally(const zel::pipeline::Session* before) const {
  QSet<QString> known;
  // Acknowledged lines count while they wait: opening a statement forgets them.
  if (const rows::Rows* model = _line_table.model()) {
    for (const QString& key : _acknowledged)
      if (model->unconfirmed.contains(key)) known.insert(key);
    for (const auto& [key, when] : model->posted_keys) known.insert(key);
  }
  if (before && before->tally_read) known.unite(before->tally_read->marks);
  return known;
}

QString Posting::_mark_in_tally(const zel::pipeline::Session& s, const QStringList& keys) {
  rows::Rows* model = _line_table.model();
  if (keys.isEmpty() || !model) return QString();
  const QString now = services::app_clock().now().toString(QStringLiteral("dd-MM-yyyy HH:mm"));
  const zel::models::LineKeys line_keys = zel::models::line_keys(s.statement);
  const QSet<QString> wanted(keys.begin(), keys.end());
  std::vector<zel::models::StatementTxn> lines;
  QStringList found;
  for (const auto& t : s.statement.txns) {
    const QString key = line_keys.value(t.get());
    if (!wanted.contains(key)) continue;
    model->posted_keys[key] = now;
    lines.push_back(*t);
    found << key;
  }
  try {
    posted_register::add(texts::session_company(s), s.bank_ledger(), lines, found, s.pdf);
  } catch (const std::exception& e) {
    return QStringLiteral("Tally holds %1 line(s) that were not confirmed; they are marked posted, but the posting "
                          "register could not be written (")
               .arg(found.size()) +
           QString::fromUtf8(e.what()) + QStringLiteral("). Open the statement again before posting anything more.");
  }
  return QString();
}

bool Posting::_settle_unconfirmed(const zel::pipeline::Session& fresh) {
  rows::Rows* model = _line_table.model();
  if (!model || model->unconfirmed.isEmpty()) return true;
  QStringList pending(model->unconfirmed.begin(), model->unconfirmed.end());
  std::sort(pending.begin(), pending.end());
  const zel::pipeline::Settling settled =
      zel::pipeline::settle(fresh, pending, _known_in_tally(_document.session().get()));
  const QString again = QStringLiteral(
      " They stay not confirmed: none is posted again, and they are checked at the next reading of Tally (click the "
      "Tally status).");
  if (!settled.read) {
    _notices.toast(QStringLiteral("Korvane could not check the %1 unconfirmed line(s) with Tally (")
                                 .arg(pending.size()) +
                             settled.why_not + QStringLiteral(").") + again,
                         8000);
    return false;
  }
  if (!settled.why_not.isEmpty()) {
    _notices.error(QStringLiteral("The %1 unconfirmed line(s) were not settled: ").arg(pending.size()) + settled.why_not +
                   QStringLiteral(". Check in TallyPrime that the company is open and shows its vouchers.") + again +
                   QStringLiteral(" Should Tally's Day Book show that it holds none of them, right-click them and "
                                  "choose \"Not in Tally after all - allow posting again\"."));
    return true;
  }
  model->unconfirmed.clear();
  _acknowledged.clear();
  const QString failure = _mark_in_tally(fresh, settled.in_tally);
  if (!failure.isEmpty()) _notices.error(failure);
  _notices.toast(QStringLiteral("Checked with Tally: %1 unconfirmed line(s) are in Tally and marked posted, %2 were "
                                      "not taken and can be posted.")
                           .arg(settled.in_tally.size())
                           .arg(settled.not_taken.size()),
                       6000);
  return true;
}

}  // namespace app::posting
