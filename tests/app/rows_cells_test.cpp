// The register model's cells: display texts, tooltips, colours, fonts, custom
// roles, headings, flags, editing and change notifications.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QColor>
#include <QFont>
#include <QSignalSpy>

#include "app/rows/rows.h"
#include "app/theme/theme.h"
#include "tests/app/rows_fixtures.h"
#include "tests/support/qt_print.h"

using namespace rows_fixtures;
using namespace app::rows;
using zel::models::Match;
namespace rc = zel::reconcile;
namespace theme = app::theme;

namespace {

// Loads hand-built matches into the register model and compares what data(), headerData() and
// flags() return with literal texts, colours and fonts. Most tests build lines with the fixture
// helpers, wrap them in a session through load(), and then either read cells by role or write
// through setData(). The fixture keeps a shared pointer to the loaded session, so a test can check
// an edit in the session's own matches as well as in the cell. The active theme is state shared
// between tests, so it is set back to light around each one.
const QDate D(2024, 4, 5);
const QString DOT = QString::fromUtf8("\u00b7");
const QString RUPEE = QString::fromUtf8("\u20b9");

// Light is set in TearDown as well as SetUp because ColoursFollowTheActiveTheme ends with dark
// active, and a test from another fixture could otherwise inherit it.
class Cells : public ::testing::Test {
 protected:
  void SetUp() override { theme::use("light"); }
  void TearDown() override { theme::use("light"); }

  // Replaces the session the fixture holds, so references into the old s->recon->matches must not
  // be used after a second load() in the same test.
  void load(std::vector<Match> rows) {
    s = session(std::move(rows));
    model.load(s);
  }
  QVariant at(int row, int column, int role = Qt::DisplayRole) const { return model.data(model.index(row, column), role); }
  QString text(int row, int column, int role = Qt::DisplayRole) const { return at(row, column, role).toString(); }
  // An invalid variant becomes an empty string, which lets a test tell "the model sets no colour"
  // from a real one. QColor::name() gives lower-case hex, hence toUpper() before comparing with
  // the theme's values.
  QString colour(int row, int column) const {
    const QVariant v = at(row, column, Qt::ForegroundRole);
    return v.isValid() ? v.value<QColor>().name().toUpper() : QString();
  }

