#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

#include "app/main/main_window.h"
#include "app/rows/filter.h"
#include "app/statement_page/line_table.h"
#include "app/statement_page/statement_view.h"
#include "app/widgets/cards.h"
#include "app/widgets/recon_block.h"
#include "app/widgets/steps_bar.h"
#include "tests/app/statement_page_fixture.h"
#include "tests/gallery/gallery.h"

// The statement page: the empty screen, and a statement shown with its
// filter panel open, at the window's responsive widths and on a laptop.
namespace {

using app::main::MainWindow;

std::unique_ptr<MainWindow> window() {
  QCursor::setPos(4000, 4000);  // off the side bar, which would open under it
  auto w = std::make_unique<MainWindow>();
  // The size the window first takes on a roomy screen; a laptop cuts it down.
  w->resize(1360, 860);
  return w;
}

std::unique_ptr<QWidget> filled() {
  auto w = window();
  statement_page_fixture::load(*w);
  w->frame().st_stack->setCurrentIndex(1);
  // What showing a session writes, with the focus view off.
  w->statement_view().h1()->setText(
      QStringLiteral("HDFC_Bank_Statement_01-04-2026_to_30-04-2026_account_50100012345678.pdf"));
  w->statement_view().meta()->setText(
      QStringLiteral("HDFC Bank &nbsp;·&nbsp; A/c XXXX5678 &nbsp;·&nbsp; 01-04-2026 to 30-04-2026 "
                     "&nbsp;·&nbsp; PDF text &nbsp;·&nbsp; posting to <b>HDFC Bank A/c</b>"));
  w->statement_view().qline()->setText(
      QStringLiteral("Read from the PDF's text &nbsp;·&nbsp; 11 lines &nbsp;·&nbsp; 1 to review "
                     "&nbsp;·&nbsp; <a href='missing'>1 missing line (₹500.00) - add them</a>"));
  // The lines on the reading are the Details dialog's: the page never shows them.
  for (QWidget* shown : std::initializer_list<QWidget*>{w->statement_view().summary_box(), w->statement_view().steps(),
                                                        w->statement_view().status_pill()})
    shown->show();
  w->statement_view().steps()->set(
      {{"done", "11 lines"}, {"done", "HDFC Bank A/c"}, {"now", "4 to map"}, {"todo", ""}});
  w->statement_view().status_pill()->setText(QString::fromUtf8("✓ Balance checks out"));
  w->statement_view().c_total()->set("11", "1 missing line");
  w->statement_view().c_matched()->set("2", "Rent, Sharma");
  w->statement_view().c_ready()->set("3", "₹52,499.99");
  w->statement_view().c_needs()->set("5", "4 without a ledger");
  w->statement_view().c_kvs()->set("37,000.02", "37,000.02", "84,409.98", "-47,409.96", false, "Post the ready lines");
  w->statement_view().b_notes()->setText("Notes (2)");
  // The counts refresh: the group tabs always, "Skipped" while there are skipped lines.
  const auto counts = w->line_table().proxy()->visible_counts();
  for (auto& [key, chip] : w->line_table().chip_btns()) {
    chip->setText(chip->property("base").toString() + "  " + QString::number(counts.value(key)));
    chip->setVisible(key == "all" || key == "topost" || key == "intally" || key == "attention" || key == "skipped");
  }
  w->line_table().fpanel()->show();
  w->line_table().f_from()->setText("01-04-2026");
  w->line_table().f_to()->setText("30-04-2026");
  w->line_table().quick_range(500, 1000);
  w->line_table().sel_ids() = {2, 11};
  w->line_table()._reselect();
  w->line_table()._progress_line();
  w->line_table().foot()->setText("<b>11</b> lines &nbsp;·&nbsp; <b>4</b> shown &nbsp;·&nbsp; <b>2</b> ticked");
  return w;
}

// A statement as it opens: forty lines, the filter panel shut, nothing ticked.
std::unique_ptr<QWidget> opened() {
  auto w = window();
  using namespace rows_fixtures;
  std::vector<zel::models::Match> many;
  for (int i = 1; i <= 40; ++i)
    many.push_back(row(line(i, statement_page_fixture::april(1 + i % 28), QStringLiteral("UPI/SHOP %1").arg(i), "100",
                            "0", "1000"),
                       zel::reconcile::NEW_VOUCHER, i % 2 ? QStringLiteral("Shop") : QString()));
  statement_page_fixture::load(*w, many);
  w->frame().st_stack->setCurrentIndex(1);
  w->statement_view().h1()->setText(
      QStringLiteral("HDFC_Bank_Statement_01-04-2026_to_30-04-2026_account_50100012345678.pdf"));
  w->statement_view().steps()->set(
      {{"done", "40 lines"}, {"done", "HDFC Bank A/c"}, {"now", "20 left"}, {"todo", "20 ready"}});
  w->statement_view().status_pill()->setText(QString::fromUtf8("✓  Closing balance ₹1,000.00 matched   ·  Details"));
  w->statement_view().update_counts();
  return w;
}

// The statement as it opens, with the filter panel open: on a laptop its rows
// run on to further lines rather than push the page sideways.
std::unique_ptr<QWidget> opened_with_filters() {
  std::unique_ptr<QWidget> w = opened();
  static_cast<MainWindow*>(w.get())->line_table().fpanel()->show();
  return w;
}

const gallery::Register empty({.name = "statement-page-empty", .build = [] { return window(); },
                               .widths = gallery::WINDOW_WIDTHS, .height = 860});
const gallery::Register shown({.name = "statement-page-filled", .build = filled, .widths = gallery::WINDOW_WIDTHS,
                               .height = 860, .laptop = true});

const gallery::Register opened_shot({.name = "statement-page-opened", .build = opened, .widths = {1250},
                                     .height = 860, .laptop = true});
const gallery::Register filters_shot({.name = "statement-page-filters-open", .build = opened_with_filters,
                                      .widths = {1250}, .height = 860, .laptop = true});

}  // namespace
