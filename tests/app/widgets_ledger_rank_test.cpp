// Type-ahead in a ledger box lists the closest ledgers first, so Down+Enter
// after "Rent" takes "Rent", not a bank ledger whose name contains it.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCompleter>

#include "app/widgets/buttons.h"

TEST(LedgerRank, TheExactNameThenPrefixesThenWordsThenTheRest) {
  const QStringList names = {"ICICI Current", "Office Rent", "Rent Deposit", "rent", "Parent Co", "Cash"};
  EXPECT_EQ(app::widgets::rank_ledgers(names, "Rent"),
            (QStringList{"rent", "Rent Deposit", "Office Rent", "Cash", "ICICI Current", "Parent Co"}));
  EXPECT_EQ(app::widgets::rank_ledgers(names, ""),
            (QStringList{"Cash", "ICICI Current", "Office Rent", "Parent Co", "rent", "Rent Deposit"}));
}

TEST(LedgerRank, TheBoxOffersTheExactLedgerFirst) {
  QComboBox* box = app::widgets::ledger_combo(nullptr, {"HDFC Bank", "ICICI Current", "Office Rent", "Rent"});
  QCompleter* completer = box->completer();
  completer->setCompletionPrefix("rent");
  EXPECT_EQ(completer->currentCompletion(), "Rent");
  EXPECT_EQ(completer->completionCount(), 3);
  completer->setCompletionPrefix("curr");
  EXPECT_EQ(completer->currentCompletion(), "ICICI Current");
  delete box;
}
