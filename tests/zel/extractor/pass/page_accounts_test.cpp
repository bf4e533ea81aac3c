// Every page of a statement ends read, recognised as a page without a table,
// or named in a warning; a text layer is trusted only when it reads like a
// statement's text; and every figure the statement prints about itself is read
// and compared with its lines. Generated statements; the scans are read by the
// real OCR engine.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "tests/support/qt_print.h"
#include "tests/support/reading_faults.h"
#include "tests/support/statement_layouts.h"
#include "zel/checks/gaps.h"
#include "zel/checks/printed_check.h"
#include "zel/errors.h"
#include "zel/extractor/extract.h"
#include "zel/extractor/pass/page_accounts.h"

namespace zel::extractor {
namespace {

Decimal dec(const char* text) { return *Decimal::parse(text); }

class AccountedPages : public testing::Test {
 protected:
  // dpi: the OCR resolution; 200 reads the generated scans' 8 pt print well and in less time.
  models::Statement read(const QString& path, int dpi = 300) {
    models::Statement st =
        extract(path, std::nullopt, QStringLiteral("auto"), dpi, std::nullopt, QStringLiteral("eng"), {});
    gaps::insert_gaps(st);
    return st;
  }
  QString text_pdf(const std::vector<fixtures::Page>& pages) {
    const QString path = dir.filePath(QStringLiteral("s%1.pdf").arg(++files));
    fixtures::write_text_pdf(path, pages);
    return path;
  }
  QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

