/*
 * Reads a generated one-page bank statement back through the layout steps and compares the result
 * with the rows it was printed from. read_statement_page writes the PDF and collects its lines and
 * printed rules, table_cells finds the heading, cuts the columns and splits the lines below, and
 * expect_rows_read compares the cells. The page is read with drawn borders and without, and the
 * rows must come out alike.
 */
#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>

#include "tests/support/pdf_fixtures.h"
#include "zel/extractor/layout/boundaries.h"
#include "zel/extractor/layout/cells.h"
#include "zel/extractor/layout/heading_search.h"
#include "zel/extractor/layout/rules.h"

using namespace zel::extractor;

namespace {

struct ReadPage {
  std::vector<Line> lines;
  std::vector<VRule> vrules;
  HRules hrules;
};

// The PDF lives in a temporary folder that goes away with this call, so lines and rules are taken
// out before it ends. doc is declared after dir and is therefore released before the folder is
// removed.
ReadPage read_statement_page(bool ruled, int rows) {
  QTemporaryDir dir;
  const QString path = dir.filePath("statement.pdf");
  fixtures::write_text_pdf(path, {fixtures::statement_page(0, rows, ruled)});
  auto doc = zel::textlayer::Document::open(path);
  const zel::textlayer::Page page{doc.get(), 0};
  return {_group_lines(_text_page_words(page)), _page_vrules(page), _page_hrules(page)};
}

// The page's table as the reading pass sees it: the heading, the columns cut
// with the lines under it and the page's borders, and each line's cells.
std::vector<nlohmann::ordered_json> table_cells(const ReadPage& page, std::vector<Column>* cols_out) {
  for (std::size_t i = 0; i < page.lines.size(); ++i) {
    std::optional<HeaderFound> found = _try_header(page.lines, i);
    if (!found) continue;
    // found->last is the heading's last line, so a heading printed over several lines does not
    // leak into the body.
    const std::vector<Line> body(page.lines.begin() + std::ptrdiff_t(found->last + 1), page.lines.end());
    // The cuts must be set before _split runs: until then left and right of a new column are 0.
    _set_boundaries(found->cols, body, page.vrules);
    std::vector<nlohmann::ordered_json> cells;
    for (const Line& line : body) cells.push_back(_split(line, found->cols));
    *cols_out = found->cols;
    return cells;
  }
  return {};
}

void expect_rows_read(const std::vector<nlohmann::ordered_json>& cells, int rows) {
  const std::vector<fixtures::StatementRow> expected = fixtures::statement_rows(0, rows);
  // Stops this helper when the counts differ, since cells[r] below could run past the end; the
  // calling test goes on.
  ASSERT_EQ(cells.size(), expected.size());
  for (std::size_t r = 0; r < expected.size(); ++r) {
    const fixtures::StatementRow& row = expected[r];
    // ordered_json compares keys in their order too, and a deposit row must have credit and no
    // debit key at all.
    nlohmann::ordered_json want = {{"date", row.date.toStdString()},
                                   {"narration", row.narration.toStdString()},
                                   {row.deposit ? "credit" : "debit", row.amount.toStdString()},
                                   {"balance", row.balance.toStdString()}};
    EXPECT_EQ(cells[r], want) << "row " << r;
    EXPECT_TRUE(has_amount_cells(cells[r]));
  }
}

}  // namespace

TEST(LayoutOfAPage, RuledStatementPage) {
  const int rows = 8;
  const ReadPage page = read_statement_page(true, rows);
  ASSERT_EQ(page.vrules.size(), 6u);
  EXPECT_TRUE(page.hrules.empty());  // two row borders are none
  std::vector<Column> cols;
  const std::vector<nlohmann::ordered_json> cells = table_cells(page, &cols);
  QStringList names;
  for (const Column& c : cols) names << c.name;
  EXPECT_EQ(names, (QStringList{"date", "narration", "debit", "credit", "balance"}));
  // The cuts lie on the printed borders between the headings.
  ASSERT_EQ(cols.size(), 5u);
  EXPECT_NEAR(cols[0].right, 104, 0.5);
  EXPECT_NEAR(cols[1].right, 324, 0.5);
  EXPECT_NEAR(cols[2].right, 414, 0.5);
  EXPECT_NEAR(cols[3].right, 494, 0.5);
  expect_rows_read(cells, rows);
}

TEST(LayoutOfAPage, UnruledStatementPage) {
  const int rows = 8;
  const ReadPage page = read_statement_page(false, rows);
  EXPECT_TRUE(page.vrules.empty());
  std::vector<Column> cols;
  expect_rows_read(table_cells(page, &cols), rows);
}
