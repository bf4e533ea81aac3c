// The sheets after the Summary: statement lines, matched vouchers, new
// vouchers for editing, uncleared book entries, a schedule and line checks.
#include <unordered_map>

#include "zel/report/sheets.h"
#include "zel/report/styles.h"
#include "zel/system/format_chars.h"

namespace zel::report {
namespace {

using models::Match;
using models::StatementTxn;
using reconcile::ReconResult;

const QString DAY_MONTH = QStringLiteral("dd-MM");

// An amount that reads as an empty cell when it is zero.
Value unless_zero(const Decimal& amount) { return amount.is_zero() ? Value() : Value(*f(amount)); }

Value money(const std::optional<Decimal>& amount) { return cell_value(f(amount)); }

// A narration as the sheet shows it: a bidirectional override would show it
// reversed, and the other invisible format characters only hide differences.
QString narration(const QString& text) { return format_chars::strip(text); }

QString voucher(const models::BookEntry& e) { return e.vch_type + u' ' + e.vch_no; }

// A status without a display text is shown as its own code.
QString label_of(const QString& status) { return status_text(status).value_or(status); }

QString json_text(const nlohmann::ordered_json& v) {
  if (v.is_null()) return {};
  // Strings are taken without their JSON quotes; numbers, truth values and containers keep their
  // JSON spelling.
  if (v.is_string()) return QString::fromStdString(v.get<std::string>());
  return QString::fromStdString(v.dump());
}

// Python's repr of a text: single quotes unless the text holds a single quote
// and no double quote.
QString quoted(const QString& text) {
  QString body = text;
  // Backslashes are doubled before any quote gets one, otherwise the added backslashes would be
  // doubled too. it's becomes "it's", while a text holding both kinds of quote stays in single
  // quotes with \' inside.
  body.replace(u'\\', QStringLiteral("\\\\"));
  if (text.contains(u'\'') && !text.contains(u'"')) return u'"' + body + u'"';
  body.replace(u'\'', QStringLiteral("\\'"));
  return u'\'' + body + u'\'';
}

QString printed_cells(const nlohmann::ordered_json& raw) {
  // Lists the row's cells as "name: value", leaving out the narration and empty values. The loop
  // skips _orig for its underscore, and it is added at the end: a date 01-04 corrected from 07-04
  // reads "date: 01-04 | corrected by you, originally {'date': '07-04'}".
  if (!raw.is_object()) return {};
  QStringList parts;
  for (const auto& [name, value] : raw.items()) {
    // Names beginning "_" are the reading's own marks, not printed cells.
    if (name == "narration" || name.starts_with('_')) continue;
    const QString text = json_text(value);
    if (!text.isEmpty()) parts.append(QString::fromStdString(name) + QStringLiteral(": ") + text);
  }
  QString cells = parts.join(QStringLiteral("; "));
  const auto orig = raw.find("_orig");
  if (orig != raw.end() && orig->is_object() && !orig->empty())
    cells += QStringLiteral(" | corrected by you, originally ") + orig_text(*orig);
  return cells;
}

// A schedule row's value under its key: amounts as numbers, the date as a
// date cell, the rest as written.
Value schedule_value(const nlohmann::ordered_json& row, const std::string& key, bool amount) {
  const auto found = row.find(key);
  if (found == row.end() || found->is_null()) return {};
  // Integers are tested first because is_number() is true for them as well and would turn them
  // into doubles.
  if (found->is_number_integer()) return static_cast<qint64>(found->get<long long>());
  if (found->is_number()) return found->get<double>();
  const QString text = json_text(*found);
  // An amount or date that cannot be parsed falls through to the last line and is shown as its
  // text, so an odd value stays visible.
  if (amount) {
    if (const auto value = Decimal::parse(text)) return *f(*value);
  } else if (key == "date") {
    const QDate date = QDate::fromString(text, Qt::ISODate);
    if (date.isValid()) return date;
  }
  return text;
}

// Ties a sheet column to the key its values have in a schedule row. Headings are read as Latin-1,
// so they must stay within that character set.
struct ScheduleColumn {
  const char* heading;
  const char* key;
};

// The order here is the order on the sheet. The date has to stay first in both tables, because
// write_schedule_sheet formats column 1 as the date.
const std::vector<ScheduleColumn> LOAN_COLUMNS = {
    {"EMI date", "date"},         {"Transaction details", "details"}, {"Reference", "ref"},
    {"Principal paid", "principal"}, {"Interest paid", "interest"},    {"EMI amount", "emi"},
    {"Principal outstanding", "outstanding"}, {"Check", "check"},    {"Page", "page"},
};

const std::vector<ScheduleColumn> SETTLEMENT_COLUMNS = {
    {"Settlement date", "date"}, {"Transaction ID", "ref"}, {"Details", "details"},     {"Gross amount", "gross"},
    {"Processing fee", "fee"},   {"GST", "gst"},           {"Refund", "refund"},       {"Net settlement", "net"},
    {"Check", "check"},          {"Page", "page"},
};

bool is_amount_key(const std::string& key) {
  // A new amount column in either table needs its key here too; otherwise its text is not parsed
  // into a number and the column gets no money format.
  static const std::set<std::string> keys = {"principal", "interest", "emi", "outstanding", "gross",
                                             "fee",       "gst",      "refund", "net"};
  return keys.count(key) > 0;
}

}  // namespace

QString orig_text(const nlohmann::ordered_json& orig) {
  // Builds what Python prints for a dict of texts. Every value is quoted, numbers included, so
  // {"debit": 500} gives {'debit': '500'}, and an empty object gives {}.
  QStringList entries;
  for (const auto& [key, value] : orig.items())
    entries.append(quoted(QString::fromStdString(key)) + QStringLiteral(": ") + quoted(json_text(value)));
  return u'{' + entries.join(QStringLiteral(", ")) + u'}';
}

void write_statement_sheet(Workbook& wb, const ReportInput& input) {
  Sheet& ws = sheet(wb, QStringLiteral("Statement"),
                    {"#", "Date", "Narration", "Ref / Chq", "Withdrawal", "Deposit", "Balance", "Balance check",
                     "Status", "Tally voucher", "Note", "Page", "Read by"},
                    {5, 11, 52, 20, 14, 14, 15, 12, 30, 26, 34, 6, 8});
  // Matches are found by the address of the statement line, so they must point to the very objects
  // held in input.statement.txns; an equal copy would leave the status empty. If two matches name
  // the same line, emplace keeps the first.
  std::unordered_map<const StatementTxn*, const Match*> match_of;
  if (input.recon)
    for (const Match& m : input.recon->matches) match_of.emplace(m.txn.get(), &m);

  for (const auto& line : input.statement.txns) {
    const StatementTxn& t = *line;
    const auto found = match_of.find(&t);
    const Match* m = found == match_of.end() ? nullptr : found->second;
    // balance_ok has three states: unset shows "-", true "OK" and false "MISMATCH".
    const QString check = !t.balance_ok ? QStringLiteral("-") : *t.balance_ok ? QStringLiteral("OK")
                                                                              : QStringLiteral("MISMATCH");
    QString tally;
    if (m && m->entry)
      tally = voucher(*m->entry) + QStringLiteral(" (") + m->entry->date.toString(DAY_MONTH) + u')';
    // The values follow the order of the headings above, and the column numbers used for fills and
    // formats count from 1 in that order. Moving a column means changing them together.
    const int row = append(ws, {static_cast<qint64>(t.idx), t.date, narration(t.narration), t.ref, unless_zero(t.debit),
                                unless_zero(t.credit), money(t.balance), check, m ? label_of(m->status) : QString(),
                                tally, t.note, static_cast<qint64>(t.page), t.source.text().toUpper()});
    // An unset balance_ok is not equal to false, so only a real mismatch colours the row; testing
    // !t.balance_ok would colour unchecked lines too. The mismatch colour takes the place of the
    // status colour.
    if (t.balance_ok == false) {
      for (int col = 1; col <= 13; ++col) set_fill(ws, row, col, BAD);
    } else if (m) {
      set_fill(ws, row, 9, status_fill(m->status).value_or(EDIT));
    }
  }
  fmt(ws, {5, 6, 7}, {2});
}

void write_matched_sheet(Workbook& wb, const ReconResult& res) {
  Sheet& ws = sheet(wb, QStringLiteral("Matched"),
                    {"Bank date", "Narration", "Amount", "In/Out", "Tally date", "Voucher", "Party / ledger", "Status",
                     "Why"},
                    {11, 48, 14, 7, 11, 22, 28, 28, 40});
  for (const Match& m : res.matches) {
    // This sheet goes by the presence of a book entry and not by status. The next sheet goes by
    // status alone, so a review line that has an entry appears on both.
    if (!m.entry) continue;
    const StatementTxn& t = *m.txn;
    const int row = append(ws, {t.date, narration(t.narration), *f(t.amount()), t.direction().toUpper(), m.entry->date,
                                voucher(*m.entry), m.entry->party, label_of(m.status), m.reason});
    set_fill(ws, row, 8, status_fill(m.status).value_or(EDIT));
  }
  fmt(ws, {3}, {1, 5});
}

void write_new_vouchers_sheet(Workbook& wb, const ReconResult& res) {
  Sheet& ws = sheet(wb, QStringLiteral("New Vouchers"),
                    {"Key", "Date", "Narration", "Ref / Chq", "Withdrawal", "Deposit", "Ledger (edit)",
                     "Voucher type (edit)", "Post? (Y/N)", "Why", "Group if new ledger (edit)"},
                    {12, 11, 52, 20, 14, 14, 30, 18, 10, 40, 24});
  for (const Match& m : res.matches) {
    // Lines for review are listed together with the new vouchers but start with "N" in the Post
    // column, so posting one takes a deliberate change to "Y".
    const bool review = m.status == reconcile::REVIEW;
    if (!review && m.status != reconcile::NEW_VOUCHER) continue;
    const StatementTxn& t = *m.txn;
    const int row = append(ws, {t.key(), t.date, narration(t.narration), t.ref, unless_zero(t.debit),
                                unless_zero(t.credit), m.ledger, m.vch_type,
                                review ? QStringLiteral("N") : QStringLiteral("Y"), m.reason, m.group});
    // These are the cells meant for the user to edit: ledger, voucher type, the Post answer and
    // the group. On a review line the reason in column 10 is highlighted as well.
    for (int col : {7, 8, 9, 11}) set_fill(ws, row, col, EDIT);
    if (review) set_fill(ws, row, 10, BAD);
  }
  // Limits the Post column to Y or N from row 2, below the headings, to the last row. With no
  // vouchers the last row would lie above the first, so max() keeps it at 2.
  ws.validations.push_back({2, 9, std::max(2, max_row(ws)), 9, {QStringLiteral("Y"), QStringLiteral("N")}, true});
  fmt(ws, {5, 6}, {2});
}

void write_uncleared_sheet(Workbook& wb, const ReconResult& res) {
  Sheet& ws = sheet(wb, QStringLiteral("Uncleared in Books"),
                    {"Date", "Voucher", "Party / ledger", "Narration", "Instrument no", "Deposit (Dr bank)",
                     "Payment (Cr bank)"},
                    {11, 22, 30, 46, 14, 16, 16});
  for (const auto& e : res.uncleared) {
    // The amount goes into one of two columns by direction; a direction other than "in" or "out"
    // leaves both empty.
    const bool in = e->direction == u"in";
    const bool out = e->direction == u"out";
    append(ws, {e->date, voucher(*e), e->party, narration(e->narration), e->instrument_no,
                in ? Value(*f(e->amount)) : Value(), out ? Value(*f(e->amount)) : Value()});
  }
  fmt(ws, {6, 7}, {1});
}

void write_schedule_sheet(Workbook& wb, const models::Statement& st) {
  // Any kind other than "loan" gets the settlement columns.
  const bool loan = st.kind == u"loan";
  const auto& columns = loan ? LOAN_COLUMNS : SETTLEMENT_COLUMNS;
  QStringList headers;
  std::vector<double> widths;
  std::vector<int> money_cols;
  // Headings, widths and money columns come from one pass over the same table, so they cannot
  // drift apart. Sheet columns count from 1, hence the added 1: "principal" at index 3 is column
  // 4.
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const std::string key = columns[i].key;
    headers.append(QString::fromLatin1(columns[i].heading));
    widths.push_back(key == "date" ? 12 : (key == "details" || key == "check") ? 40 : 16);
    if (is_amount_key(key)) money_cols.push_back(static_cast<int>(i) + 1);
  }
  Sheet& ws = sheet(wb, loan ? QStringLiteral("Loan schedule") : QStringLiteral("Settlements"), headers, widths);
  for (const auto& row : st.schedule) {
    std::vector<Value> values;
    for (const ScheduleColumn& column : columns)
      values.push_back(schedule_value(row, column.key, is_amount_key(column.key)));
    append(ws, values);
  }
  fmt(ws, money_cols, {1});
}

