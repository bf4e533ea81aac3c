// Releasing posted marks: lines the register calls posted, or that wait for
// Tally to show whether it took them, although Tally has no voucher for them
// (never stored, or deleted there since) may be posted again; those waiting
// are offered once a reading of Tally shows them absent, and those still
// shown matched with a voucher once Tally is read again.
#include <QDir>
#include <QStringList>
#include <algorithm>
#include <stdexcept>

#include "app/document/document.h"
#include "app/drafts/drafts.h"
#include "app/line_actions/line_actions.h"
#include "app/opening/opening.h"
#include "app/posting/posting.h"
#include "app/posted_register/posted_register.h"
#include "app/rows/rows.h"
#include "app/services/notices.h"
#include "app/services/prompts.h"
#include "app/services/shell.h"
#include "app/statement_page/line_table.h"
#include "app/statement_page/statement_view.h"
#include "zel/books/line_marks.h"
#include "zel/pipeline/sent_record.h"
#include "zel/pipeline/session.h"

namespace app::line_actions {

using services::prompts;

using zel::models::Match;

void LineActions::allow_repost(const MatchList& ms) {
  if (!prompts().ask_yes_no(&_shell.window_widget(), QStringLiteral("Korvane"),
                            QStringLiteral("Allow %1 line(s) to be posted again?\n\nOnly do this after checking "
                                           "Tally's Day Book: if the vouchers ARE there, posting again creates "
                                           "duplicates.")
                                .arg(ms.size()),
                            QMessageBox::No))
    return;
  if (!_document.session()) return;
  // A line corrected since it was posted may be in the register by its key as
  // first read; its line key comes first.
  const zel::line_marks::Owners owners = zel::line_marks::owners(_document.session()->statement);
  const auto keys_of = [&owners](const Match* m) { return owners.keys_of.value(m->txn.get(), {m->txn->key()}); };
  QStringList keys;
  for (const Match* m : ms) keys << keys_of(m);
  // The marks belong to the company the statement was matched against; the
  // company box may show another one by now.
  QString owner = _document.session()->meta.company.value_or(QString());
  if (owner.isEmpty() && _document.session()->cfg.contains("tally") &&
      _document.session()->cfg["tally"].is_object() &&
      _document.session()->cfg["tally"].contains("company"))
    owner = zel::config::text_of(_document.session()->cfg["tally"]["company"]);
  try {
    const QString aside = posted_register::remove(owner, _document.session()->bank_ledger(), keys);
    if (!aside.isEmpty())
      prompts().warning(&_shell.window_widget(), QStringLiteral("Korvane"),
                        QStringLiteral("The list of lines already posted to Tally for this bank ledger was damaged. "
                                       "The posted lines that could still be read from it were kept.\n\nThe damaged "
                                       "file was kept as:\n") +
                            QDir::toNativeSeparators(aside));
    // What this computer's postings recorded of them counts no more either:
    // every reading lacking them would stay unbelieved.
    zel::pipeline::sent_record::let_go(*_document.session(), keys);
    _posting.forget_shown(keys);
  } catch (const std::exception& e) {
    // The register still holds the marks: forgetting them here would only
    // hide that the next reading marks the lines posted again.
    _notices.error(QStringLiteral("The lines could not be released: ") + QString::fromStdString(e.what()));
    return;
  }
  QStringList waiting;
  const bool shown_matched = std::any_of(ms.begin(), ms.end(), [](const Match* m) { return m->entry != nullptr; });
  if (_line_table.model()) {
    for (const Match* m : ms) {
      const QString key = keys_of(m).front();
      _line_table.model()->posted_keys.remove(key);
      _line_table.model()->posted_keys.remove(m->txn->key());
      if (_line_table.model()->unconfirmed.contains(key)) waiting << key;
    }
    _line_table.model()->refresh_all();
  }
  _statement_view.update_counts();
  _drafts._save_draft();
  // Lines Tally may hold are offered only once a reading of Tally shows them
  // absent; a line matched with a voucher the last reading showed is offered
  // once a reading shows that voucher gone (else it is matched again).
  if (!waiting.isEmpty())
    _posting.release_unconfirmed(waiting);
  else if (shown_matched)
    _opening.reanalyse();
}

}  // namespace app::line_actions
