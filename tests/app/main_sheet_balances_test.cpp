// A spreadsheet that prints its opening balance as a row of its own: the
// statement page says the opening is in the file and only the closing is not.
#include <gtest/gtest.h>

#include <QPushButton>

#include "app/opening/opening.h"
#include "tests/app/main_opening_support.h"

TEST_F(OpeningTest, ASheetsOpeningBalanceRowCountsAsInTheFile) {
  auto& w = tally_window();
  const QString csv = write("axis.csv",
                            "Statement of Account No - 912020012345678 for the period (From : 01-04-2024 To : "
                            "30-04-2024)\r\n"
                            "Tran Date,CHQNO,PARTICULARS,DR,CR,BAL,SOL\r\n"
                            ",,OPENING BALANCE,,,\"1,000.00\",\r\n"
                            "01-04-2024,,UPI/P2M/409812345678/GROCER,10.00,,990.00,1234\r\n"
                            "02-04-2024,,NEFT/AXISP00123/ACME LTD,,530.00,\"1,520.00\",1234\r\n");
  w.opening().load_pdf(csv);
  ASSERT_TRUE(w.document().session());
  ASSERT_TRUE(w.document().session()->statement.opening_balance);
  const QString pill = w.statement_view().status_pill()->text();
  EXPECT_TRUE(pill.startsWith("⚠  Closing balance not in the file - check totals")) << pill.toStdString();
}
