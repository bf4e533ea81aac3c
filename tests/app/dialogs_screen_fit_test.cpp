// Every dialog within a laptop's screen: 1366×768 at 100, 125 and 150 %,
// the task bar taken off. Once fitted, a dialog is no larger than the room and
// every button outside its scrolling body lies inside the dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QTemporaryDir>

#include "app/dialogs/check_report_dialog.h"
#include "app/dialogs/map_ledger_dialog.h"
#include "app/dialogs/post_dialog.h"
#include "app/dialogs/post_result_dialog.h"
#include "app/dialogs/sheet_mapping_dialog.h"
#include "app/dialogs/tally_config_dialog.h"
#include "app/main/app_object.h"
#include "app/review/add_line_dialog.h"
#include "app/review/correct_dialog.h"
#include "app/review/issues_dialog.h"
#include "app/services/screen_room.h"
#include "app/theme/theme.h"
#include "app/widgets/screen_fit.h"
#include "tests/app/rows_fixtures.h"
#include "tests/support/pdf_fixtures.h"

namespace {

namespace d = app::dialogs;
using namespace rows_fixtures;
using zel::models::Match;

struct Scale {
  const char* name;
  double factor;
};
const Scale SCALES[] = {{"100 %", 1.0}, {"125 %", 1.25}, {"150 %", 1.5}};

// A 1366×768 screen less a 40 px task bar, in the scale's logical pixels,
// less a window's title bar and border.
QSize room(double factor) {
  return QSize(static_cast<int>(1366 / factor), static_cast<int>((768 - 40) / factor)) - QSize(16, 40);
}

bool inside_scroll(const QWidget* w, const QWidget* top) {
  for (const QWidget* p = w->parentWidget(); p && p != top; p = p->parentWidget())
    if (qobject_cast<const QScrollArea*>(p)) return true;
  return false;
}

class ScreenFit : public ::testing::Test {
 protected:
  void SetUp() override {
    app::theme::use(QStringLiteral("light"));
    // With the stylesheet the window runs with: its padding makes every box taller.
    saved_sheet_ = qApp->styleSheet();
    saved_palette_ = QApplication::palette();
    app::main::apply_theme(qApp);
    // The correction dialog restores its last size: none kept here.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, tmp.filePath("settings"));
  }

  // Fits `dlg` at each scale and checks it; `what` names it in failures.
  void check(QDialog& dlg, const char* what) {
    for (const Scale& s : SCALES) {
      SCOPED_TRACE(std::string(what) + " at " + s.name);
      const QSize r = room(s.factor);
      app::services::fit_into(&dlg, r);
      dlg.show();
      dlg.layout()->activate();
      EXPECT_LE(dlg.width(), r.width());
      EXPECT_LE(dlg.height(), r.height());
      // Nothing squeezed below what its layout needs: what does not fit scrolls.
      const QSize needs = dlg.layout()->minimumSize();
      EXPECT_LE(needs.width(), dlg.width());
      EXPECT_LE(needs.height(), dlg.height());
      int outside = 0;
      for (QPushButton* b : dlg.findChildren<QPushButton*>()) {
        if (!b->isVisibleTo(&dlg) || inside_scroll(b, &dlg)) continue;
        ++outside;
        const QRect at(b->mapTo(&dlg, QPoint(0, 0)), b->size());
        EXPECT_TRUE(dlg.rect().contains(at)) << b->text().toStdString() << " at " << at.x() << "," << at.y() << " "
                                             << at.width() << "x" << at.height() << " in " << dlg.width() << "x"
                                             << dlg.height();
      }
      EXPECT_GT(outside, 0) << "the dialog's own buttons stay outside its scrolling body";
      dlg.hide();
    }
  }

  std::shared_ptr<zel::models::StatementTxn> printed_line() {
    fixtures::write_statement_pdf(pdf(), 2, 30, true);
    const auto row = fixtures::statement_rows(0, 30)[8];
    auto t = line(9, QDate(2024, 1, 9), row.narration, "6345.00", "0", "4912873.00");
    t->page = 1;
    t->bbox = zel::models::Box{fixtures::COL_DATE, row.baseline - 8, 560, row.baseline + 2};
    return t;
  }
  QString pdf() const { return tmp.filePath("statement.pdf"); }

  void TearDown() override {
    qApp->setStyleSheet(saved_sheet_);
    QApplication::setPalette(saved_palette_);
  }

