#pragma once
#include <QSet>
#include <QString>
#include <map>
#include <optional>

#include "zel/config/config.h"
#include "zel/tally/name_map.h"

// The decisions of the line actions that need no window: how a typed ledger
// name resolves, which voucher type a row gets, what a keyword rule finds and
// which id an added line takes. Plain functions, so each can be tried with a
// table of cases.
namespace app::line_actions::line_rules {

// What a ledger name the user chose or typed stands for, before anyone is asked.
struct Resolution {
  enum class Kind {
    known,       // Tally has it, the user created it here, or no ledger list is loaded
    rule,        // a posting rule names it
    other_case,  // Tally (or a ledger created here) has it in another case
    fresh,       // nothing knows it: a new ledger
  };
  Kind kind = Kind::fresh;
  QString ledger;  // other_case: the spelling already known
  QString group;   // the group to create it under; empty for a ledger Tally has

  bool operator==(const Resolution&) const = default;
};

// `name` is trimmed first; `new_ledger` is the ledger boxes' "new ledger" item.
// `cfg` is the run-time configuration, whose new_vouchers.rules are read.
Resolution resolve(const QString& name, const zel::tally::NameMap& tally, const std::map<QString, QString>& created,
                   const zel::config::Map& cfg, const QString& new_ledger);

// The configured voucher-type name for "receipt", "payment", "contra" or
// "journal"; `fallback` when the configuration has none.
QString voucher_type(const zel::config::Map& cfg, const char* which, const QString& fallback = {});

// The voucher choice of the bulk bar's kind: a voucher type name, or "Auto".
QString kind_voucher(const QString& kind, const zel::config::Map& cfg);

// The voucher type of an "Auto" choice for a line of `direction` ("in"/"out").
QString auto_voucher(const QString& ledger, const QString& direction, const QSet<QString>& cash_like,
                     const zel::config::Map& cfg);

// The kind of entry a line mapped to `ledger` with `vch_type` is, as the map
// dialog names the kinds ("regular", "cash", "bank", "journal"): a Contra to
// one of `bank_ledgers` is a bank transfer, any other Contra a cash one.
QString line_kind(const QString& ledger, const QString& vch_type, const QStringList& bank_ledgers,
                  const zel::config::Map& cfg);

// `reason` with `addition` appended after "; ", semicolons and blanks trimmed
// from both ends.
QString add_reason(const QString& reason, const QString& addition);

// The lower-cased text a keyword rule searches in a narration: the narration,
// a blank, and the narration with each hyphen at a broken word rejoined.
QString rule_text(const QString& narration);
// The keyword occurs in the narration as a rule would find it.
bool keyword_hits(const QString& keyword, const QString& narration);

// The id for a new added line: above ADDED_BASE, above every id in `added`
// (the draft's records) and above `last`, the highest id ever given.
int next_added_id(const nlohmann::ordered_json& added, int last);

}  // namespace app::line_actions::line_rules
