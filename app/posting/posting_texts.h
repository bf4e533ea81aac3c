#pragma once
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

#include "zel/decimal/decimal.h"
#include "zel/statement/models.h"

namespace zel::pipeline {
struct Session;
}

// The short texts that name a statement line in the posting findings and
// results, and the facts of a session that posting compares with the window.
namespace app::posting::texts {

// "05-04-2024 · ₹12,500.00 · " and the first `narration_chars` of the narration.
QString line_text(const zel::models::StatementTxn& t, int narration_chars = 38);
// As line_text, with the row's ledger between the amount and the narration.
QString line_tag(const zel::models::Match& m);
// The configured company of the session; empty when none.
QString session_company(const zel::pipeline::Session& s);

// The lines of `st` whose keys (as zel::models::line_keys gives them) are
// among `keys`, in statement order, and their keys.
std::pair<std::vector<zel::models::StatementTxn>, QStringList> lines_keyed(const zel::models::Statement& st,
                                                                           const QStringList& keys);

// Why lines on a suspense ledger are left out of posting, as the mapping
// notice and Post selected both say it.
QString held_in_suspense(const QString& ledger);

// Reasons of the pre-post bill check that mean "choose the bill again".
extern const QStringList BILL_HOLD;
bool is_bill_hold(const QString& reason);

}  // namespace app::posting::texts