  QTemporaryDir tmp;
  QString saved_sheet_;
  QPalette saved_palette_;
};

TEST_F(ScreenFit, ReviewDialogsFitALaptopScreen) {
  app::review::CorrectDialog correct(printed_line(), dec("4919218.00"), pdf(), std::nullopt, nullptr);
  check(correct, "correct line");
  auto gap = printed_line();
  gap->origin = gap->source = QStringLiteral("gap");
  app::review::AddLineDialog add(gap, dec("4919218.00"), pdf(), std::nullopt, nullptr);
  check(add, "add line");
  zel::models::Statement st;
  st.issues = {{"balance", "warning", "Balance does not follow from the previous line", 9, 1}};
  app::review::IssuesDialog issues(st);
  check(issues, "issues");
}

// The correction dialog shows the printed page and every box at once at each
// scale, also when it was last left low (a size kept from another scale): too
// low for the page above the boxes, it sets them side by side. So does the
// dialog of a missing line, whose words on what is missing take lines more.
TEST_F(ScreenFit, TheCorrectionDialogShowsThePageBesideItsBoxes) {
  for (const bool missing : {false, true}) {
    for (const int kept_height : {0, 425}) {
      if (kept_height) {
        app::review::CorrectDialog low(printed_line(), dec("4919218.00"), pdf(), std::nullopt, nullptr);
        low.resize(900, kept_height);
        low.done(QDialog::Rejected);  // keeps the size, as closing it does
      }
      for (const Scale& s : SCALES) {
        SCOPED_TRACE(std::string(s.name) + (kept_height ? ", left low before" : "") +
                     (missing ? ", a missing line" : ""));
        auto line = printed_line();
        if (missing) line->origin = line->source = QStringLiteral("gap");
        app::review::AddLineDialog dlg(line, dec("4919218.00"), pdf(), std::nullopt, nullptr);
        app::services::fit_into(&dlg, room(s.factor));
        dlg.show();
        dlg.layout()->activate();
        ASSERT_TRUE(dlg.has_view());
        EXPECT_GE(dlg.view()->height(), 150) << "the printed line with its neighbours";
        auto* body = dlg.findChild<QScrollArea*>();
        ASSERT_NE(body, nullptr);
        const QRect seen(body->viewport()->mapTo(&dlg, QPoint(0, 0)), body->viewport()->size());
        for (QLineEdit* box : {dlg.date(), dlg.debit(), dlg.credit(), dlg.bal(), dlg.narr(), dlg.ref()}) {
          const QRect at(box->mapTo(&dlg, QPoint(0, 0)), box->size());
          EXPECT_TRUE(seen.contains(at)) << box->placeholderText().toStdString() << " at " << at.y() << "+"
                                         << at.height() << " in " << seen.y() << "+" << seen.height();
          EXPECT_GE(box->width(), dlg.bal()->width()) << "no box narrower than the rest";
          EXPECT_LE(box->width(), dlg.narr()->width());
        }
        // Nor is a caption or the hint under the page cut at the body's edge.
        for (QLabel* label : body->widget()->findChildren<QLabel*>()) {
          if (!label->isVisibleTo(&dlg)) continue;
          const QRect at(label->mapTo(&dlg, QPoint(0, 0)), label->size());
          EXPECT_TRUE(seen.contains(at)) << label->text().toStdString() << " at " << at.y() << "+" << at.height()
                                         << " in " << seen.y() << "+" << seen.height();
        }
        dlg.hide();
      }
    }
  }
}

TEST_F(ScreenFit, AccountingDialogsFitALaptopScreen) {
  const QString csv = tmp.filePath("odd.csv");
  QFile f(csv);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("When,What,Paid,Got,Left\n02/04/2024,UPI RENT,200.00,,800.00\n");
  f.close();
  d::SheetMappingDialog sheet(csv);
  check(sheet, "sheet columns");

  std::vector<d::CheckItem> items;
  for (int i = 0; i < 30; ++i)
    items.push_back({"warning", "06-06-2024  2,50,000.00  NEFT ACME TRADERS", "Bills changed",
                     "bills changed - INV-2 is no longer pending in Tally.", "Choose the bills again (B).", i});
  d::CheckReportDialog report(items, "Check before posting", "HDFC Bank OD", 40, nullptr, [] {});
  check(report, "check report");

  d::TallyConfigDialog tally(QStringList{"Acme Traders"}, "Acme Traders", QStringList{"HDFC Bank"}, "HDFC Bank",
                             std::vector<d::TallyConfigDialog::VoucherTypes>{{"payment", {"Payment"}, "Payment"},
                                                                             {"receipt", {"Receipt"}, "Receipt"},
                                                                             {"contra", {"Contra"}, "Contra"},
                                                                             {"journal", {"Journal"}, "Journal"}},
                             true, [] {});
  check(tally, "Tally set-up");

  std::vector<Match> kept = {row(line(1, QDate(2024, 6, 5), "FASTAG", "1200.00", "0"), zel::reconcile::NEW_VOUCHER, "")};
  d::MapLedgerDialog map({&kept[0]}, [](const QString&) { return QStringList{"Office Rent"}; }, "regular", "",
                         "fastag", {});
  check(map, "map ledger");

  std::vector<Match> rows;
  for (int i = 1; i <= 40; ++i)
    rows.push_back(row(line(i, QDate(2024, 6, 5), "RTGS RENT", "1200.00", "0"), zel::reconcile::NEW_VOUCHER, "Rent"));
  auto s = session(rows);
  app::rows::Rows model;
  d::PostDialog post(*s, model);
  check(post, "post");

  QStringList failed;
  for (int i = 0; i < 40; ++i) failed << QStringLiteral("06-06-2024 45.00 SMS CHARGES - Ledger does not exist");
  d::PostResultDialog result(d::PostResult{.posted = 2,
                                           .held = failed,
                                           .failed = failed,
                                           .left = {{"unmapped", 3}},
                                           .actions = {{"New vouchers created", "2 of 82"}}});
  check(result, "post result");
}

}  // namespace
