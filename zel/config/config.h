#pragma once
#include <QString>
#include <array>
#include <nlohmann/json.hpp>

#include "zel/books/reconcile.h"

// The configuration map: built-in defaults, the shipped "config.yaml" and the
// customer's "config.yaml" laid over each other, plus the rules the user
// teaches the program ("learned_rules.yaml").
namespace zel::config {

using Map = nlohmann::ordered_json;

// The built-in bottom layer.
extern const Map DEFAULTS;

// Narration words too common to make a rule keyword.
inline constexpr std::array<const char*, 33> GENERIC_WORDS = {
    "ach",  "atm",   "bank", "by",   "cash", "charges", "cheque", "chq",    "cr",       "credit",   "debit",
    "dr",   "ecs",   "from", "ib",   "imps", "imps/p2a", "inb",   "int",    "mob",      "nach",     "neft",
    "neft cr", "neft dr", "payment", "pos", "rtgs", "to", "transfer", "trf", "upi", "upi/cr", "upi/dr"};

// Header lines of the learned-rules file.
inline constexpr const char* LEARNED_HEADER =
    "# Rules saved from the app ('Remember' when assigning a ledger). Checked BEFORE config.yaml rules.\n"
    "# Safe to edit: match = text (regular expression) looked for in the bank narration.\n";

// The configuration map from the customer's file `path` over the shipped file
// `shipped` over DEFAULTS (either path may be empty). Sets tally.url,
// _config_rules, _learned_path and the working rule list. ValueError naming
// the file and line for a file that is not valid YAML or not a map; OSError
// for one that cannot be read.
Map load(const QString& path = {}, const QString& shipped = {});

// The matching settings built from the map. ValueError for a missing section
// or key, a days value that is not a whole number, or a rule whose match is
// not a valid regular expression.
reconcile::ReconConfig recon_config(const Map& cfg);

// Ledger name -> group for every ledger that may need creating, in order.
Map ledger_groups(const Map& cfg);

// Path of the learned-rules file: `_learned_path`, or "learned_rules.yaml".
QString learned_path(const Map& cfg);

// The rule entries of the learned-rules file, inactive ones included. A
// missing or unreadable file gives none; never fails.
Map load_learned(const Map& cfg);

// False when the learned-rules file exists but cannot be read, parsed or is
// not a map: load_learned then gave none of the rules it may still hold.
bool learned_readable(const Map& cfg);

// Writes `rules` (a list of rule entries, in the order given) to the
// learned-rules file, then refreshes the working rule list. A file there that
// holds something this would not write back (unreadable, not YAML, entries
// that are no rules) is first set aside under a time-stamped name, which is
// returned (empty when nothing was set aside). OSError when the file cannot be
// written; the rule list is then unchanged.
QString save_learned(Map& cfg, const Map& rules);

// A rule just remembered, and where the earlier file was set aside (empty
// when it was written back whole).
struct Learned {
  Map entry;
  QString set_aside;
};

// Remembers `keyword` -> `ledger` as the newest learned rule, replacing any
// rule of the same keyword; the readable rules of the file stay.
Learned add_learned(Map& cfg, const QString& keyword, const QString& ledger, const QString& vch_type = {},
                    const QString& group = {}, const QString& direction = {});

// True when the keyword is too common (or too short) to be a rule.
bool is_generic(const QString& keyword);
// Why a generic keyword makes no rule, to follow the keyword in a sentence
// ("is too short to tell payees apart"); empty for a keyword that is not generic.
QString generic_reason(const QString& keyword);

// Rebuilds new_vouchers.rules: active learned rules, then _config_rules.
void _refresh(Map& cfg);

// `upper` laid over `lower`: maps merge key by key at any depth, any other
// value of `upper` replaces. `upper` null counts as an empty map.
Map _merge(const Map& lower, const Map& upper);

// The YAML file at `path`; an empty map for no path, no file or an empty
// document.
Map _read(const QString& path);

// Absent or empty in the loose sense the files are written in: null, false,
// zero, an empty text, list or map.
bool is_blank(const Map& value);

// Whether the value counts as true: false, null, zero, empty texts and
// containers, and the texts "false", "no", "off" and "0" (any case) do not.
bool truth(const Map& value);

// The text of a scalar value ("" for null).
QString text_of(const Map& value);

}  // namespace zel::config
