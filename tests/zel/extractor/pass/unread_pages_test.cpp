// A page that prints a statement's lines and gives none is named to the user
// as not read, whatever kept it from being read, also before the first page
// read and after the last; where it can be read, it is. Generated statements;
// the scans are read by the real OCR engine.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "tests/support/qt_print.h"
#include "tests/support/reading_faults.h"
#include "tests/support/statement_layouts.h"
#include "zel/extractor/extract.h"

namespace zel::extractor {
namespace {

fixtures::Layout small_pages(int pages) {
  fixtures::Layout layout;
  layout.pages = pages;
  layout.lines = 10 * pages;
  return layout;
}

models::Statement read(const QString& path, int dpi = 300) {
  return extract(path, std::nullopt, QStringLiteral("auto"), dpi, std::nullopt, QStringLiteral("eng"), {});
}

// The lines read and the reading's warnings, for a failure's message.
std::string reading(const models::Statement& st) {
  QStringList out = st.warnings;
  for (const auto& t : st.txns)
    out << QStringLiteral("p%1 %2 %3 %4 %5 %6")
               .arg(t->page)
               .arg(t->date.toString(Qt::ISODate), t->debit.to_string(), t->credit.to_string(),
                    t->balance ? t->balance->to_string() : QStringLiteral("-"), t->note);
  return out.join(u'\n').toStdString();
}

// The lines of the printed pages `pages` (from 0), read exactly and proven.
void expect_lines_of(const models::Statement& st, const fixtures::GeneratedStatement& gen, int per_page,
                     const std::vector<int>& pages) {
  std::vector<const fixtures::TrueLine*> wanted;
  for (int p : pages)
    for (int k = 0; k < per_page; ++k) wanted.push_back(&gen.truth[std::size_t(p * per_page + k)]);
  SCOPED_TRACE(reading(st));
  ASSERT_EQ(st.txns.size(), wanted.size());
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    const models::StatementTxn& t = *st.txns[i];
    EXPECT_EQ(t.date, wanted[i]->date) << "line " << i + 1;
    EXPECT_EQ(t.debit, wanted[i]->debit) << "line " << i + 1;
    EXPECT_EQ(t.credit, wanted[i]->credit) << "line " << i + 1;
    EXPECT_EQ(t.balance, wanted[i]->balance) << "line " << i + 1;
  }
}

void expect_named(const models::Statement& st, const std::set<int>& pages) {
  SCOPED_TRACE(reading(st));
  EXPECT_EQ(st.pages_unread, pages);
  for (int page : pages) {
    EXPECT_EQ(st.warnings.filter(QStringLiteral("page %1: no lines read").arg(page)).size(), 1) << page;
    bool issue = false;
    for (const auto& i : st.issues) issue |= i.code == QLatin1String("page") && i.page == page;
    EXPECT_TRUE(issue) << page;
  }
}

// A statement's pictures placed sideways, one way and the other, out of their
// printed order: the file's first page, the statement's last, reads as junk.
// The other pages are read in their order; the junk page is named.
TEST(UnreadPages, ASidewaysPageReadAsJunkIsNamed) {
  const fixtures::GeneratedStatement gen = fixtures::make_statement(small_pages(4), 3);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("sideways.pdf"));
  fixtures::write_sideways_scan(path, gen.pages, {3, 1, 2, 0}, 3);
  const models::Statement st = read(path);
  expect_lines_of(st, gen, 10, {0, 1, 2});
  expect_named(st, {1});
}

// The first page a picture of the table under a text layer of other text:
// the layer holds no line, the picture does, and OCR reads it.
TEST(UnreadPages, AFirstPageWhoseLayerIsNotItsPrintIsReadByOcr) {
  const fixtures::GeneratedStatement gen = fixtures::make_statement(small_pages(3), 5);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("covered.pdf"));
  fixtures::write_text_pdf_with_covered_scan(
      path, gen.pages, 0,
      {QStringLiteral("This copy was prepared by the branch for the account holder"),
       QStringLiteral("Please keep it with your records and contact your branch for any help")});
  const models::Statement st = read(path);
  EXPECT_EQ(st.ocr_pages, std::vector<int>{1});
  expect_lines_of(st, gen, 10, {0, 1, 2});
  expect_named(st, {});
}

// The last page cut at its left edge, its dates lost: its rows still print
// their amounts and balances, which follow on from the page before, but no
// day; they are read so, each dated by the line before and in review.
TEST(UnreadPages, APageCutBeforeItsDatesHasEveryLineInReview) {
  fixtures::GeneratedStatement gen = fixtures::make_statement(small_pages(3), 7);
  gen.pages.back() = fixtures::cut_left_of(gen.pages.back(), 80);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("cut.pdf"));
  fixtures::write_text_pdf(path, gen.pages);
  const models::Statement st = read(path);
  SCOPED_TRACE(reading(st));
  ASSERT_EQ(st.txns.size(), gen.truth.size());
  for (std::size_t i = 0; i < st.txns.size(); ++i) {
    const models::StatementTxn& t = *st.txns[i];
    EXPECT_EQ(t.balance, gen.truth[i].balance) << "line " << i + 1;
    EXPECT_EQ(t.balance_ok, true) << "line " << i + 1;
    const bool cut = t.page == 3;
    EXPECT_EQ(t.status == QLatin1String("review"), cut) << "line " << i + 1;
    if (cut) EXPECT_TRUE(t.issues->contains(QStringLiteral("Date not readable - check it"))) << "line " << i + 1;
  }
}

}  // namespace
}  // namespace zel::extractor