  Rows model;
  std::shared_ptr<zel::pipeline::Session> s;
};

TEST_F(Cells, DisplayTextsByColumn) {
  // The ledger argument is empty and row() leaves vch_type unset when an entry is given, so the
  // expected "Acme Traders" and "Receipt" can come only from the book entry.
  auto matched = row(line(2, D, "NEFT CR ACME TRADERS", "0", "125000.5", "-1250.50"), rc::MATCHED, "",
                     entry(D, "Receipt", "17", "Acme Traders"));
  auto added = row(line(3, QDate(2024, 4, 6), "CASH DEP BRANCH", "0", "2000", "0"), rc::NEW_VOUCHER, "Cash");
  added.txn->origin = "added";
  added.txn->source = "added";
  // No balance is passed, so the pointer stays null and the balance cell must be blank, not 0.00.
  // The empty ledger is what makes the status "Needs ledger".
  auto unread_balance = row(line(4, QDate(2024, 12, 31), "SALARY JUNE", "100", "0"), rc::NEW_VOUCHER);
  load({row(line(1, D, "UPI/412345/FUEL STATION", "2300", "0", "1234567.891"), rc::NEW_VOUCHER, "Fuel"), matched, added,
        unread_balance, row(gap(5, D, "500", "0"), rc::REVIEW)});

  // Amounts are rounded to two places and grouped the Indian way: 1234567.891 becomes
  // 12,34,567.89. A negative balance loses its sign and gains a suffix, so -1250.50 becomes
  // 1,250.50 Dr. A zero debit or credit is left blank, which keeps each line's amount in one of
  // the two columns.
  const std::vector<std::vector<QString>> want = {
      {"", "05-04-2024", "UPI/412345/FUEL STATION", "UPI", "2,300.00", "", "12,34,567.89", "Fuel", "Payment", "Ready to post"},
      {"", "05-04-2024", "NEFT CR ACME TRADERS", "NEFT", "", "1,25,000.50", "1,250.50 Dr", "Acme Traders", "Receipt", "Matched"},
      {"", "06-04-2024", "CASH DEP BRANCH   (added by you)", "ATM / cash", "", "2,000.00", "", "Cash", "Receipt", "Ready to post"},
      {"", "31-12-2024", "SALARY JUNE", "", "100.00", "", "", "", "Payment", "Needs ledger"},
      {"", "05-04-2024",
       QString::fromUtf8("\u26a0 MISSING LINE - not read from the PDF \u00b7 double-click to add its details"), "", "500.00", "",
       "", "", "Payment", "Missing line"},
  };
  for (int r = 0; r < static_cast<int>(want.size()); ++r)
    for (int c = 0; c < 10; ++c) EXPECT_EQ(text(r, c), want[r][c]) << "row " << r << " column " << c;
  // text() turns an invalid variant into "", so the table above cannot tell a cell with no value
  // from one with empty text. This checks that the selection cell has no value at all.
  EXPECT_FALSE(at(0, C_SEL).isValid());
  EXPECT_FALSE(model.data(QModelIndex()).isValid());
}

// A line in review for its date alone says so; any other doubt is an amount's.
TEST_F(Cells, AReviewOfTheDateAloneIsWordedSo) {
  load({row(line(1, D, "NEFT A", "100", "0"), rc::REVIEW), row(line(2, D, "NEFT B", "100", "0"), rc::REVIEW),
        row(line(3, D, "NEFT C", "100", "0"), rc::REVIEW), row(line(4, D, "NEFT D", "100", "0"), rc::REVIEW)});
  s->statement.issues = {{"date", "error", "Date 05-04-2024 is outside the statement period", 1, 1},
                         {"order", "error", "Date 05-04-2024 is out of the statement's date order - check it", 1, 1},
                         {"date", "error", "Date not readable - check it", 2, 1},
                         {"balance", "error", "Balance does not follow from the previous line", 2, 1},
                         {"amount", "error", "Amount not readable - taken from the balance change", 3, 1}};
  EXPECT_EQ(text(0, C_STATUS), "Review date");
  EXPECT_EQ(text(1, C_STATUS), "Review amount");
  EXPECT_EQ(text(2, C_STATUS), "Review amount");
  EXPECT_EQ(text(3, C_STATUS), "Review amount") << "no finding: the reading's low confidence";
  EXPECT_EQ(at(0, C_STATUS, Qt::UserRole), "review") << "the status itself, for the chips and filters";
}

TEST_F(Cells, LedgerCellCarriesTheBillHint) {
  zel::config::Map cfg = zel::config::DEFAULTS;
  // The hint on the first row appears with bills enabled, its ledger in the billwise set and no
  // allocation yet. The second row differs by its allocation, which replaces the prompt with the
  // bills chosen.
  cfg["bills"] = {{"enabled", true}};
  auto chosen = row(line(2, D, "NEFT ACME", "0", "5000"), rc::NEW_VOUCHER, "Acme Traders");
  chosen.alloc = zel::bills::Allocation{"Acme Traders", {{"INV/7", dec("3000")}, {"INV/9", dec("200000")}}};
  s = session({row(line(1, D, "NEFT ACME", "0", "5000"), rc::NEW_VOUCHER, "Acme Traders"), chosen}, cfg);
  s->billwise = QSet<QString>{"Acme Traders"};
  model.load(s);
  EXPECT_EQ(text(0, C_LEDGER), "Acme Traders  " + DOT + "  choose bill (B)");
  // The edit role gives the bare ledger name. If the hint were included, an editor opened on the
  // cell would start with it and write it back as part of the name.
  EXPECT_EQ(text(0, C_LEDGER, Qt::EditRole), "Acme Traders");
  EXPECT_EQ(text(0, C_LEDGER, Qt::ToolTipRole),
            "This party keeps bill-by-bill balances - press B to choose the bill this receipt pays");
  // The cell names the first bill and counts the rest, so two bills read "INV/7 +1"; the tooltip
  // lists both with their amounts.
  EXPECT_EQ(text(1, C_LEDGER), "Acme Traders  " + DOT + "  Bill INV/7 +1");
  EXPECT_EQ(text(1, C_LEDGER, Qt::ToolTipRole),
            "Against bill(s) in Tally:\nINV/7   " + RUPEE + "3,000.00\nINV/9   " + RUPEE + "2,00,000.00");
}

TEST_F(Cells, Tooltips) {
  auto t = line(1, D, "CHQ 004512 SHARMA & SONS <b>", "0", "8200", "-1250.50");
  t->ref = "004512";
  // This value date differs from the line's date and is shown in the narration tooltip. The second
  // row's value date equals its own date, and its tooltip leaves it out.
  t->value_date = QDate(2024, 4, 7);
  t->page = 3;
  t->note = "balance repaired";
  auto m = row(t, rc::REVIEW);
  m.reason = "amount needs a look";
  auto sheet = line(2, D, "UPI", "10", "0", "0");
  sheet->source = "sheet";
  // For a line from a sheet the page field holds the row number, so 14 is worded "Row 14" instead
  // of "Page 14".
  sheet->page = 14;
  sheet->value_date = D;
  sheet->balance_ok.reset();
  auto flagged = row(line(3, D, "IMPS", "10", "0"), rc::NEW_VOUCHER);
  // The findings on a line are joined with "; " and stand in its status tooltip. They do not
  // appear in the row's general tooltip, which the last check of this test reads through the
  // withdrawal column.
  flagged.txn->issues = QStringList{"balance does not follow", "low OCR confidence"};
  flagged.txn->source = "ocr";
  load({m, row(sheet, rc::NEW_VOUCHER), flagged});

  EXPECT_EQ(text(0, C_NARR, Qt::ToolTipRole), "CHQ 004512 SHARMA & SONS <b>\nRef: 004512\nValue date: 07-04-2024\nPage 3");
  EXPECT_EQ(text(1, C_NARR, Qt::ToolTipRole), "UPI\nRow 14");
  EXPECT_EQ(text(0, C_STATUS, Qt::ToolTipRole), "Review amount\namount needs a look");
  EXPECT_EQ(text(2, C_STATUS, Qt::ToolTipRole), "balance does not follow; low OCR confidence");
  // Columns without a tooltip of their own share this one, built from the parts the line has. Here
  // a negative balance keeps its minus sign before the rupee sign, unlike the "Dr" form in the
  // balance cell. The balance was checked, so no failure text follows it.
  EXPECT_EQ(text(0, C_DATE, Qt::ToolTipRole), "CHQ 004512 SHARMA & SONS <b>\nRef: 004512\nBalance after: -" + RUPEE +
                                                  "1,250.50\nbalance repaired\namount needs a look\nStatement page 3 " + DOT +
                                                  " read from the PDF's text");
  // A zero balance reads 0.00; an unchecked one counts as failed.
  EXPECT_EQ(text(1, C_LEDGER, Qt::ToolTipRole),
            "UPI\nBalance after: " + RUPEE + "0.00  (balance check failed)\nRow 14 of the Excel / CSV file");
  EXPECT_EQ(text(2, C_OUT, Qt::ToolTipRole), "IMPS\nStatement page 1 " + DOT + " read from the scanned page (OCR)");
}

TEST_F(Cells, ALineOfAWorkbookReadAsOneStatementNamesItsSheet) {
  // Row numbers start again on every sheet of the workbook.
  auto t = line(1, D, "UPI", "10", "0", "0");
  t->source = "sheet";
  t->page = 7;
  // The sheet name comes from the raw record. A sheet line without one, as in the Tooltips test,
  // gets the row number alone.
  t->raw = nlohmann::ordered_json{{"row", 7}, {"sheet", "May 2024"}};
  load({row(t, rc::NEW_VOUCHER)});
  EXPECT_EQ(text(0, C_NARR, Qt::ToolTipRole), "UPI\nRow 7 in sheet \"May 2024\"");
  EXPECT_TRUE(text(0, C_LEDGER, Qt::ToolTipRole).endsWith("\nRow 7 in sheet \"May 2024\" of the Excel / CSV file"))
      << text(0, C_LEDGER, Qt::ToolTipRole).toStdString();
}

TEST_F(Cells, RowNoteIsNotRepeatedInTheRowTooltip) {
  auto t = line(1, D, "RENT", "10", "0");
  // The exact comparison below fails if the note turns up twice. The line has no balance, so no
  // balance part stands between narration and note.
  t->note = "rule: RENT";
  auto m = row(t, rc::NEW_VOUCHER);
  load({m});
  EXPECT_EQ(text(0, C_DATE, Qt::ToolTipRole), "RENT\nrule: RENT\nStatement page 1 " + DOT + " read from the PDF's text");
}

TEST_F(Cells, ColoursFollowTheActiveTheme) {
  auto matched = row(line(2, D, "NEFT", "0", "100", "5"), rc::MATCHED, "", entry(D, "Receipt", "1", "Acme"));
  load({row(line(1, D, "UPI", "100", "0", "5"), rc::NEW_VOUCHER, "Suspense A/c"), matched, row(gap(3, D, "5", "0"), rc::REVIEW),
        row(line(4, D, "UPI", "0", "100", "5"), rc::NEW_VOUCHER, "Fuel")});
  // The rows are loaded once and the theme is switched afterwards, so a colour fixed at load()
  // could not follow the change. theme::use() must come before the expectations, since the theme
  // values on their right-hand side are read at that moment.
  for (const QString mode : {"light", "dark"}) {
    theme::use(mode);
    SCOPED_TRACE(mode.toStdString());
    EXPECT_EQ(colour(0, C_SEL), "");
    EXPECT_EQ(colour(0, C_DATE), theme::TEXT_2);
    EXPECT_EQ(colour(0, C_NARR), "");
    EXPECT_EQ(colour(0, C_MODE), theme::MUTED);
    EXPECT_EQ(colour(0, C_OUT), theme::DEBIT);
    EXPECT_EQ(colour(3, C_IN), theme::CREDIT);
    EXPECT_EQ(colour(0, C_BAL), theme::TEXT_2);
    EXPECT_EQ(colour(0, C_LEDGER), theme::AMBER) << "a suspense ledger is no ledger yet";
    EXPECT_EQ(colour(3, C_LEDGER), "");
    EXPECT_EQ(colour(0, C_VTYPE), theme::TEXT_2);
    EXPECT_EQ(colour(0, C_STATUS), "");
    // The grey of a matched line overrides the column colours, including the credit colour its
    // deposit would have. The loop stops before the status column, which sets no foreground.
    for (int c = 0; c < C_STATUS; ++c) EXPECT_EQ(colour(1, c), theme::DISABLED_TEXT) << "matched, column " << c;
    EXPECT_EQ(colour(1, C_STATUS), "");
    EXPECT_EQ(colour(2, C_NARR), theme::DEBIT);
  }
}

TEST_F(Cells, FontsAlignmentAndCustomRoles) {
  // The bracketed mark in the entry's narration is what the second custom role turns into "posted"
  // below, while the status itself remains "matched".
  auto matched = row(line(2, D, "NEFT", "0", "100", "5"), rc::MATCHED, "", entry(D, "Receipt", "1", "Acme", "[ZEL:0123456789]"));
  load({row(line(1, D, "UPI", "100", "0", "5"), rc::NEW_VOUCHER), matched, row(line(3, D, "UPI", "100", "0"), rc::NEW_VOUCHER, "Fuel")});

  const QFont narration = at(0, C_NARR, Qt::FontRole).value<QFont>();
  EXPECT_EQ(narration.family(), theme::TABLE_FONT);
  EXPECT_DOUBLE_EQ(narration.pointSizeF(), 9.75);
  for (int c : AMOUNT_COLS) {
    const QFont f = at(0, c, Qt::FontRole).value<QFont>();
    EXPECT_EQ(f.weight(), QFont::Medium);
    EXPECT_DOUBLE_EQ(f.pointSizeF(), 9.75);
    EXPECT_EQ(at(0, c, Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
  }
  // An empty ledger cell is italic and a filled one upright and medium. The matched line has no
  // ledger of its own, but its party from the entry is styled like a filled one.
  EXPECT_TRUE(at(0, C_LEDGER, Qt::FontRole).value<QFont>().italic());
  EXPECT_FALSE(at(2, C_LEDGER, Qt::FontRole).value<QFont>().italic());
  EXPECT_EQ(at(2, C_LEDGER, Qt::FontRole).value<QFont>().weight(), QFont::Medium);
  EXPECT_EQ(at(1, C_LEDGER, Qt::FontRole).value<QFont>().weight(), QFont::Medium) << "a matched line's party";
  for (int c : {C_SEL, C_DATE, C_MODE, C_VTYPE, C_STATUS}) {
    EXPECT_FALSE(at(0, c, Qt::FontRole).isValid());
    EXPECT_EQ(at(0, c, Qt::TextAlignmentRole).toInt(), int(Qt::AlignLeft | Qt::AlignVCenter));
  }

  // The status role answers on the date column too, so a caller need not ask the status column. A
  // new voucher without a ledger reports "needs" here, not its stored status.
  EXPECT_EQ(text(0, C_DATE, Qt::UserRole), "needs");
  EXPECT_EQ(text(1, C_STATUS, Qt::UserRole), "matched");
  EXPECT_EQ(text(1, C_STATUS, Qt::UserRole + 2), "posted");
  EXPECT_FALSE(at(0, C_STATUS, Qt::UserRole + 2).isValid());
  // The role hands out the address of the session's own match, not of a copy. Such a pointer holds
  // only while that matches vector is neither replaced nor resized.
  EXPECT_EQ(at(2, C_STATUS, Qt::UserRole + 1).value<Match*>(), &s->recon->matches[2]);
  for (int role : {Qt::BackgroundRole, Qt::CheckStateRole, Qt::DecorationRole, Qt::SizeHintRole})
    EXPECT_FALSE(at(0, C_LEDGER, role).isValid()) << role;
  EXPECT_FALSE(at(0, C_DATE, Qt::EditRole).isValid());
}

TEST_F(Cells, HeadingsAndCounts) {
  load({row(line(1, D, "UPI", "100", "0"), rc::NEW_VOUCHER)});
  for (int c = 0; c < 10; ++c) {
    EXPECT_EQ(model.headerData(c, Qt::Horizontal).toString(), COLS[static_cast<std::size_t>(c)]);
    const QVariant align = model.headerData(c, Qt::Horizontal, Qt::TextAlignmentRole);
    if (is_amount_col(c))
      EXPECT_EQ(align.toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    else
      EXPECT_FALSE(align.isValid());
    EXPECT_FALSE(model.headerData(c, Qt::Horizontal, Qt::ToolTipRole).isValid());
  }
  EXPECT_FALSE(model.headerData(0, Qt::Vertical).isValid());
  EXPECT_EQ(model.columnCount(), 10);
  // A table model must report no children under a valid index; otherwise views would treat its
  // cells as tree nodes.
  EXPECT_EQ(model.rowCount(model.index(0, 0)), 0);
}

TEST_F(Cells, OnlyLedgerAndVoucherCellsOfOpenLinesAreEditable) {
  load({row(line(1, D, "UPI", "100", "0"), rc::NEW_VOUCHER), row(line(2, D, "CHQ", "900", "0"), rc::REVIEW),
        row(line(3, D, "NEFT", "0", "10"), rc::MATCHED, "", entry(D, "Receipt", "1", "Acme")), row(gap(4, D, "5", "0"), rc::REVIEW),
        row(line(5, D, "UPI", "7", "0"), rc::NEW_VOUCHER, "Fuel")});
  // Row 4 would be open like the first two, since it is a new voucher with a ledger. Its
  // transaction key in posted_keys is what locks it.
  model.posted_keys.insert(model.matches()[4].txn->key(), "01-06-2024 10:30");
  const Qt::ItemFlags plain = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 10; ++c) {
      // Rows 0 and 1 are open; row 2 is matched, row 3 a placeholder and row 4 posted. Even in
      // open rows just the ledger and voucher type cells can be edited.
      const bool open = r < 2 && (c == C_LEDGER || c == C_VTYPE);
      EXPECT_EQ(model.flags(model.index(r, c)), open ? plain | Qt::ItemIsEditable : plain) << r << "," << c;
    }
  EXPECT_FALSE(model.setData(model.index(3, C_LEDGER), "Rent")) << "a placeholder";
  EXPECT_FALSE(model.setData(model.index(2, C_LEDGER), "Rent")) << "matched";
  EXPECT_FALSE(model.setData(model.index(4, C_LEDGER), "Rent")) << "posted";
  EXPECT_FALSE(model.setData(model.index(0, C_LEDGER), "Rent", Qt::DisplayRole));
  EXPECT_FALSE(model.setData(model.index(0, C_NARR), "Rent"));
  // Returning false is not enough: the refused calls must also leave no trace, neither the user
  // mark nor a changed ledger.
  EXPECT_FALSE(model.matches()[0].user) << "a refused edit leaves the row alone";
  EXPECT_EQ(model.matches()[3].ledger, "");
  EXPECT_EQ(model.matches()[4].ledger, "Fuel");
}

// One ledger edit with the state before and after it. Posting has no "before" field because the
// test starts each case with it off.
struct LedgerEdit {
  const char* what;
  QString status_before;
  QString ledger_before;
  QString typed;
  QString ledger_after;
  QString status_after;
  bool post_after;
};

TEST_F(Cells, EditingTheLedgerDecidesStatusAndPosting) {
  // Typed text is trimmed, so "  Rent Payable \t" is stored as "Rent Payable". A real ledger moves
  // a review line to a new voucher, but suspense leaves it in review and unposted. On a line that
  // is already a new voucher, suspense does turn posting on, and clearing the ledger leaves it
  // off.
  const std::vector<LedgerEdit> cases = {
      {"review given a real ledger", rc::REVIEW, "", "  Rent Payable \t", "Rent Payable", rc::NEW_VOUCHER, true},
      {"review given the suspense ledger", rc::REVIEW, "", "Suspense A/c", "Suspense A/c", rc::REVIEW, false},
      {"new line cleared", rc::NEW_VOUCHER, "Rent", "", "", rc::NEW_VOUCHER, false},
      {"new line to suspense", rc::NEW_VOUCHER, "Rent", "Suspense A/c", "Suspense A/c", rc::NEW_VOUCHER, true},
      {"new line to another ledger", rc::NEW_VOUCHER, "", "Fuel", "Fuel", rc::NEW_VOUCHER, true},
  };
  for (const auto& c : cases) {
    auto m = row(line(1, D, "UPI", "100", "0"), c.status_before, c.ledger_before);
    // Posting starts off so that a true afterwards must come from the edit.
    m.post = false;
    load({m});
    // The spy is made after load(), so the single signal expected below belongs to the edit.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    ASSERT_TRUE(model.setData(model.index(0, C_LEDGER), c.typed)) << c.what;
    const Match& after = s->recon->matches[0];
    EXPECT_EQ(after.ledger, c.ledger_after) << c.what;
    EXPECT_EQ(after.status, c.status_after) << c.what;
    EXPECT_EQ(after.post, c.post_after) << c.what;
    EXPECT_EQ(after.reason, "assigned by you") << c.what;
    EXPECT_TRUE(after.user) << c.what;
    ASSERT_EQ(changed.size(), 1);
    // The signal spans the whole row because a ledger edit can change the status cell too. Its
    // empty role list is Qt's way of saying that any role may have changed, so views redraw text,
    // font and colour alike.
    EXPECT_EQ(changed[0][0].toModelIndex(), model.index(0, 0));
    EXPECT_EQ(changed[0][1].toModelIndex(), model.index(0, 9));
    EXPECT_TRUE(changed[0][2].value<QList<int>>().isEmpty());
  }
}

TEST_F(Cells, ANewPartyDropsBillsOfTheOldOne) {
  auto m = row(line(1, D, "NEFT ACME", "0", "5000"), rc::NEW_VOUCHER, "Acme Traders");
  m.alloc = zel::bills::Allocation{"Acme Traders", {{"INV/7", dec("5000")}}};
  load({m});
  // The name is compared after trimming, so " Acme Traders " is no change of party. This step must
  // come before the next edit, which removes the allocation.
  ASSERT_TRUE(model.setData(model.index(0, C_LEDGER), " Acme Traders "));
  EXPECT_TRUE(s->recon->matches[0].alloc.has_value()) << "the same party keeps its bills";
  ASSERT_TRUE(model.setData(model.index(0, C_LEDGER), "Zen Stores"));
  EXPECT_FALSE(s->recon->matches[0].alloc.has_value());
  EXPECT_EQ(text(0, C_STATUS), "Ready to post");
}

TEST_F(Cells, VoucherEditKeepsTheTextAndTheStatus) {
  auto m = row(line(1, D, "UPI", "100", "0"), rc::REVIEW);
  m.post = false;
  load({m});
  // A voucher edit does less than a ledger edit: the text is stored untrimmed, and status, posting
  // and reason stay as they were. It still marks the row as touched by the user.
  ASSERT_TRUE(model.setData(model.index(0, C_VTYPE), " Contra "));
  const Match& after = s->recon->matches[0];
  EXPECT_EQ(after.vch_type, " Contra ");
  EXPECT_EQ(after.status, rc::REVIEW);
  EXPECT_FALSE(after.post);
  EXPECT_TRUE(after.user);
  EXPECT_EQ(after.reason, "");
}

TEST_F(Cells, RefreshAllSignalsOneRectangle) {
  load({});
  QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
  // With no rows there are no valid corner indexes to send, so nothing may be signalled.
  model.refresh_all();
  EXPECT_EQ(changed.size(), 0);
  load({row(line(1, D, "UPI", "100", "0"), rc::NEW_VOUCHER), row(line(2, D, "UPI", "200", "0"), rc::NEW_VOUCHER)});
  model.refresh_all();
  ASSERT_EQ(changed.size(), 1);
  EXPECT_EQ(changed[0][0].toModelIndex(), model.index(0, 0));
  EXPECT_EQ(changed[0][1].toModelIndex(), model.index(1, 9));
}

TEST_F(Cells, ModelKeepsQtsRulesThroughLoadsAndEdits) {
  // The tester is attached before the first load() so that it sees each reset and change signal.
  // In Fatal mode a broken rule ends the whole test program, not just this test.
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  load({row(line(1, D, "UPI", "100", "0", "900"), rc::NEW_VOUCHER), row(line(2, D, "CHQ", "900", "0"), rc::REVIEW),
        row(gap(3, D, "5", "0"), rc::REVIEW), row(line(4, D, "NEFT", "0", "10"), rc::MATCHED, "", entry(D, "Receipt", "1", "Acme"))});
  model.setData(model.index(1, C_LEDGER), "Rent");
  model.setData(model.index(0, C_VTYPE), "Journal");
  model.refresh_all();
  // A null session must empty the model through a proper reset, and a later load() must work from
  // that state.
  model.load(nullptr);
  load({row(line(9, D, "UPI", "1", "0"), rc::NEW_VOUCHER)});
  EXPECT_EQ(model.rowCount(), 1);
}

}  // namespace
