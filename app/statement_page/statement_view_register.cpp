#include <QComboBox>
#include <QFileInfo>
#include <QSet>

#include "app/document/document.h"
#include "app/posted_register/posted_register.h"
#include "app/rows/rows.h"
#include "app/services/prompts.h"
#include "app/services/shell.h"
#include "app/statement_page/line_table.h"
#include "app/statement_page/statement_view.h"
#include "app/tally_session/tally_session.h"
#include "zel/books/line_marks.h"
#include "zel/checks/gaps.h"
#include "zel/pipeline/session.h"

// The posting register's marks on a shown statement: lines posted before,
// from this file or any other, count as posted; lines sent that Tally has not
// been seen to hold wait for a reading of Tally.
namespace app::statement_page {

using services::prompts;

namespace {

// A line another statement file posted to this ledger, dated within this
// statement and none of this statement's lines, is another account's: the
// same account's lines read again keep their keys.
QString other_account_file(const nlohmann::ordered_json& entries, const zel::models::Statement& statement,
                           const zel::line_marks::Owners& keys, const QString& here) {
  if (statement.txns.empty()) return {};
  const QDate first = statement.txns.front()->date;
  const QDate last = statement.txns.back()->date;
  QSet<QString> own;
  for (const QStringList& line_keys : keys.keys_of) own.unite(QSet<QString>(line_keys.begin(), line_keys.end()));
  for (const auto& [key, entry] : entries.items()) {
    if (!entry.is_object() || own.contains(QString::fromStdString(key))) continue;
    const auto file = entry.find("file");
    const auto date = entry.find("date");
    if (file == entry.end() || !file->is_string() || date == entry.end() || !date->is_string()) continue;
    const QString name = QFileInfo(QString::fromStdString(file->get<std::string>())).fileName();
    // The register writes its dates so.
    const QDate on = QDate::fromString(QString::fromStdString(date->get<std::string>()), QStringLiteral("dd-MM-yyyy"));
    if (!name.isEmpty() && name != here && on.isValid() && on >= first && on <= last) return name;
  }
  return {};
}

}  // namespace

void StatementView::_apply_register() {
  _from_register.clear();
  _shares_ledger_with.clear();
  if (!_document.session()) return;
  const zel::pipeline::Session& s = *_document.session();
  const QString bank_ledger = s.bank_ledger();
  if (!s.recon || bank_ledger.isEmpty() || !_line_table.model()) return;
  const QString company_name = _tally.company_name();
  const auto loaded = posted_register::load(company_name, bank_ledger);
  const QString told = posted_register::damage_text(loaded);
  // A damaged register left in place is met again at every showing; the user hears of it once.
  if (!told.isEmpty() && !_register_told.contains(told)) {
    if (loaded.set_aside.isEmpty()) _register_told.insert(told);
    prompts().warning(&_shell.window_widget(), QStringLiteral("Korvane"), told);
  }
  if (!loaded.entries.is_object() || loaded.entries.empty()) return;

  const QString here = QFileInfo(s.pdf).fileName();
  // A line corrected since it was posted is in the register by its key as first read.
  const zel::line_marks::Owners keys = zel::line_marks::owners(s.statement);
  const auto text = [](const nlohmann::ordered_json& entry, const char* name) {
    const auto it = entry.is_object() ? entry.find(name) : entry.end();
    return entry.is_object() && it != entry.end() && it->is_string() ? QString::fromStdString(it->get<std::string>())
                                                                     : QString();
  };
  for (const auto& m : s.recon->matches) {
    // Whatever the line reads as now, once posted it stays posted: a posted
    // line that now needs review must never be offered for posting again.
    if (zel::gaps::is_gap(*m.txn)) continue;
    const QStringList own = keys.keys_of.value(m.txn.get());
    if (own.isEmpty() || _line_table.model()->posted_keys.contains(own.front())) continue;
    const QString& key = own.front();
    auto entry = loaded.entries.end();
    for (auto k = own.begin(); k != own.end() && entry == loaded.entries.end(); ++k)
      entry = loaded.entries.find(k->toStdString());
    if (entry == loaded.entries.end()) continue;
    // Sent to Tally and not yet seen there, in this window or before it was
    // last closed: the line waits for a reading of Tally, neither posted nor offered.
    if (const QString pending = posted_register::pending_state(*entry); !pending.isEmpty()) {
      _line_table.model()->unconfirmed.insert(key);
      if (pending == posted_register::ACKNOWLEDGED) _line_table.model()->acknowledged.insert(key);
      continue;
    }
    const QString file = QFileInfo(text(*entry, "file")).fileName();
    QString when = text(*entry, "when");
    if (!file.isEmpty() && file != here) {
      when += QStringLiteral(" from ") + file;
      auto it = std::find_if(_from_register.begin(), _from_register.end(), [&](const auto& p) { return p.first == file; });
      if (it == _from_register.end())
        _from_register.emplace_back(file, 1);
      else
        ++it->second;
    }
    _line_table.model()->posted_keys.insert(key, when);
  }
  _shares_ledger_with = other_account_file(loaded.entries, s.statement, keys, here);
}

}  // namespace app::statement_page
