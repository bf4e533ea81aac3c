#include "zel/extractor/pass/layer_judge.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <map>

#include "zel/checks/validate.h"
#include "zel/extractor/basics/words.h"
#include "zel/extractor/layout/amount_words.h"
#include "zel/extractor/lines/balances.h"
#include "zel/statement/parse_utils.h"

namespace zel::extractor {

namespace {

// A page is a picture under its layer when pictures cover this share of it.
constexpr double PICTURE_SHARE = 0.5;

// The statement's lines make the totals and counts it prints: true or false
// where it prints some, absent where it prints none.
std::optional<bool> makes_printed_totals(const models::Statement& st) {
  const models::PrintedFigures& printed = st.printed;
  if (!printed.debits && !printed.credits && !printed.debit_count && !printed.credit_count) return std::nullopt;
  Decimal debits, credits;
  int debit_lines = 0, credit_lines = 0;
  for (const auto& t : st.txns) {
    debits += t->debit;
    credits += t->credit;
    debit_lines += (t->debit.sign() > 0);
    credit_lines += (t->credit.sign() > 0);
  }
  const auto same = [](const std::optional<Decimal>& printed_total, const Decimal& read) {
    return !printed_total || (*printed_total - read).abs() < validate::TOL;
  };
  return same(printed.debits, debits) && same(printed.credits, credits) &&
         (!printed.debit_count || *printed.debit_count == debit_lines) &&
         (!printed.credit_count || *printed.credit_count == credit_lines);
}

bool prints_balances(const models::Statement& st) {
  return std::any_of(st.txns.begin(), st.txns.end(), [](const auto& t) { return t->balance.has_value(); });
}

// The line checks out against the running balance by an amount that was read.
bool proven(const models::StatementTxn& t) { return t.balance_ok == true && _amount_read(t); }

// The lines on each page (from 1) that pass the test.
template <typename Test>
std::map<int, int> lines_by_page(const models::Statement& st, Test passes) {
  std::map<int, int> out;
  for (const auto& t : st.txns)
    if (passes(*t)) ++out[t->page];
  return out;
}

// The page's printed lines that start with a date or carry an amount: the
// rows of a table without a balance column, however its layer misread them.
int row_like_lines(textlayer::Document& doc, int pno) {
  int rows = 0;
  for (const Line& line : _group_lines(_text_page_words(textlayer::Page{&doc, pno}))) {
    const bool dated = parse_utils::find_date_prefix(_line_text(line)).first.has_value();
    rows += dated || std::any_of(line.begin(), line.end(), [](const Word& w) { return is_amount_word(w.text); });
  }
  return rows;
}

}  // namespace

double _picture_share(textlayer::Document& doc, int pno) {
  const auto [width, height] = doc.page_size(pno);
  double pictures = 0;
  for (const textlayer::Box& b : doc.images(pno)) pictures += std::abs((b.x1 - b.x0) * (b.bottom - b.top));
  return width * height > 0 ? pictures / (width * height) : 0.0;
}

bool _line_holds(const models::StatementTxn& t) {
  if (!t.date.isValid() || (t.debit.sign() > 0) == (t.credit.sign() > 0)) return false;
  for (const char* marker : {validate::DIRECTION_UNKNOWN, validate::AMOUNT_NOT_READ, validate::AMOUNT_NOT_READ_LOWER,
                             validate::DATE_NOT_READ, validate::DATE_NOT_READ_LOWER, "amount missing"})
    if (t.note->contains(QLatin1String(marker))) return false;
  return true;
}

std::set<int> _layer_pages_in_doubt(const models::Statement& st, textlayer::Document& doc) {
  std::set<int> out;
  if (st.txns.empty()) return out;
  const bool balances = prints_balances(st);
  const bool totals_unmade = !balances && makes_printed_totals(st) == false;
  const std::map<int, int> read = lines_by_page(st, [](const auto&) { return true; });
  const std::map<int, int> holding = lines_by_page(st, balances ? proven : _line_holds);
  std::set<int> from_layer;
  for (const auto& t : st.txns)
    if (t->source == QLatin1String("text")) from_layer.insert(t->page);
  for (int page : from_layer) {
    try {
      const int lines = read.at(page);
      const auto held = holding.find(page);
      const bool all_held = held != holding.end() && held->second == lines;
      // Where the balance proves every line of the page, nothing there is misread.
      if (balances && all_held) continue;
      if (_picture_share(doc, page - 1) < PICTURE_SHARE) continue;
      const bool misread = balances || !all_held || row_like_lines(doc, page - 1) > lines;
      if (totals_unmade || misread) out.insert(page - 1);
    } catch (const textlayer::ReaderError&) {
      // A page that cannot be taken apart again keeps the layer's reading.
    }
  }
  return out;
}

std::set<int> _pages_ocr_reads_better(const models::Statement& layer, const models::Statement& ocr,
                                      const std::set<int>& in_doubt) {
  const bool balances = prints_balances(layer) || prints_balances(ocr);
  if (!balances) {
    const std::optional<bool> layer_totals = makes_printed_totals(layer), ocr_totals = makes_printed_totals(ocr);
    if (ocr_totals == true && layer_totals == false) return in_doubt;
    if (layer_totals == true && ocr_totals == false) return {};
  }
  const std::map<int, int> by_layer = lines_by_page(layer, balances ? proven : _line_holds);
  const std::map<int, int> by_ocr = lines_by_page(ocr, balances ? proven : _line_holds);
  const auto held = [](const std::map<int, int>& by_page, int page) {
    const auto it = by_page.find(page);
    return it == by_page.end() ? 0 : it->second;
  };
  std::set<int> out;
  for (int pno : in_doubt)
    if (held(by_ocr, pno + 1) > held(by_layer, pno + 1)) out.insert(pno);
  return out;
}

QString _layer_replaced_warning(const std::set<int>& pages, const models::Statement& layer) {
  QStringList named;
  for (int pno : pages) named << QString::number(pno + 1);
  if (prints_balances(layer))
    return QStringLiteral("Page(s) %1: the PDF's text under the page's picture does not agree with its running "
                          "balance, so the page was read by OCR instead.")
        .arg(named.join(QStringLiteral(", ")));
  return QStringLiteral("Page(s) %1: the PDF's text under the page's picture misreads it, so the page was read by "
                        "OCR instead - with no running balance to check them, compare its lines with the statement.")
      .arg(named.join(QStringLiteral(", ")));
}

}  // namespace zel::extractor
