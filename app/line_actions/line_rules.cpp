/*
 * Decides ledger names, voucher types, keyword hits and new ids from the arguments alone, without
 * window or document state. A typed ledger name goes through resolve(), which tries known ledgers,
 * then posting rules, then spellings in another case, and otherwise calls it new. Voucher types
 * come from the configuration with built-in names as fallback: kind_voucher() may answer "Auto",
 * which auto_voucher() settles by ledger and direction, and line_kind() goes back from a type to a
 * kind. The text helpers build reasons and the text that keywords are searched in.
 */
#include "app/line_actions/line_rules.h"

#include <QRegularExpression>
#include <algorithm>

#include "zel/checks/gaps.h"

namespace app::line_actions::line_rules {

namespace cfgns = zel::config;

namespace {

// The "ledger" and "group" of the first posting rule that names `name`.
std::optional<QString> rule_group(const cfgns::Map& cfg, const QString& name) {
  // Every level is checked for presence and type, so a configuration without usable rules gives
  // nullopt instead of an exception.
  const auto nv = cfg.find("new_vouchers");
  if (nv == cfg.end() || !nv->is_object()) return std::nullopt;
  const auto rules = nv->find("rules");
  if (rules == nv->end() || !rules->is_array()) return std::nullopt;
  for (const auto& rule : *rules) {
    if (!rule.is_object() || !rule.contains("ledger") || cfgns::is_blank(rule["ledger"])) continue;
    if (cfgns::text_of(rule["ledger"]) != name) continue;
    // A rule without a group gives an empty string, not nullopt: resolve() must still see that a
    // rule names the ledger.
    return rule.contains("group") && !cfgns::is_blank(rule["group"]) ? cfgns::text_of(rule["group"]) : QString();
  }
  return std::nullopt;
}

QString created_group(const std::map<QString, QString>& created, const QString& name) {
  const auto it = created.find(name);
  return it == created.end() ? QString() : it->second;
}

}  // namespace

Resolution resolve(const QString& raw, const zel::tally::NameMap& tally, const std::map<QString, QString>& created,
                   const cfgns::Map& cfg, const QString& new_ledger) {
  const QString name = raw.trimmed();
  const bool named = !name.isEmpty() && name != new_ledger;
  // With an empty Tally list nothing can be checked, so any real name is accepted as known.
  if (named && (tally.contains(name) || created.contains(name) || tally.empty()))
    return {Resolution::Kind::known, name, created_group(created, name)};
  if (named)
    if (const auto group = rule_group(cfg, name)) return {Resolution::Kind::rule, name, *group};
  // Tally keeps ledger names without regard to case: "rent a/c" beside
  // "Rent A/c" would be refused as a duplicate when posting.
  if (named) {
    // Exact spellings were settled above, so a hit here differs in case. The known spelling is
    // returned in place of the typed one: "rent a/c" becomes "Rent A/c".
    for (const auto& [known, parent] : tally)
      if (known.compare(name, Qt::CaseInsensitive) == 0) return {Resolution::Kind::other_case, known, {}};
    for (const auto& [known, group] : created)
      if (known.compare(name, Qt::CaseInsensitive) == 0) return {Resolution::Kind::other_case, known, group};
  }
  return {Resolution::Kind::fresh, name, {}};
}

QString voucher_type(const cfgns::Map& cfg, const char* which, const QString& fallback) {
  const auto types = cfg.find("voucher_types");
  if (types == cfg.end() || !types->is_object()) return fallback;
  const auto it = types->find(which);
  if (it == types->end() || cfgns::is_blank(*it)) return fallback;
  return cfgns::text_of(*it);
}

QString kind_voucher(const QString& kind, const cfgns::Map& cfg) {
  if (kind == u"cash" || kind == u"bank") return voucher_type(cfg, "contra", QStringLiteral("Contra"));
  if (kind == u"journal") return voucher_type(cfg, "journal", QStringLiteral("Journal"));
  return QStringLiteral("Auto");
}

QString auto_voucher(const QString& ledger, const QString& direction, const QSet<QString>& cash_like,
                     const cfgns::Map& cfg) {
  // Tested before the direction, because a cash-like ledger makes a contra whether money comes in
  // or goes out.
  if (cash_like.contains(ledger)) return voucher_type(cfg, "contra", QStringLiteral("Contra"));
  if (direction == u"in") return voucher_type(cfg, "receipt", QStringLiteral("Receipt"));
  return voucher_type(cfg, "payment", QStringLiteral("Payment"));
}

QString line_kind(const QString& ledger, const QString& vch_type, const QStringList& bank_ledgers,
                  const cfgns::Map& cfg) {
  // Compares with the configured names, so a renamed type is still recognised. If both types carry
  // the same name, journal wins.
  if (vch_type == voucher_type(cfg, "journal", QStringLiteral("Journal"))) return QStringLiteral("journal");
  if (vch_type == voucher_type(cfg, "contra", QStringLiteral("Contra")))
    return bank_ledgers.contains(ledger) ? QStringLiteral("bank") : QStringLiteral("cash");
  return QStringLiteral("regular");
}

QString add_reason(const QString& reason, const QString& addition) {
  const QString joined = reason + QStringLiteral("; ") + addition;
  // With an empty reason the joined text is "; confirmed by you", and trimming leaves "confirmed
  // by you". Separators inside the text stay.
  const auto junk = [](QChar c) { return c == u';' || c.isSpace(); };
  qsizetype from = 0;
  qsizetype to = joined.size();
  while (from < to && junk(joined[from])) ++from;
  while (to > from && junk(joined[to - 1])) --to;
  return joined.mid(from, to - from);
}

QString rule_text(const QString& narration) {
  static const QRegularExpression broken(QStringLiteral("-\\s+"), QRegularExpression::UseUnicodePropertiesOption);
  QString joined = narration;
  // "SAL- ARY" gives "sal- ary salary", so a keyword is found in either form.
  joined.replace(broken, QString());
  return (narration + u' ' + joined).toLower();
}

bool keyword_hits(const QString& keyword, const QString& narration) {
  const QString kw = keyword.toLower();
  // contains() is true for an empty string, so without the first test an empty keyword would hit
  // every narration.
  return !kw.isEmpty() && rule_text(narration).contains(kw);
}

int next_added_id(const nlohmann::ordered_json& added, int last) {
  // Counting from `last` as well keeps an id from being given again after its record has left the
  // draft: with records up to base + 2 and `last` at base + 5, the result is base + 6.
  int top = std::max(zel::gaps::ADDED_BASE, last);
  if (added.is_array())
    for (const auto& record : added) {
      if (!record.is_object() || !record.contains("id")) continue;
      const auto& id = record["id"];
      // Ids stored as text are read too; toInt() gives 0 for text that is not a number.
      if (id.is_number_integer()) top = std::max(top, id.get<int>());
      else if (id.is_string()) top = std::max(top, QString::fromStdString(id.get<std::string>()).toInt());
    }
  return top + 1;
}

}  // namespace app::line_actions::line_rules
