/*
 * Drives the ledger delegate by hand through the steps a view would take: create an editor, load
 * it from the cell, change its text and commit it. A commit ends in one of three ways: the cell is
 * written, newLedgerWanted is emitted with a row and a name, or nothing happens. The fixture puts
 * a sorted proxy between delegate and model, so a row reported in view terms would show up as
 * wrong. Helpers take model rows and map them to the proxy themselves.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>

#include "app/rows/columns.h"
#include "app/widgets/ledger_delegate.h"
#include "app/widgets/vocabulary.h"

namespace w = app::widgets;
using app::rows::C_LEDGER;
using app::rows::C_VTYPE;

namespace {

// Four lines whose ledgers and voucher types sit in the register's columns,
// shown through a proxy sorted so that view rows and model rows differ.
class LedgerCell : public ::testing::Test {
 protected:
  // Column 0 holds 4, 3, 2, 1, so ascending order reverses the rows: model row 2 is view row 1.
  // Edits to the ledger and voucher columns leave that sort key alone, so the mapping holds
  // through a test.
  void SetUp() override {
    model.setColumnCount(10);
    model.setRowCount(4);
    const QStringList ledgers = {"Bank Charges", "", "Rent", "Dropped Ledger"};
    for (int r = 0; r < 4; ++r) {
      model.setData(model.index(r, 0), 4 - r);
      model.setData(model.index(r, C_LEDGER), ledgers[r]);
    }
    model.setData(model.index(0, C_VTYPE), "Receipt");
    model.setData(model.index(1, C_VTYPE), "Sales");
    proxy.setSourceModel(&model);
    proxy.sort(0);  // view row 0 is model row 3
  }
  QModelIndex view(int model_row, int col) { return proxy.mapFromSource(model.index(model_row, col)); }
  // Creates and fills the editor as a view would; without setEditorData the box would not yet
  // reflect the cell.
  QComboBox* open(int model_row, int col) {
    auto* box = qobject_cast<QComboBox*>(delegate.createEditor(&host, {}, view(model_row, col)));
    delegate.setEditorData(box, view(model_row, col));
    return box;
  }
  void commit(QComboBox* box, int model_row, int col) { delegate.setModelData(box, &proxy, view(model_row, col)); }
  QString cell(int model_row, int col) { return model.index(model_row, col).data().toString(); }

  QStringList known = {"Bank Charges", "Rent", "Dropped Ledger", "Acme Traders"};
  QStandardItemModel model;
  QSortFilterProxyModel proxy;
  QWidget host;
  // Declaration order matters. The callback reads known through this, so a test can change the
  // list later; the delegate is destroyed before its parent host, which therefore does not delete
  // it a second time; and the spy needs a finished delegate to connect to.
  w::LedgerDelegate delegate{[this] { return known; }, &host};
  QSignalSpy wanted{&delegate, &w::LedgerDelegate::newLedgerWanted};
};

TEST_F(LedgerCell, LedgerBoxOpensOnTheLinesLedger) {
  QComboBox* box = open(0, C_LEDGER);
  ASSERT_TRUE(box && box->isEditable());
  EXPECT_EQ(box->currentText(), "Bank Charges");
  // Four known ledgers plus the entry for a new one, which comes last at index 4.
  EXPECT_EQ(box->count(), 5);
  EXPECT_EQ(box->itemText(4), w::NEW_LEDGER);
  EXPECT_EQ(box->maxVisibleItems(), 16);
  EXPECT_EQ(open(1, C_LEDGER)->currentText(), "");
}

TEST_F(LedgerCell, CommitWritesAKnownLedgerOrAsksForANewOne) {
  // Outer blanks are trimmed before the lookup, and the lookup is case-sensitive, so "acme
  // traders" asks for a new ledger. The new-ledger entry asks with an empty name, while blank text
  // neither writes nor asks.
  const struct {
    QString typed;
    QString written;  // empty: the cell keeps its value
    bool asks;
    QString asked;
  } cases[] = {
      {"  Acme Traders  ", "Acme Traders", false, {}},
      {"acme traders", {}, true, "acme traders"},
      {"Globex Steel", {}, true, "Globex Steel"},
      {w::NEW_LEDGER, {}, true, ""},
      {"  " + w::NEW_LEDGER + " ", {}, true, ""},
      {"", {}, false, {}},
      {"   ", {}, false, {}},
  };
  for (const auto& c : cases) {
    // An earlier case may have written another ledger, so the cell and the spy both start over
    // each time.
    model.setData(model.index(2, C_LEDGER), "Rent");
    wanted.clear();
    QComboBox* box = open(2, C_LEDGER);
    box->setEditText(c.typed);
    commit(box, 2, C_LEDGER);
    EXPECT_EQ(cell(2, C_LEDGER), c.written.isEmpty() ? "Rent" : c.written) << c.typed.toStdString();
    // Must be an assert, because the lines below index the first recorded signal.
    ASSERT_EQ(wanted.count(), c.asks ? 1 : 0) << c.typed.toStdString();
    if (c.asks) {
      EXPECT_EQ(wanted[0][0].toInt(), 2) << "the model's row, not the view's";
      EXPECT_EQ(wanted[0][1].toString(), c.asked);
    }
  }
}

TEST_F(LedgerCell, ChoosingTheNewLedgerEntryAsksWithAnEmptyName) {
  QComboBox* box = open(3, C_LEDGER);
  box->setCurrentIndex(box->count() - 1);
  commit(box, 3, C_LEDGER);
  ASSERT_EQ(wanted.count(), 1);
  EXPECT_EQ(wanted[0][0].toInt(), 3);
  EXPECT_EQ(wanted[0][1].toString(), "");
  EXPECT_EQ(cell(3, C_LEDGER), "Dropped Ledger");
}

TEST_F(LedgerCell, LedgerDroppedWhileEditingCountsAsNew) {
  QComboBox* box = open(3, C_LEDGER);
  // The list shrinks after the box was filled, so the commit has to consult the source again and
  // not trust the box's own items.
  known.removeAll("Dropped Ledger");
  commit(box, 3, C_LEDGER);
  ASSERT_EQ(wanted.count(), 1);
  EXPECT_EQ(wanted[0][1].toString(), "Dropped Ledger");
}

TEST_F(LedgerCell, WithoutAProxyTheRowIsTheIndexRow) {
  QComboBox* box = open(2, C_LEDGER);
  box->setEditText("Globex Steel");
  // The index belongs to the source model here, so its row 2 must be reported as it is, without
  // any mapping.
  delegate.setModelData(box, &model, model.index(2, C_LEDGER));
  ASSERT_EQ(wanted.count(), 1);
  EXPECT_EQ(wanted[0][0].toInt(), 2);
}

TEST_F(LedgerCell, VoucherBoxListsTheDefaultTypesAndOpensOnTheLinesType) {
  QComboBox* box = open(0, C_VTYPE);
  ASSERT_TRUE(box && !box->isEditable());
  QStringList items;
  for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
  EXPECT_EQ(items, (QStringList{"Payment", "Receipt", "Contra", "Journal"}));
  EXPECT_EQ(box->currentText(), "Receipt");
  box->setCurrentText("Contra");
  commit(box, 0, C_VTYPE);
  EXPECT_EQ(cell(0, C_VTYPE), "Contra");
}

// Opening and committing without a choice replaces "Sales" with "Payment", because the box cannot
// stand on a type it does not list.
TEST_F(LedgerCell, UnknownOrEmptyVoucherTypeOpensOnTheFirstAndCommitsIt) {
  for (int row : {1, 2}) {  // "Sales" is not offered; row 2 has none
    QComboBox* box = open(row, C_VTYPE);
    EXPECT_EQ(box->currentText(), "Payment");
    commit(box, row, C_VTYPE);
    EXPECT_EQ(cell(row, C_VTYPE), "Payment");
  }
  EXPECT_EQ(wanted.count(), 0);
}

TEST_F(LedgerCell, CompanyVoucherTypesComeFromTheGivenSource) {
  w::LedgerDelegate own([] { return QStringList{}; }, nullptr, [] { return QStringList{"Bank Payment", "Receipt"}; });
  // The editor has no parent to delete it, so the test owns it.
  std::unique_ptr<QWidget> editor(own.createEditor(nullptr, {}, view(0, C_VTYPE)));
  auto* box = qobject_cast<QComboBox*>(editor.get());
  ASSERT_EQ(box->count(), 2);
  EXPECT_EQ(box->itemText(0), "Bank Payment");
}

TEST_F(LedgerCell, EveryCellAsksFor38PixelsOfHeight) {
  QStyleOptionViewItem option;
  option.font = host.font();
  for (int col : {C_LEDGER, C_VTYPE}) EXPECT_EQ(delegate.sizeHint(option, view(0, col)).height(), 38);
}

}  // namespace