void write_validation_sheet(Workbook& wb, const models::Statement& st) {
  Sheet& ws = sheet(wb, QStringLiteral("Validation"),
                    {"Line", "Date", "Withdrawal", "Deposit", "Balance", "Page", "Read by", "Confidence %", "Status",
                     "Checks", "As read from PDF", "Calculated balance (not on statement)"},
                    {7, 12, 15, 15, 16, 7, 9, 12, 10, 60, 60, 20});
  for (const auto& line : st.txns) {
    const StatementTxn& t = *line;
    // The calculated balance is shown only where the statement printed none, so the last column
    // never repeats or contradicts the Balance column.
    const std::optional<Decimal> calculated = t.balance ? std::nullopt : t.calc_balance;
    append(ws, {static_cast<qint64>(t.idx), t.date, unless_zero(t.debit), unless_zero(t.credit), money(t.balance),
                static_cast<qint64>(t.page), t.source.text().toUpper(), static_cast<qint64>(t.confidence),
                t.status == u"review" ? QStringLiteral("Review") : QStringLiteral("OK"),
                t.issues->join(QStringLiteral("; ")), printed_cells(t.raw.json()), money(calculated)});
  }
  fmt(ws, {3, 4, 5, 12}, {2});
  for (const validate::Issue& issue : st.issues) {
    // Issues tied to a row are left out; those with row 0 are listed below the statement lines,
    // with their text in the Checks column. A page of 0 leaves the Page cell empty.
    if (issue.row != 0) continue;
    // Only the first letter is raised, so "warning" becomes "Warning"; an empty severity stays
    // empty.
    const QString severity = issue.severity.left(1).toUpper() + issue.severity.mid(1);
    append(ws, {{}, {}, {}, {}, {}, issue.page ? Value(static_cast<qint64>(issue.page)) : Value(), {}, {}, severity,
                issue.message});
  }
}

}  // namespace zel::report