  QTemporaryDir dir;
  int files = 0;
};

QStringList issue_codes(const models::Statement& st) {
  QStringList out;
  for (const auto& i : st.issues) out << i.code;
  return out;
}

std::vector<const models::StatementTxn*> placeholders(const models::Statement& st) {
  std::vector<const models::StatementTxn*> out;
  for (const auto& t : st.txns)
    if (gaps::is_gap(*t)) out.push_back(t.get());
  return out;
}

// Pages whose hidden layer is glyph numbers hold no statement text, however
// many of its characters are letters and digits: they are read by OCR.
TEST_F(AccountedPages, GlyphNumberLayerOverAScanIsReadByOcr) {
  fixtures::Layout layout;
  layout.pages = 2;
  layout.lines = 20;
  const fixtures::GeneratedStatement gen = fixtures::make_statement(layout, 11);
  fixtures::write_scan_over_glyph_numbers(path("layered.pdf"), gen.pages, {false, true});
  const models::Statement st = read(path("layered.pdf"), 200);
  EXPECT_EQ(st.ocr_pages, (std::vector<int>{1, 2}));
  ASSERT_EQ(st.txns.size(), gen.truth.size());
  for (std::size_t i = 0; i < st.txns.size(); ++i) {
    EXPECT_EQ(st.txns[i]->balance, gen.truth[i].balance) << i;
    EXPECT_EQ(st.txns[i]->balance_ok, true) << i;
  }
  EXPECT_TRUE(st.pages_unread.empty());
}

// Pages drawn from fonts without a Unicode map, as outlines with no picture:
// their layer is letters without meaning, so they are read by OCR, every line.
TEST_F(AccountedPages, PagesOverALayerOfUnmappedGlyphsAreReadByOcr) {
  fixtures::Layout layout;
  layout.pages = 3;
  layout.lines = 30;
  const fixtures::GeneratedStatement gen = fixtures::make_statement(layout, 23);
  fixtures::write_outlines_over_unmapped_layer(path("unmapped.pdf"), gen.pages, {false, true, true});
  const models::Statement st = read(path("unmapped.pdf"), 200);
  EXPECT_EQ(st.ocr_pages, (std::vector<int>{2, 3}));
  ASSERT_EQ(st.txns.size(), gen.truth.size());
  for (std::size_t i = 0; i < st.txns.size(); ++i) {
    EXPECT_EQ(st.txns[i]->balance, gen.truth[i].balance) << i;
    EXPECT_EQ(st.txns[i]->balance_ok, true) << i;
  }
  EXPECT_TRUE(st.pages_unread.empty());
}

// Which pages that gave no line are read again by OCR: those between pages
// that gave lines, and those after them while the printed closing is not
// reached or whose layer is not text. A page before the table, one whose layer
// holds the table's figures, one OCR read already, or one without a picture
// whose layer reads like text, is not.
TEST(PagesToOcrInstead, BetweenReadPagesOrWhileTheClosingIsUnreached) {
  const auto page = [](bool text, int figures = 0, bool ocr = false, bool picture = true) {
    PageSeen seen;
    seen.ink = true;
    seen.picture = picture;
    seen.reads_like_text = text;
    seen.table_figures = figures;
    seen.ocr = ocr;
    return seen;
  };
  struct Case {
    std::map<int, PageSeen> seen;
    bool closing_unreached;
    std::set<int> again;
    const char* why;
  };
  const std::set<int> with_lines = {2, 4};
  const Case cases[] = {
      {{{3, page(true)}}, false, {3}, "between pages that gave lines"},
      {{{3, page(true, 2)}}, false, {}, "its layer holds the table's figures"},
      {{{3, page(false, 0, true)}}, false, {}, "read by OCR already"},
      {{{5, page(true)}}, false, {}, "after the table, text, the closing reached"},
      {{{5, page(true)}, {6, page(true)}}, true, {5, 6}, "after the table while the closing is unreached"},
      {{{5, page(false)}}, false, {5}, "after the table, a layer that is not text"},
      {{{1, page(false)}}, true, {}, "before the table"},
      {{{3, page(true, 0, false, false)}}, true, {}, "no picture, a layer of text: it shows what it holds"},
      {{{3, page(false, 0, false, false)}}, false, {3}, "no picture, a layer that is not text"},
  };
  for (const Case& c : cases) EXPECT_EQ(_pages_to_ocr_instead(c.seen, with_lines, c.closing_unreached), c.again) << c.why;
  EXPECT_TRUE(_pages_to_ocr_instead({{3, page(false)}}, {}, true).empty()) << "no page gave a line";
}

// A page between pages that gave lines whose text layer holds glyph numbers
// and no picture: its layer holds no date or amount, so it is read by OCR,
// which reads the junk its glyphs draw here: nothing read, and it is named.
TEST_F(AccountedPages, APageBetweenReadPagesThatGivesNoLineIsNamed) {
  const models::Statement st = read(text_pdf({fixtures::statement_page(0, 10),
                                               fixtures::glyph_numbers_page(fixtures::statement_page(1, 10)),
                                               fixtures::statement_page(2, 10)}),
                                    200);
  EXPECT_EQ(st.ocr_pages, std::vector<int>{2});
  EXPECT_EQ(st.pages_unread, std::set<int>{2});
  EXPECT_EQ(st.warnings.filter(QStringLiteral("page 2: no lines read")).size(), 1);
  EXPECT_TRUE(issue_codes(st).contains(QStringLiteral("page")));
  for (const auto& t : st.txns) EXPECT_NE(t->page, 2);
}

// A statement whose last page holds glyph numbers: outside the pages read,
// yet not a page without a table, so it is named too.
TEST_F(AccountedPages, ATrailingPageThatIsNotTextIsNamed) {
  const models::Statement st = read(
      text_pdf({fixtures::statement_page(0, 10), fixtures::glyph_numbers_page(fixtures::statement_page(1, 10))}));
  EXPECT_EQ(st.pages_unread, std::set<int>{2});
  EXPECT_EQ(issue_codes(st).count(QStringLiteral("page")), 1);
}

// A cover and a terms page without a table are pages without a table, not losses.
TEST_F(AccountedPages, CoverAndTermsPagesAreNotNamed) {
  fixtures::Page cover, terms;
  cover.texts.push_back({QStringLiteral("Statement of your savings account with us"), 40, 100});
  cover.texts.push_back({QStringLiteral("Customer name and address are printed below for your reference"), 40, 120});
  for (int i = 0; i < 20; ++i)
    terms.texts.push_back({QStringLiteral("Please examine this statement and report any error within thirty days"), 40,
                           100.0 + i * 14});
  const models::Statement st = read(text_pdf({cover, fixtures::statement_page(0, 10), terms}));
  EXPECT_EQ(st.txns.size(), 10u);
  EXPECT_TRUE(st.pages_unread.empty());
  EXPECT_FALSE(issue_codes(st).contains(QStringLiteral("page")));
}

const QStringList UNRELATED_LAYER = {
    QStringLiteral("This copy was prepared by the branch for the account holder"),
    QStringLiteral("Please keep it with your records and contact your branch for any help"),
};

// A page image of the table under a text layer of other text, between text
// pages that gave lines: the layer holds no date or amount in the table's
// columns, so the page is read by OCR in its place among the others.
TEST_F(AccountedPages, APageWhoseTextHoldsNoTableIsReadByOcr) {
  fixtures::Layout layout;
  layout.pages = 3;
  layout.lines = 36;
  const fixtures::GeneratedStatement gen = fixtures::make_statement(layout, 17);
  fixtures::write_text_pdf_with_covered_scan(path("covered.pdf"), gen.pages, 1, UNRELATED_LAYER);
  const models::Statement st = read(path("covered.pdf"), 200);
  EXPECT_EQ(st.ocr_pages, std::vector<int>{2});
  ASSERT_EQ(st.txns.size(), gen.truth.size());
  for (std::size_t i = 0; i < st.txns.size(); ++i) {
    EXPECT_EQ(st.txns[i]->date, gen.truth[i].date) << i;
    EXPECT_EQ(st.txns[i]->balance, gen.truth[i].balance) << i;
    EXPECT_EQ(st.txns[i]->balance_ok, true) << i;
  }
  EXPECT_TRUE(st.pages_unread.empty());
  EXPECT_TRUE(st.warnings.filter(QStringLiteral("no lines read")).isEmpty()) << st.warnings.join(u'\n').toStdString();
}

// The same page showing a notice, not the table: OCR finds no line either,
// and the page stays named.
TEST_F(AccountedPages, APageThatOcrReadsNoLineFromEitherStaysNamed) {
  fixtures::Page notice;
  notice.texts.push_back({QStringLiteral("Notice to our customers"), 60, 100, 16});
  notice.texts.push_back({QStringLiteral("Our branch will remain closed on account of the annual audit"), 60, 140, 11});
  fixtures::write_text_pdf_with_covered_scan(
      path("notice.pdf"), {fixtures::statement_page(0, 10), notice, fixtures::statement_page(2, 10)}, 1,
      UNRELATED_LAYER);
  const models::Statement st = read(path("notice.pdf"), 200);
  EXPECT_EQ(st.ocr_pages, std::vector<int>{2});
  EXPECT_EQ(st.pages_unread, std::set<int>{2});
  EXPECT_EQ(st.warnings.filter(QStringLiteral("page 2: no lines read")).size(), 1);
  EXPECT_EQ(st.txns.size() - placeholders(st).size(), 20u);
}

fixtures::Layout newest_first_layout() {
  fixtures::Layout layout;
  layout.newest_first = true;
  layout.pages = 2;
  layout.lines = 20;
  return layout;
}

// "Opening Balance as on <date>" and "Closing Balance as on <date>" under a
// newest-first table are read and agree with the lines.
TEST_F(AccountedPages, BalancesPrintedBelowTheTableAreReadAndCompared) {
  fixtures::GeneratedStatement gen = fixtures::make_statement(newest_first_layout(), 5);
  fixtures::print_balances_below_table(gen);
  const models::Statement st = read(text_pdf(gen.pages));
  ASSERT_EQ(st.txns.size(), gen.truth.size());
  EXPECT_EQ(st.printed.opening, gen.opening);
  EXPECT_EQ(st.printed.closing, gen.truth.back().balance);
  const auto compared = validate::compare_printed(st);
  ASSERT_EQ(compared.size(), 2u);
  for (const auto& c : compared) EXPECT_TRUE(c.agrees) << c.figure;
  EXPECT_TRUE(placeholders(st).empty());
  EXPECT_FALSE(issue_codes(st).contains(QStringLiteral("printed")));
}

// The two oldest lines lost from the last page: the printed opening shows
// them missing before the first line read, as one located placeholder.
TEST_F(AccountedPages, OldestLinesLostShowAsAGapBeforeTheFirstLine) {
  fixtures::GeneratedStatement gen = fixtures::make_statement(newest_first_layout(), 5);
  fixtures::drop_last_rows(gen, 2);
  fixtures::print_balances_below_table(gen);
  const models::Statement st = read(text_pdf(gen.pages));
  ASSERT_EQ(st.txns.size(), gen.truth.size() - 2 + 1);
  const auto gaps_found = placeholders(st);
  ASSERT_EQ(gaps_found.size(), 1u);
  EXPECT_EQ(st.txns.front().get(), gaps_found[0]);
  EXPECT_EQ(gaps_found[0]->idx, gaps::GAP_BASE);
  EXPECT_EQ(*gaps_found[0]->balance, gen.truth[1].balance);
  EXPECT_TRUE(issue_codes(st).contains(QStringLiteral("printed")));
}

// The newest rows missing from the print, every page read and every running
// balance checked: the printed closing is what disagrees, and no line is
// invented after the last one.
TEST_F(AccountedPages, AClosingTheReadLinesDoNotReachIsTheFiguresDisagreement) {
  fixtures::Layout layout;
  layout.pages = 2;
  layout.lines = 20;
  fixtures::GeneratedStatement gen = fixtures::make_statement(layout, 8);
  fixtures::drop_last_rows(gen, 3);
  fixtures::print_balances_below_table(gen);
  const models::Statement st = read(text_pdf(gen.pages));
  EXPECT_TRUE(placeholders(st).empty());
  ASSERT_EQ(st.txns.size(), gen.truth.size() - 3);
  for (const auto& t : st.txns) EXPECT_EQ(t->balance_ok, true) << t->idx;
  QStringList printed;
  for (const auto& i : st.issues)
    if (i.code == QLatin1String("printed")) printed << i.message;
  ASSERT_EQ(printed.size(), 1);
  EXPECT_TRUE(printed[0].endsWith(
      QStringLiteral("though every running balance checks - check this figure against the PDF")))
      << printed[0].toStdString();
}

std::vector<fixtures::PrintedRow> summary_rows() {
  return {
      {"01/04/2024", "OPENING BALANCE", "", "", "10,000.00"},
      {"02/04/2024", "UPI/RENT/APRIL", "2,000.00", "", "8,000.00"},
      {"03/04/2024", "UPI REVERSAL RENT", "-2,000.00", "", "10,000.00"},
      {"04/04/2024", "NEFT ACME TRADERS", "", "5,000.00", "15,000.00"},
      {"05/04/2024", "ATM CASH", "1,500.00", "", "13,500.00"},
  };
}

// Totals and counts of a summary footer: a reversal printed as a negative
// withdrawal is a deposit to the books, and the totals compare as printed.
TEST_F(AccountedPages, SummaryFooterTotalsCompareAsPrinted) {
  struct Case {
    const char* values;
    bool agrees;
  };
  const Case cases[] = {
      {"10,000.00 3 1 1,500.00 5,000.00 13,500.00", true},
      {"10,000.00 3 1 1,600.00 5,000.00 13,500.00", false},
  };
  for (const Case& c : cases) {
    const models::Statement st = read(text_pdf({fixtures::plain_statement_page(
        summary_rows(), {QStringLiteral("STATEMENT SUMMARY :-"),
                         QStringLiteral("Opening Balance Dr Count Cr Count Debits Credits Closing Bal"),
                         QString::fromLatin1(c.values)})}));
    ASSERT_EQ(st.txns.size(), 4u) << c.values;
    EXPECT_EQ(st.txns[1]->credit, dec("2000.00"));
    EXPECT_EQ(st.printed.debit_count, 3);
    EXPECT_EQ(st.printed.credit_count, 1);
    EXPECT_EQ(st.printed.closing, dec("13500.00"));
    const auto compared = validate::compare_printed(st);
    ASSERT_EQ(compared.size(), 6u);
    for (const auto& f : compared)
      EXPECT_EQ(f.agrees, c.agrees || f.figure != QLatin1String("withdrawals")) << f.figure.toStdString() << c.values;
    if (c.agrees)
      EXPECT_EQ(compared[2].note,
                "1 reversal(s) printed as negative amounts (2,000.00) are read on the side they move the balance to; "
                "compared as printed");
    EXPECT_EQ(issue_codes(st).contains(QStringLiteral("printed")), !c.agrees) << c.values;
  }
}

// A row under the last line that prints the totals of the withdrawal and
// deposit columns and the last balance, under words of the bank's own, is
// the statement's totals, not a line; a last line whose amounts happen to
// be those sums moves the balance, and stays a line.
TEST_F(AccountedPages, ARowOfTheColumnsTotalsUnderTheLastLineIsNoLine) {
  struct Case {
    fixtures::PrintedRow last;
    std::size_t lines;
  };
  const Case cases[] = {
      {{"", "Figures for the period", "3,500.00", "8,000.00", "14,500.00"}, 4},
      {{"07/04/2024", "TRANSFER TO RD", "3,500.00", "", "11,000.00"}, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.last.narration.toStdString());
    std::vector<fixtures::PrintedRow> rows = {
        {"01/04/2024", "OPENING BALANCE", "", "", "10,000.00"},
        {"02/04/2024", "UPI/RENT/APRIL", "2,000.00", "", "8,000.00"},
        {"04/04/2024", "NEFT ACME TRADERS", "", "5,000.00", "13,000.00"},
        {"05/04/2024", "ATM CASH", "1,500.00", "", "11,500.00"},
        {"06/04/2024", "SALARY", "", "3,000.00", "14,500.00"},
    };
    rows.push_back(c.last);
    const models::Statement st = read(text_pdf({fixtures::plain_statement_page(rows)}));
    ASSERT_EQ(st.txns.size(), c.lines) << st.warnings.join(u'\n').toStdString();
    for (const auto& t : st.txns) EXPECT_EQ(t->status, QStringLiteral("ok")) << t->idx;
    if (c.lines == 4) {
      EXPECT_EQ(st.printed.debits, dec("3500.00"));
      EXPECT_EQ(st.printed.credits, dec("8000.00"));
      for (const auto& f : validate::compare_printed(st)) EXPECT_TRUE(f.agrees) << f.figure.toStdString();
    }
  }
}

// A payment, its reversal and the payment again: the two payments print alike
// and return to one balance, and the chain proves each of them.
TEST_F(AccountedPages, PayReversePayIsNotTakenForACopy) {
  const models::Statement st = read(text_pdf({fixtures::plain_statement_page({
      {"01/04/2024", "OPENING BALANCE", "", "", "10,000.00"},
      {"02/04/2024", "UPI/PAYTM/FUEL STATION", "500.00", "", "9,500.00"},
      {"02/04/2024", "UPI/PAYTM/FUEL STATION REV", "", "500.00", "10,000.00"},
      {"02/04/2024", "UPI/PAYTM/FUEL STATION", "500.00", "", "9,500.00"},
      {"03/04/2024", "NEFT ACME TRADERS", "", "1,000.00", "10,500.00"},
  })}));
  ASSERT_EQ(st.txns.size(), 4u);
  EXPECT_FALSE(issue_codes(st).contains(QStringLiteral("duplicate")));
  for (const auto& t : st.txns) EXPECT_EQ(t->status, QStringLiteral("ok")) << t->idx;
}

// A co-operative bank's print: a balance only on the day's last line.
TEST_F(AccountedPages, DayEndBalancesProveTheDaysLines) {
  const models::Statement st = read(text_pdf({fixtures::plain_statement_page({
      {"01/04/2024", "OPENING BALANCE", "", "", "10,000.00"},
      {"02/04/2024", "CASH WITHDRAWAL", "100.00", "", ""},
      {"02/04/2024", "CLEARING CHQ 4512", "", "300.00", ""},
      {"02/04/2024", "SB INTEREST", "50.00", "", "10,150.00"},
      {"03/04/2024", "TRANSFER TO RD", "200.00", "", "9,950.00"},
  })}));
  ASSERT_EQ(st.txns.size(), 4u);
  for (const auto& t : st.txns) {
    EXPECT_EQ(t->balance_ok, true) << t->idx;
    EXPECT_EQ(t->status, QStringLiteral("ok")) << t->idx;
  }
}

// A scanned form is no statement: the reading ends after the first OCR of
// its page, with the user's words.
TEST_F(AccountedPages, AScannedFormEndsAsNotAStatement) {
  fixtures::Page form;
  form.texts.push_back({QStringLiteral("REQUEST FOR A NEW CHEQUE BOOK"), 60, 100, 16});
  int y = 160;
  for (const char* field : {"Name of the account holder", "Customer ID", "Branch", "Number of leaves", "Signature"}) {
    form.texts.push_back({QString::fromLatin1(field), 60, double(y), 11});
    form.lines.push_back(QLineF(260, y + 2, 520, y + 2));
    y += 40;
  }
  fixtures::write_scanned_pdf(path("form.pdf"), {form});
  try {
    read(path("form.pdf"));
    FAIL() << "a form was read as a statement";
  } catch (const Error& e) {
    EXPECT_TRUE(e.message().startsWith(QStringLiteral("This file doesn't look like a bank statement"))) << e.message().toStdString();
  }
}

// A page whose text cannot be read costs that page, named, not the statement.
TEST_F(AccountedPages, ADamagedPageIsNamedAndTheOthersAreRead) {
  fixtures::write_pdf_with_damaged_page(
      path("damaged.pdf"), {fixtures::statement_page(0, 10), fixtures::statement_page(1, 10), fixtures::statement_page(2, 10)},
      1);
  const models::Statement st = read(path("damaged.pdf"));
  int read_lines = 0;
  for (const auto& t : st.txns) {
    EXPECT_NE(t->page, 2);
    read_lines += !gaps::is_gap(*t);
  }
  EXPECT_EQ(read_lines, 20);
  EXPECT_EQ(st.warnings.filter(QStringLiteral("Page 2 could not be read - this part of the PDF file is damaged")).size(), 1) << st.warnings.join(u'\n').toStdString();
}

// A page whose content damage leaves nothing drawn, between pages that gave
// lines: its drawing shows nothing its layer lacks, so it is not read by OCR,
// and it is named by its damage. A page that draws nothing without damage is
// a blank page, and is not named.
TEST_F(AccountedPages, APageEmptiedByDamageIsNamed) {
  fixtures::write_pdf_with_overwritten_content(
      path("emptied.pdf"),
      {fixtures::statement_page(0, 10), fixtures::statement_page(1, 10), fixtures::Page{},
       fixtures::statement_page(2, 10)},
      {false, true, false, false});
  const models::Statement st = read(path("emptied.pdf"));
  EXPECT_TRUE(st.ocr_pages.empty());
  const QStringList damaged = st.warnings.filter(QStringLiteral("could not be read - this part of the PDF file is damaged"));
  ASSERT_EQ(damaged.size(), 1) << st.warnings.join(u'\n').toStdString();
  EXPECT_TRUE(damaged[0].startsWith(QStringLiteral("Page 2 "))) << damaged[0].toStdString();
  EXPECT_EQ(st.txns.size() - placeholders(st).size(), 20u);
}

// A run of damage through a page's content that the text layer's reader
// gives up at: the drawing of the page goes on past it, so the page alone is
// read by OCR and its rows below the damage come back, proven by the
// balances; the rows the damage overwrote are missing lines.
TEST_F(AccountedPages, APageCutShortByDamageIsReadByOcr) {
  const std::vector<fixtures::Page> pages = {fixtures::statement_page(0, 10), fixtures::statement_page(1, 10),
                                             fixtures::statement_page(2, 10)};
  fixtures::write_pdf_with_unknown_operators(path("cut.pdf"), pages, {false, true, false});
  std::vector<int> lines_on_page(4, 0);
  const models::Statement st = read(path("cut.pdf"));
  for (const auto& t : st.txns)
    if (!gaps::is_gap(*t)) ++lines_on_page.at(std::size_t(t->page));
  EXPECT_EQ(st.ocr_pages, std::vector<int>{2});
  EXPECT_EQ(lines_on_page[1], 10);
  EXPECT_EQ(lines_on_page[3], 10);
  EXPECT_GE(lines_on_page[2], 7) << "the rows below the damage";
  for (const auto& t : st.txns)
    if (!gaps::is_gap(*t)) EXPECT_TRUE(t->balance_ok == true) << t->page << " " << t->narration.toStdString();
  EXPECT_TRUE(st.warnings.filter(QStringLiteral("could not be read")).isEmpty())
      << st.warnings.join(u'\n').toStdString();
}

}  // namespace
}  // namespace zel::extractor
