/*
 * Re-reads by OCR, cell by cell, the amounts of statement lines whose balance did not check, and
 * keeps a new reading when the arithmetic singles it out. The old values, the cell readings and
 * zero become candidates, and their combinations are tested against the balance before the line
 * and, where it passed, the line after. Lines are taken in order and changed in place, so a
 * repaired balance serves the lines below it. Once something changed, the whole statement is
 * checked afresh.
 */
#include "zel/extractor/amount_repair.h"

#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <map>

#include "zel/extractor/amount_cell_ocr.h"
#include "zel/extractor/balances.h"
#include "zel/extractor/ocr_engine.h"
#include "zel/extractor/preprocess.h"
#include "zel/extractor/render.h"
#include "zel/pyre.h"
#include "zel/validate.h"

namespace zel::extractor {

namespace {

using models::StatementTxn;

// Above this many failing lines the reading is too poor for cell reads to
// settle anything, and the renders would cost minutes.
constexpr std::size_t SUSPECT_LIMIT = 80;
// In PDF points like the boxes, and scaled to pixels together with them.
constexpr double OPEN_SIDE_MARGIN = 2.0;

const QString REPAIR_REMARK = QStringLiteral("; amount re-read digit by digit (checks with the balances)");
const QString FAILURE_MARKER = QStringLiteral("failed the running-balance check");
const QString RESULT_WARNING = QStringLiteral(" scanned line(s) re-read digit by digit and now check out with the balances.");

const Decimal& tolerance() {
  static const Decimal value = Decimal::from_text(u"0.02");
  return value;
}

// The limit itself fails: a difference of 0.01 holds, one of 0.02 does not, whatever the sign.
bool holds(const Decimal& difference) { return difference.abs() < tolerance(); }

QString trimmed_note(const QString& note) {
  qsizetype start = 0, end = note.size();
  auto trim_char = [](QChar c) { return c == QLatin1Char(';') || c == QLatin1Char(' '); };
  while (start < end && trim_char(note[start])) ++start;
  while (end > start && trim_char(note[end - 1])) --end;
  return note.mid(start, end - start);
}

// The match ends at the first closing bracket: "x; balance mismatch (5.00); y" becomes "x; y".
QString without_mismatch(const QString& note) {
  static const QRegularExpression mismatch = pyre::compile(QStringLiteral(R"(;?\s*balance mismatch \([^)]*\))"));
  return trimmed_note(pyre::sub(mismatch, QString(), note));
}

struct CellColumn {
  QString field;
  double left = 0;
  double right = 0;
};

// The debit, credit and balance columns of a page in that order, or none when
// one of them is missing.
std::optional<std::array<CellColumn, 3>> cell_columns(const std::vector<models::PageColumn>& cols) {
  // A name met twice keeps its first place in the order but takes the bounds of its last column.
  std::map<QString, CellColumn> found;
  std::vector<QString> order;
  for (const models::PageColumn& c : cols) {
    if (c.name != u"debit" && c.name != u"credit" && c.name != u"balance") continue;
    if (!found.count(c.name)) order.push_back(c.name);
    found[c.name] = CellColumn{c.name, c.left, c.right};
  }
  if (found.size() != 3) return std::nullopt;
  return std::array<CellColumn, 3>{found.at(order[0]), found.at(order[1]), found.at(order[2])};
}

// Any name but debit gives the credit, so the caller must deal with the balance first.
Decimal& field_of(StatementTxn& t, const QString& field) {
  if (field == u"debit") return t.debit;
  return t.credit;
}

void append_unique(std::vector<Decimal>& list, const Decimal& value) {
  // Equal candidates are one reading: counted twice they would make a single
  // fitting repair look ambiguous.
  for (const Decimal& v : list)
    if (v == value) return;
  list.push_back(value);
}

struct Combination {
  Decimal debit, credit, balance;
};

// Previous balance of line i: the nearest earlier line with a balance, else
// the opening balance.
std::optional<Decimal> previous_balance(const models::Statement& st, std::size_t i) {
  // Visits i - 1 down to 0, and nothing when i is 0.
  for (std::size_t j = i; j-- > 0;)
    if (st.txns[j]->balance) return st.txns[j]->balance;
  return st.opening_balance;
}

}  // namespace

int _repair_amounts(models::Statement& st, const QString& pdf_path, const std::optional<QString>& password,
                    const std::optional<QString>& tesseract_cmd, int dpi) {
  std::vector<std::size_t> suspects;
  for (std::size_t i = 0; i < st.txns.size(); ++i) {
    const StatementTxn& t = *st.txns[i];
    // An unset flag counts as not passed. Without a box, page columns or a balance there is no
    // cell to cut or no sum to test.
    if (t.balance_ok == true || !t.bbox || !st.page_cols.count(t.page) || !t.balance) continue;
    suspects.push_back(i);
  }
  if (suspects.empty() || suspects.size() > SUSPECT_LIMIT) return 0;

  if (const auto found = _find_tesseract(tesseract_cmd); found && !found->isEmpty()) set_engine_cmd(*found);

  // The next-line test must see the flags as they were on entry.
  std::vector<std::optional<bool>> entry_ok;
  for (const auto& t : st.txns) entry_ok.push_back(t->balance_ok);

  const double k = dpi / 72.0;
  std::map<int, QImage> page_images;
  int repaired = 0;
  for (std::size_t i : suspects) {
    StatementTxn& t = *st.txns[i];
    const auto cols = cell_columns(st.page_cols.at(t.page));
    if (!cols) continue;
    const std::optional<Decimal> prev = previous_balance(st, i);
    if (!prev) continue;
    // Each page is drawn and cleaned once, then shared by all its suspects; pages count from 1
    // here and from 0 in the renderer.
    auto image = page_images.find(t.page);
    if (image == page_images.end())
      image = page_images.emplace(t.page, preprocess(_render_page(pdf_path, t.page - 1, dpi, password))).first;
    const models::Box& box = *t.bbox;

    std::map<QString, std::vector<Decimal>> candidates;
    for (const CellColumn& col : *cols) {
      // An open outer side is closed just outside the line's own box.
      const double left = std::max(col.left, box.x0 - OPEN_SIDE_MARGIN);
      const double right = std::min(col.right, box.x1 + OPEN_SIDE_MARGIN);
      const PixelBox px{static_cast<int>(left * k), static_cast<int>(box.top * k), static_cast<int>(right * k),
                        static_cast<int>(box.bottom * k)};
      const std::optional<Decimal> v = _ocr_amount_cell(image->second, px);
      const Decimal cur = col.field == u"balance" ? *t.balance : field_of(t, col.field);
      std::vector<Decimal>& list = candidates[col.field];
      list.push_back(cur);
      if (v) append_unique(list, *v);
      // Zero lets an amount be dropped from the side where it does not belong; the balance gets no
      // such candidate.
      if (col.field != u"balance" && !cur.is_zero()) append_unique(list, Decimal());
    }

    const StatementTxn* next = i + 1 < st.txns.size() ? st.txns[i + 1].get() : nullptr;
    // Only a next line that passed on entry can vouch for this balance; one that had not passed
    // would rule out good repairs.
    const bool next_binds = next && next->balance && entry_ok[i + 1] == true;
    std::vector<Combination> passing;
    for (const Decimal& d : candidates[QStringLiteral("debit")])
      for (const Decimal& c : candidates[QStringLiteral("credit")])
        for (const Decimal& b : candidates[QStringLiteral("balance")]) {
          if (d == t.debit && c == t.credit && b == *t.balance) continue;
          if (!d.is_zero() && !c.is_zero()) continue;
          // With 1000.00 before, a debit read as 60.00, re-read as 50.00, and a balance of 950.00,
          // the debit 50.00 leaves 0 and passes, while 60.00 leaves -10.00 and zero leaves 50.00.
          if (!holds(*prev + c - d - b)) continue;
          if (next_binds && !holds(b + next->credit - next->debit - *next->balance)) continue;
          passing.push_back(Combination{d, c, b});
        }
    // No fit, or several, settles nothing, so the line keeps its old values.
    if (passing.size() != 1) continue;
    t.debit = passing.front().debit;
    t.credit = passing.front().credit;
    t.balance = passing.front().balance;
    // The remark starts with a semicolon to follow an older note; trimming removes it when there
    // is none.
    t.note = trimmed_note(without_mismatch(t.note) + REPAIR_REMARK);
    ++repaired;
  }
  if (repaired == 0) return 0;

  // A changed balance alters what later lines are compared with, so old verdicts, notes and
  // warnings on every line must go before the new check.
  for (const auto& t : st.txns) {
    t->balance_ok = false;
    t->note = without_mismatch(t->note);
  }
  QStringList kept;
  for (const QString& w : st.warnings)
    if (!w.contains(FAILURE_MARKER)) kept << w;
  st.warnings = kept;
  _validate_balances(st);
  validate::validate(st);
  st.warnings << QString::number(repaired) + RESULT_WARNING;
  return repaired;
}

}  // namespace zel::extractor
