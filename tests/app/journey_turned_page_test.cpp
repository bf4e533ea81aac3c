// Scanned statements the reader turns to read them — one with its second page
// upside down, one skewed by a few degrees, one whose pages lie sideways and
// out of order — and one whose second page is photographed with its top rows
// bent, which the reader flattens, through the real window and the real OCR
// engine: the source strip and the correction dialog show each page turned
// and flattened as the reader set it, so the highlight of a line falls on
// that line and the words picked there are the line's own.
#include <gtest/gtest.h>

#include <QStandardPaths>
#include <cmath>
#include <set>

#include "app/opening/opening.h"
#include "app/register_commands/register_commands.h"
#include "app/review/correct_dialog.h"
#include "app/review/page_images.h"
#include "app/review/source_strip.h"
#include "app/widgets/register_grid.h"
#include "tests/app/journey_reading_fixture.h"
#include "tests/support/degraded_scans.h"

using app::review::CorrectDialog;
using app::review::SourceView;
using zel::models::StatementTxn;

namespace {

// The digits of a text: OCR may read the separators of a number differently.
QString digits(const QString& text) {
  QString out;
  for (const QChar c : text)
    if (c.isDigit()) out += c;
  return out;
}

// The words under the middle of the view's highlight, as a click there picks them.
QString words_under_band(SourceView& view) {
  const QRectF band = view.row();
  return view.words_in(QRectF(band.left(), band.center().y() - 1, band.width(), 2));
}

// A fault of the scan, the lines of its statement, the turns the reader
// must find, page by page of the file (a page not listed is not turned), the
// pages it must flatten, and whether the review's own OCR of the page picture
// reads the words under a highlight: the photographed page's generated grid,
// a rule around every cell, reads as noise at the review's resolution, so
// there only the page's shape is checked.
struct TurnCase {
  const char* name;
  fixtures::Degradation fault;
  int lines;
  std::vector<double> turns;
  std::set<int> flattened = {};
  bool words_read = true;
};

class TurnedPageJourney : public ReadingJourney, public testing::WithParamInterface<TurnCase> {};

}  // namespace

TEST_P(TurnedPageJourney, EachLineIsHighlightedWhereItIsPrinted) {
  if (QStandardPaths::findExecutable(QStringLiteral("tesseract")).isEmpty()) GTEST_SKIP() << "no tesseract";
  books({});
  auto& w = start_day();
  fixtures::Layout layout = fixtures::bank_layouts()[0];
  layout.pages = 2;
  layout.lines = GetParam().lines;
  const auto statement = fixtures::degraded_statement(layout, GetParam().fault, 11);
  ASSERT_GE(statement.pages.size(), 2u);
  const QString scan = file("turned scan.pdf");
  fixtures::write_degraded_scan(scan, statement.pages, GetParam().fault, 11);

  prompts.then(QStringList{scan});
  w.opening().open_pdf();
  ASSERT_TRUE(w.document().session());
  const auto& st = w.document().session()->statement;
  const std::vector<double>& turns = GetParam().turns;
  for (int page = 1; page <= int(statement.pages.size()); ++page) {
    const double turn = app::review::page_turn(st, page);
    const double expected = std::size_t(page) <= turns.size() ? turns[std::size_t(page) - 1] : 0.0;
    EXPECT_NEAR(std::remainder(turn - expected, 360.0), 0.0, 3.5) << page;
    EXPECT_EQ(st.page_bends.count(page), GetParam().flattened.count(page)) << page;
  }

  // Every line of each page, as the user steps through them: the strip's
  // highlight lies on the line's own printed balance.
  int on_second_page = 0;
  for (const auto& t : w.document().session()->statement.txns) {
    if (!t->balance || !t->bbox || t->balance_ok != true) continue;
    SCOPED_TRACE("line " + std::to_string(t->idx) + " on page " + std::to_string(t->page));
    w.line_table().table()->setCurrentIndex(view_row(t.get()));
    ASSERT_TRUE(w.line_table().src());
    ASSERT_EQ(w.line_table().src()->txn(), t);
    ASSERT_FALSE(w.line_table().src()->view()->isHidden());
    EXPECT_EQ(w.line_table().src()->view()->shape(), app::review::page_shape(st, t->page));
    if (GetParam().words_read) {
      EXPECT_TRUE(digits(words_under_band(*w.line_table().src()->view())).contains(digits(t->balance->fixed(2))))
          << words_under_band(*w.line_table().src()->view()).toStdString() << " / "
          << t->balance->fixed(2).toStdString();
    }
    if (t->page == 2) ++on_second_page;
  }
  EXPECT_GE(on_second_page, 5);

  // The correction dialog opens on the second page turned, its highlight and
  // the words it picks there on the line.
  std::shared_ptr<StatementTxn> line;
  for (const auto& t : w.document().session()->statement.txns)
    if (t->page == 2 && t->balance && t->bbox && t->balance_ok == true) line = t;
  ASSERT_TRUE(line);
  w.line_table().table()->setCurrentIndex(view_row(line.get()));
  bool opened = false;
  prompts.then([&](QDialog* d) {
    auto* dlg = dynamic_cast<CorrectDialog*>(d);
    EXPECT_NE(dlg, nullptr);
    if (!dlg) return int(QDialog::Rejected);
    opened = true;
    EXPECT_TRUE(dlg->has_view());
    EXPECT_EQ(dlg->view()->shape(), app::review::page_shape(st, 2));
    const QString under = words_under_band(*dlg->view());
    if (GetParam().words_read) {
      EXPECT_TRUE(digits(under).contains(digits(line->balance->fixed(2)))) << under.toStdString();
    }
    return int(QDialog::Rejected);
  });
  w.register_commands()._open_current();
  EXPECT_TRUE(opened);
  EXPECT_EQ(prompts.left(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Scans, TurnedPageJourney,
                         testing::Values(TurnCase{"upside_down", fixtures::Degradation::UpsideDown, 14, {0, 180}},
                                         TurnCase{"skewed", fixtures::Degradation::Skew, 14, {}},
                                         TurnCase{"sideways", fixtures::Degradation::Sideways, 18, {90, 270, 90}},
                                         TurnCase{"curled", fixtures::Degradation::Curled, 40, {}, {2}, false}),
                         [](const testing::TestParamInfo<TurnCase>& info) { return std::string(info.param.name); });
