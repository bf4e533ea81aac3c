/*
 * Turns a user's correction of a statement line into stored values and back. Applying one first
 * saves the line's original reading among its raw cells, then overwrites the fields and runs the
 * checks on the statement again. A record is built from the line afterwards, so it carries both
 * the new values and that first reading. When a file is read again, each saved record is matched
 * to a line by number and goes through the same apply step, provided that the line's amounts still
 * equal the first reading.
 */
#include "app/review/corrections.h"

#include <QRegularExpression>

#include "app/services/clock.h"
#include "zel/checks/validate.h"

namespace app::review {

namespace {

QString amount_text(const zel::Decimal& d) { return d.to_string(); }

// A line without a balance is written as empty text, which read_values turns back into no balance.
QString balance_text(const std::optional<zel::Decimal>& b) { return b ? b->to_string() : QString(); }

QString text_of(const nlohmann::ordered_json& j) { return QString::fromStdString(j.get<std::string>()); }

std::string utf8(const QString& s) { return s.toStdString(); }

// dd-mm-yyyy only; anything else (31-02-2024 included) is no date.
std::optional<QDate> read_date(const QString& s) {
  static const QRegularExpression form(QStringLiteral("^(\\d{2})-(\\d{2})-(\\d{4})$"));
  const auto m = form.match(s);
  if (!m.hasMatch()) return std::nullopt;
  // The captures run day, month, year while QDate takes year, month, day, so 05-04-2024 becomes
  // QDate(2024, 4, 5).
  const QDate d(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
  if (!d.isValid()) return std::nullopt;
  return d;
}

// A text entry of a map, or none when it is missing or no text.
std::optional<QString> entry(const nlohmann::ordered_json& map, const char* key) {
  if (!map.is_object()) return std::nullopt;
  const auto it = map.find(key);
  if (it == map.end() || !it->is_string()) return std::nullopt;
  return text_of(*it);
}

// The values a record carries, or none when one is missing or does not read.
struct Values {
  QDate date;
  QString narration;
  zel::Decimal debit, credit;
  std::optional<zel::Decimal> balance;
};

std::optional<Values> read_values(const nlohmann::ordered_json& rec) {
  const auto date = entry(rec, "date"), narr = entry(rec, "narration"), dr = entry(rec, "debit"),
             cr = entry(rec, "credit"), bal = entry(rec, "balance");
  // An entry that is empty text still counts as present here; only a missing or non-text one
  // refuses the record.
  if (!date || !narr || !dr || !cr || !bal) return std::nullopt;
  Values v;
  const auto d = read_date(*date);
  const auto debit = zel::Decimal::parse(*dr);
  const auto credit = zel::Decimal::parse(*cr);
  if (!d || !debit || !credit) return std::nullopt;
  v.date = *d;
  v.narration = *narr;
  v.debit = *debit;
  v.credit = *credit;
  // Empty text is a valid "no balance", but text that does not parse refuses the whole record
  // rather than dropping the balance.
  if (!bal->isEmpty()) {
    v.balance = zel::Decimal::parse(*bal);
    if (!v.balance) return std::nullopt;
  }
  return v;
}

// Compares balance, debit and credit as texts, so they must match exactly as amount_text writes
// them; date and narration are not compared. A line first read with a debit of 150 and corrected
// to 1500 matches only if the new reading gives 150 again. A missing balance entry counts as no
// balance, while a missing debit or credit is never a match.
bool still_reads_as_first(const nlohmann::ordered_json& orig, const zel::models::StatementTxn& t) {
  if (entry(orig, "balance").value_or(QString()) != balance_text(t.balance)) return false;
  const auto dr = entry(orig, "debit");
  if (!dr || *dr != amount_text(t.debit)) return false;
  const auto cr = entry(orig, "credit");
  return cr && *cr == amount_text(t.credit);
}

}  // namespace

QString record_date(const QDate& d) { return d.toString(QStringLiteral("dd-MM-yyyy")); }

void apply_correction(zel::models::Statement& st, zel::models::StatementTxn& txn, const QDate& d,
                      const QString& narr, const zel::Decimal& dr, const zel::Decimal& cr,
                      const std::optional<zel::Decimal>& bal) {
  const auto orig = txn.raw.get(ORIG);
  // Only the first correction stores the reading. A second one would otherwise save the user's own
  // earlier values as the original, and the record would no longer match a fresh reading of the
  // file.
  if (!orig || orig->empty()) {
    nlohmann::ordered_json first = nlohmann::ordered_json::object();
    first["date"] = utf8(record_date(txn.date));
    first["debit"] = utf8(amount_text(txn.debit));
    first["credit"] = utf8(amount_text(txn.credit));
    first["balance"] = utf8(balance_text(txn.balance));
    first["narration"] = utf8(txn.narration);
    // This has to come before the assignments below, which overwrite the values being saved.
    txn.raw.set(ORIG, first);
  }
  txn.date = d;
  txn.narration = narr;
  txn.debit = dr;
  txn.credit = cr;
  txn.balance = bal;
  txn.note = QString::fromLatin1(zel::validate::CORRECTED_BY_YOU);
  // The old verdict belonged to the old amounts, so it is cleared before the checks run.
  txn.balance_ok.reset();
  zel::validate::validate(st, app::services::app_clock().today());
}

CorrectionRecord correction_record(const zel::models::StatementTxn& txn) {
  CorrectionRecord rec = CorrectionRecord::object();
  // A line that was never corrected gets an empty map here, which reapply_corrections will not
  // match to a line because it has no debit entry.
  rec["orig"] = txn.raw.get(ORIG).value_or(nlohmann::ordered_json::object());
  rec["date"] = utf8(record_date(txn.date));
  rec["narration"] = utf8(txn.narration);
  rec["debit"] = utf8(amount_text(txn.debit));
  rec["credit"] = utf8(amount_text(txn.credit));
  rec["balance"] = utf8(balance_text(txn.balance));
  return rec;
}

int reapply_corrections(zel::models::Statement& st, const nlohmann::ordered_json& fixes) {
  if (!fixes.is_object() || fixes.empty()) return 0;
  int applied = 0;
  for (const auto& [key, rec] : fixes.items()) {
    bool is_number = false;
    // Keys are line numbers written as text; a key that is no whole number is skipped without
    // stopping the rest.
    const int idx = QString::fromStdString(key).toInt(&is_number);
    if (!is_number) continue;
    zel::models::StatementTxn* line = nullptr;
    for (const auto& t : st.txns)
      if (t && t->idx == idx) {
        line = t.get();
        // Should two lines share a number, the first one takes the correction.
        break;
      }
    if (!line || !rec.is_object()) continue;
    const auto orig = rec.find("orig");
    const nlohmann::ordered_json first =
        (orig != rec.end() && orig->is_object()) ? *orig : nlohmann::ordered_json::object();
    // A line that now reads differently keeps its new reading, since the correction was made for
    // other amounts.
    if (!still_reads_as_first(first, *line)) continue;
    const auto v = read_values(rec);
    if (!v) continue;
    try {
      // Each applied record runs the statement checks again, so later records work on a statement
      // already checked with the earlier ones.
      apply_correction(st, *line, v->date, v->narration, v->debit, v->credit, v->balance);
    } catch (const std::exception&) {
      continue;
    }
    ++applied;
  }
  return applied;
}

}  // namespace app::review
