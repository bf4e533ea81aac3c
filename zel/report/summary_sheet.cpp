// The first sheet: statement facts, counts by status, the bank
// reconciliation statement, posting actions and warnings.
#include <QDateTime>

#include "zel/report/sheets.h"
#include "zel/report/styles.h"

namespace zel::report {
namespace {

using reconcile::ReconResult;

const Font TITLE_FONT{true, QStringLiteral("1F3A5F"), 14};
const Font SECTION_FONT{true, QStringLiteral("1F3A5F"), 12};
const Font WARNING_FONT{true, QStringLiteral("9C2B2B"), std::nullopt};
const Font BOLD{true, {}, std::nullopt};

void put(Sheet& ws, int row, int col, const Value& value) { cell(ws, row, col).value = value; }

void put_font(Sheet& ws, int row, int col, const Value& value, const Font& font) {
  put(ws, row, col, value);
  restyle(ws, row, col, [&font](Style& s) { s.font = font; });
}

void put_money(Sheet& ws, int row, const std::optional<Decimal>& amount) {
  put(ws, row, 2, cell_value(f(amount)));
  restyle(ws, row, 2, [](Style& s) { s.number_format = MONEY; });
}

QString file_name(const QString& path) {
  const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
  return path.mid(cut + 1);
}

// "12  (₹ 1,234,567.50)"
QString count_and_sum(std::size_t count, const Decimal& sum) {
  return QString::number(count) + QStringLiteral("  (\u20B9 ") + sum.fixed(2, true) + u')';
}

bool present(const std::optional<QString>& text) { return text && !text->isEmpty(); }

int write_facts(Sheet& ws, const models::Statement& st, const ReportMeta& meta) {
  const auto& lines = st.txns;
  QString period = QStringLiteral("-");
  if (!lines.empty())
    period = lines.front()->date.toString(QStringLiteral("dd-MM-yyyy")) + QStringLiteral(" to ") +
             lines.back()->date.toString(QStringLiteral("dd-MM-yyyy"));
  QStringList ocr;
  for (int page : st.ocr_pages) ocr.append(QString::number(page));
  int passing = 0;
  bool failing = false;
  for (const auto& t : lines) {
    if (t->balance_ok == true) ++passing;
    if (t->balance_ok == false) failing = true;
  }

  const std::vector<std::pair<QString, Value>> facts = {
      {QStringLiteral("Statement file"), file_name(st.file)},
      {QStringLiteral("Bank (detected)"), st.bank},
      {QStringLiteral("Account no."), st.account_no},
      {QStringLiteral("Tally company"), present(meta.company) ? *meta.company : QStringLiteral("-")},
      {QStringLiteral("Tally bank ledger"), present(meta.bank_ledger) ? *meta.bank_ledger : QStringLiteral("-")},
      {QStringLiteral("Statement period"), period},
      {QStringLiteral("Pages read by OCR"), ocr.isEmpty() ? QStringLiteral("none (text PDF)") : ocr.join(u", ")},
      {QStringLiteral("Generated"), QDateTime::currentDateTime().toString(QStringLiteral("dd-MM-yyyy HH:mm"))},
  };
  int row = 3;
  for (const auto& [label, value] : facts) {
    put_font(ws, row, 1, label, BOLD);
    put(ws, row++, 2, value);
  }
  ++row;  // the one entry without a label
  const std::vector<std::pair<QString, std::optional<Decimal>>> amounts = {
      {QStringLiteral("Opening balance (bank)"), st.opening_balance},
      {QStringLiteral("Total withdrawals"), st.total_debit()},
      {QStringLiteral("Total deposits"), st.total_credit()},
      {QStringLiteral("Closing balance (bank)"), st.closing_balance},
  };
  for (const auto& [label, amount] : amounts) {
    put_font(ws, row, 1, label, BOLD);
    put(ws, row, 2, cell_value(f(amount)));
    if (amount) restyle(ws, row, 2, [](Style& s) { s.number_format = MONEY; });
    ++row;
  }
  put_font(ws, row, 1, QStringLiteral("Transactions extracted"), BOLD);
  put(ws, row++, 2, static_cast<qint64>(lines.size()));
  put_font(ws, row, 1, QStringLiteral("Rows passing running-balance check"), BOLD);
  put(ws, row, 2, QString::number(passing) + QStringLiteral(" of ") + QString::number(lines.size()));
  set_fill(ws, row, 2, failing ? BAD : GOOD);
  return row + 1;
}

int write_reconciliation(Sheet& ws, int row, const ReconResult& res, const ReportMeta& meta,
                         const models::Statement& st) {
  put_font(ws, ++row, 1, QStringLiteral("Reconciliation"), SECTION_FONT);
  ++row;
  for (const auto& [status, label] : STATUS_TEXT) {
    const auto rows = res.by_status(status);
    Decimal sum;
    for (const models::Match* m : rows) sum += m->txn->amount();
    put(ws, row, 1, label);
    put(ws, row, 2, count_and_sum(rows.size(), sum));
    set_fill(ws, row, 2, *status_fill(status));
    ++row;
  }
  Decimal uncleared_sum;
  Decimal unc_in;
  Decimal unc_out;
  for (const auto& e : res.uncleared) {
    uncleared_sum += e->amount;
    if (e->direction == u"in") unc_in += e->amount;
    if (e->direction == u"out") unc_out += e->amount;
  }
  put(ws, row, 1, QStringLiteral("In books but not in bank (uncleared)"));
  put(ws, row++, 2, count_and_sum(res.uncleared.size(), uncleared_sum));

  put_font(ws, ++row, 1, QStringLiteral("Bank Reconciliation Statement"), SECTION_FONT);
  ++row;
  Decimal bank_cr;
  Decimal bank_dr;
  for (const models::Match& m : res.matches) {
    if (m.status != reconcile::NEW_VOUCHER && m.status != reconcile::REVIEW) continue;
    bank_cr += m.txn->credit;
    bank_dr += m.txn->debit;
  }
  std::vector<std::pair<QString, std::optional<Decimal>>> lines = {
      {QStringLiteral("Balance as per bank statement"), st.closing_balance},
      {QStringLiteral("Add: deposits in books, not yet credited by bank"), unc_in},
      {QStringLiteral("Less: cheques/payments in books, not yet debited by bank"), -unc_out},
      {QStringLiteral("Less: credits in bank, not yet in books"), -bank_cr},
      {QStringLiteral("Add: debits in bank, not yet in books"), bank_dr},
      {QStringLiteral("Balance as per books (expected, before posting)"), res.book_balance_expected},
  };
  if (meta.book_balance_before)
    lines.emplace_back(QStringLiteral("Balance as per Tally (before posting)"), meta.book_balance_before);
  if (res.book_balance_expected)
    lines.emplace_back(QStringLiteral("Balance as per books after posting new vouchers (expected)"),
                       *res.book_balance_expected + bank_cr - bank_dr);
  if (meta.book_balance_after)
    lines.emplace_back(QStringLiteral("Balance as per Tally (after posting)"), meta.book_balance_after);
  for (const auto& [label, amount] : lines) {
    if (label.startsWith(u"Balance")) put_font(ws, row, 1, label, BOLD);
    else put(ws, row, 1, label);
    put_money(ws, row++, amount);
  }

  if (meta.book_balance_before && res.book_balance_expected) {
    const Decimal diff = *meta.book_balance_before - *res.book_balance_expected;
    put_font(ws, row, 1, QStringLiteral("Difference (should be 0.00)"), BOLD);
    put_money(ws, row, diff);
    set_fill(ws, row, 2, diff.abs() < Decimal::from_text(u"0.01") ? GOOD : BAD);
    ++row;
  }
  return row;
}

}  // namespace

QStringList shown_warnings(const ReportInput& input) {
  QStringList warnings = input.statement.warnings;
  for (const QString& problem : input.problems)
    if (!input.statement.warnings.contains(problem)) warnings.append(problem);
  return warnings;
}

void write_summary(Workbook& wb, const ReportInput& input) {
  const models::Statement& st = input.statement;
  Sheet& ws = add_sheet(wb, QStringLiteral("Summary"));
  ws.widths[1] = 58;
  ws.widths[2] = 40;
  put_font(ws, 1, 1, QStringLiteral("Bank Statement \u2192 Tally Reconciliation"), TITLE_FONT);

  int row = write_facts(ws, st, input.meta);
  if (input.recon) row = write_reconciliation(ws, row, *input.recon, input.meta, st);

  if (input.meta.actions && !input.meta.actions->empty()) {
    put_font(ws, ++row, 1, QStringLiteral("Posted to Tally"), SECTION_FONT);
    ++row;
    for (const auto& [label, text] : *input.meta.actions) {
      put(ws, row, 1, label);
      put(ws, row++, 2, text);
    }
  }

  const QStringList warnings = shown_warnings(input);
  if (!warnings.isEmpty()) {
    put_font(ws, ++row, 1, QStringLiteral("Warnings"), WARNING_FONT);
    ++row;
    for (const QString& warning : warnings) {
      put(ws, row, 1, warning);
      restyle(ws, row, 1, [](Style& s) { s.alignment = Alignment{{}, true}; });
      ws.merges.push_back({row, 1, row, 2});
      ws.heights[row] = 30;
      ++row;
    }
  }
}

}  // namespace zel::report
