#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <set>

#include "zel/errors.h"
#include "zel/sheet_import/read_sheet.h"
#include "tests/support/qt_print.h"
#include "tests/support/test_data.h"

using namespace zel::sheet_import;
using zel::models::Statement;
using Json = nlohmann::ordered_json;

namespace {

const QString DATA = fixtures::test_data(QStringLiteral("sheets/"));
const QString NO_LINES = QStringLiteral("The heading was found but no transaction rows below it.");

// One line as "date|narration|debit|credit|balance|note|page".
QStringList lines(const Statement& st) {
  QStringList out;
  for (const auto& t : st.txns)
    out.append(QStringList{t->date.toString(Qt::ISODate), t->narration, t->debit.to_string(), t->credit.to_string(),
                           t->balance ? t->balance->to_string() : QStringLiteral("none"), t->note, QString::number(t->page)}
                   .join(u'|'));
  return out;
}

class SheetRead : public ::testing::Test {
 protected:
  QString csv(const QString& name, const QByteArray& text) {
    const QString path = dir_.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    return path;
  }
  Statement read_csv(const QByteArray& text, const std::optional<Json>& mapping = std::nullopt) {
    return read_sheet(csv(QStringLiteral("statement.csv"), text), mapping);
  }
  QTemporaryDir dir_;
};

}  // namespace

TEST_F(SheetRead, HdfcLegacyWorkbook) {
  const Statement st = read_sheet(DATA + "hdfc_statement.xls");
  EXPECT_EQ(st.file, DATA + "hdfc_statement.xls");
  EXPECT_TRUE(st.warnings.isEmpty()) << st.warnings.join(u'\n').toStdString();
  EXPECT_EQ(lines(st), (QStringList{
      "2024-04-01|NEFT CR-SBIN0001234-ACME LTD-INVOICE 42|0|25000.00|125000.00||23",
      "2024-04-02|UPI-RAMESH KUMAR-RAMESH@OKSBI-SBIN0005678-409812345678-RENT|18500.00|0|106500.00||24",
      "2024-04-05|CHQ PAID-MICR CTS-MU-SHREE STATIONERS|1234.56|0|105265.44||25",
      "2024-04-10|IMPS-409912345678-ZEN SUPPLIES-HDFC-XXXXXXX1234-ADVANCE|100000.50|0|5264.94||26",
      "2024-04-15|NEFT CR-ICIC0000001-BETA INDUSTRIES PVT LTD|0|3932.20|9197.14||27",
      // The "********" row below the last line adds nothing; the summary ends the table.
      "2024-04-30|INTEREST PAID TILL 30-APR-2024|0|12.00|9209.14||28",
  }));
  ASSERT_EQ(st.txns.size(), 6u);
  const auto& first = *st.txns[0];
  EXPECT_EQ(first.idx, 1);
  EXPECT_EQ(st.txns[5]->idx, 6);
  EXPECT_EQ(first.source, QStringLiteral("sheet"));
  EXPECT_EQ(first.value_date, QDate(2024, 4, 1));
  // The printed cells: the narration is the line's own, and an empty cell is left out.
  EXPECT_EQ(first.raw.json(), (Json{{"row", 23}, {"credit", "25000"}, {"balance", "125000"}}));
  EXPECT_EQ(st.pages, 1);
  EXPECT_EQ(st.period_from, QDate(2024, 4, 1));
  EXPECT_EQ(st.period_to, QDate(2024, 4, 30));
  EXPECT_EQ(st.kind, QStringLiteral("bank"));
  EXPECT_TRUE(st.ocr_pages.empty());
  // The rows above the heading give the bank and account; every balance agrees with the lines.
  EXPECT_EQ(st.bank, QStringLiteral("HDFC Bank"));
  EXPECT_EQ(st.account_no, QStringLiteral("50200012345678"));
  EXPECT_EQ(st.opening_balance->to_string(), QStringLiteral("100000.00"));
  EXPECT_EQ(st.closing_balance->to_string(), QStringLiteral("9209.14"));
  for (const auto& t : st.txns) EXPECT_EQ(t->balance_ok, true) << t->idx;
  EXPECT_FALSE(st.quality.empty());
}

TEST_F(SheetRead, AxisSeparatedTextWithPreamble) {
  const QByteArray text =
      "Name :- MARROWFINCH TRADERS\r\n"
      "Joint Holder :- \r\n"
      "Customer ID :- 123456789\r\n"
      "IFSC Code :- UTIB0000123\r\n"
      "Statement of Account No - 912020012345678 for the period (From : 01-04-2024 To : 30-04-2024)\r\n"
      "\r\n"
      "Tran Date,CHQNO,PARTICULARS,Amount(INR),CR/DR,Balance(INR),Branch Name\r\n"
      "01-04-2024,,OPENING BALANCE,,,\"-,93,40,000.00\",\r\n"
      "01-04-2024,,\"NEFT/AXISP00123/ACME LTD\",\"\t3,932.20\",CR,\"-,93,36,067.80\",MG ROAD\r\n"
      "02-04-2024,123456,\"CHQ PAID 123456 SHREE STATIONERS, BENGALURU\",\"\t7,759.51\",DR,\"-,93,43,827.31\",MG ROAD\r\n"
      "03-04-2024,,\"UPI/P2M/409812345678/ZEN\",\"\t1,00,000.00\",CR,\"-,92,43,827.31\",MG ROAD\r\n"
      "\r\n"
      "Unless the constituent notifies the bank immediately of any discrepancy found by him in this statement,\r\n"
      "This is a computer generated statement and does not require a signature\r\n";
  const Statement st = read_csv(text);
  EXPECT_EQ(lines(st), (QStringList{
      "2024-04-01|NEFT/AXISP00123/ACME LTD|0|3932.20|-9336067.80||9",
      "2024-04-02|CHQ PAID 123456 SHREE STATIONERS, BENGALURU|7759.51|0|-9343827.31||10",
      "2024-04-03|UPI/P2M/409812345678/ZEN|0|100000.00|-9243827.31||11",
  }));
  ASSERT_TRUE(st.opening_balance.has_value());
  EXPECT_EQ(st.opening_balance->to_string(), QStringLiteral("-9340000.00"));
  EXPECT_EQ(st.txns[0]->raw.text("amount"), "3,932.20");
  EXPECT_EQ(st.bank, QStringLiteral("Axis Bank"));
  EXPECT_EQ(st.account_no, QStringLiteral("912020012345678"));
  EXPECT_EQ(st.period_from, QDate(2024, 4, 1));
  EXPECT_EQ(st.period_to, QDate(2024, 4, 30));  // the period the preamble prints
  EXPECT_EQ(st.closing_balance->to_string(), QStringLiteral("-9243827.31"));
  for (const auto& t : st.txns) EXPECT_EQ(t->balance_ok, true) << t->idx;
  EXPECT_TRUE(st.warnings.isEmpty()) << st.warnings.join(u'\n').toStdString();
}

// A download in UTF-8 with a stray byte here and there keeps its rupee signs
// and Devanagari narrations and says which lines held one; a download in a
// code page stays in it.
TEST_F(SheetRead, StrayBytesInAUtf8DownloadAreToldAndTheRestStaysUtf8) {
  const QByteArray rupee = "\xE2\x82\xB9", rent = "\xE0\xA4\x95\xE0\xA4\xBF\xE0\xA4\xB0\xE0\xA4\xBE\xE0\xA4\xAF\xE0\xA4\xBE";
  const QString utf8_narration = QStringLiteral("UPI \u20B9 ") + QString::fromUtf8(rent);
  struct Case {
    const char* what;
    std::set<int> stray;  // lines of the file whose narration holds a code-page dash instead of the rupee sign
    bool code_page;
    QStringList warnings;
  };
  const Case cases[] = {
      {"one line", {3}, false,
       {QStringLiteral("Line 3 of the file holds bytes that are not UTF-8 text like the rest of the file; they were "
                       "read as \"\uFFFD\". Check that line against the bank's statement.")}},
      {"seven lines", {2, 3, 4, 5, 6, 7, 8}, false,
       {QStringLiteral("7 lines of the file (2, 3, 4, 5, 6 and 2 more) hold bytes that are not UTF-8 text like the "
                       "rest of the file; they were read as \"\uFFFD\". Check those lines against the bank's "
                       "statement.")}},
      {"a code page throughout", {}, true, {}},
  };
  for (const Case& c : cases) {
    QByteArray text = "Date,Narration,Debit,Credit,Balance\n";
    QStringList expected;
    for (int line = 2; line <= 10; ++line) {
      const QByteArray narration = c.code_page            ? "UPI \x96 Caf\xE9"
                                   : c.stray.count(line) ? "UPI \x96 " + rent
                                                         : "UPI " + rupee + " " + rent;
      const QByteArray balance = QByteArray::number(10000 - 100 * (line - 1)) + ".00";
      text += "0" + QByteArray::number(line - 1) + "-04-2024," + narration + ",100.00,," + balance + "\n";
      const QString read = c.code_page            ? QStringLiteral("UPI \u2013 Caf\u00E9")
                           : c.stray.count(line) ? QStringLiteral("UPI \uFFFD ") + QString::fromUtf8(rent)
                                                 : utf8_narration;
      expected << QStringLiteral("2024-04-0%1|%2|100.00|0|%3||%4").arg(line - 1).arg(read, QString::fromLatin1(balance)).arg(line);
    }
    const Statement st = read_csv(text);
    EXPECT_EQ(lines(st), expected) << c.what;
    EXPECT_EQ(st.warnings, c.warnings) << c.what;
  }
}

TEST_F(SheetRead, HtmlTableSavedAsXls) {
  const QByteArray html =
      "\r\n<html><head><style>td {mso-number-format:\\@}</style></head><body>"
      "<table><tr><td>Account Name</td><td>:&nbsp;MARROWFINCH TRADERS</td></tr>"
      "<tr><td>Account Number</td><td>:&nbsp;00000012345678901</td></tr></table>"
      "<table border=1><tr><th>Txn Date</th><th>Value<br>Date</th><th>Description</th><th>Ref No./Cheque No.</th>"
      "<th>Debit</th><th>Credit</th><th>Balance</th></tr>\n"
      "<tr><td>1 Apr 2024</td><td>1 Apr 2024</td><td>BY TRANSFER-NEFT*SBIN0001*ACME &amp; CO</td><td>TRANSFER FROM 123</td>"
      "<td>&nbsp;</td><td>1,50,000.00</td><td>2,50,000.00</td></tr>\n"
      "<tr><td>2 Apr 2024</td><td>2 Apr 2024</td><td>TO CLEARING\n   CHQ 000123</td><td>000123</td>"
      "<td>12,345.67</td><td>&nbsp;</td><td>2,37,654.33</td></tr>\n"
      "<tr><td>3 Apr 2024</td><td>3 Apr 2024</td><td>LAST ROW WITHOUT END TAG</td><td></td><td>1.00</td><td></td><td>2,37,653.33</td>\n"
      "</table></body></html>";
  const Statement st = read_sheet(csv(QStringLiteral("AccountStatement.xls"), html));
  EXPECT_EQ(lines(st), (QStringList{
      "2024-04-01|BY TRANSFER-NEFT*SBIN0001*ACME & CO|0|150000.00|250000.00||4",
      "2024-04-02|TO CLEARING CHQ 000123|12345.67|0|237654.33||5",
  }));
  EXPECT_EQ(st.txns[1]->value_date, QDate(2024, 4, 2));
}

TEST_F(SheetRead, AnExcelDownloadThatIsTabSeparatedTextReadsAsTheText) {
  // A bank's "Excel" download: tab-separated text under an .xls name.
  const QByteArray text =
      "Account Name       :\tMARROWFINCH TRADERS\n"
      "Account Number     :\t_00000012345678901\n"
      "Start Date         :\t1 Apr 2024\n"
      "\n"
      "Txn Date\tValue Date\tDescription\tRef No./Cheque No.\t        Debit\tCredit\tBalance\n"
      "1 Apr 2024\t1 Apr 2024\tBY TRANSFER-NEFT ACME\tTRANSFER FROM 123\t \t1,50,000.00\t2,50,000.00\n"
      "2 Apr 2024\t2 Apr 2024\tTO CLEARING CHQ 000123\t000123\t12,345.67\t \t2,37,654.33\n"
      "**This is a computer generated statement**\n";
  const QStringList expected{"2024-04-01|BY TRANSFER-NEFT ACME|0|150000.00|250000.00||6",
                             "2024-04-02|TO CLEARING CHQ 000123|12345.67|0|237654.33||7"};
  for (const char* name : {"statement.xls", "statement.csv"}) {
    const Statement st = read_sheet(csv(QString::fromLatin1(name), text));
    EXPECT_EQ(lines(st), expected) << name;
    EXPECT_TRUE(st.warnings.isEmpty()) << name << ": " << st.warnings.join(u'\n').toStdString();
  }
}

TEST_F(SheetRead, RowsWithoutDate) {
  const Statement st = read_csv(
      "Date,Narration,Debit,Credit,Balance\n"
      ",Total,,,\n"                                   // a footer word before the first line does not stop
      "01/04/2024,NEFT ACME,,100.00,1100.00\n"
      ",INVOICE 42,,,1100.00\n"                       // continues, though its balance cell holds an amount
      ",closing balance,,,\n"                         // a closing-balance row: never part of a narration
      ",,5.00,,\n"                                    // no narration: passed over
      ",REVERSAL,5.00,,\n"                            // an amount: passed over
      "02/04/2024,,50.00,,1050.00\n"                  // an empty narration that the next row fills
      ",CASH WDL,,,\n"
      "03/04/2024,Closing Balance,,,1050.00\n"        // no line: the balance it prints, to check by
      "04/04/2024,No amount or balance,,,\n"
      "05/04/2024,Charges reversed,,,1060.00\n"       // a balance without an amount
      "Grand Total,,50.00,100.00,\n"
      "06/04/2024,After the footer,1.00,,1049.00\n");
  EXPECT_EQ(lines(st), (QStringList{
      "2024-04-01|NEFT ACME INVOICE 42|0|100.00|1100.00||3",
      "2024-04-02|CASH WDL|50.00|0|1050.00||8",
      // Noted "amount missing" by the reader; the balance check takes the amount from the balance change.
      "2024-04-05|Charges reversed|0|10.00|1060.00|AMOUNT NOT READ - taken from balance change, please verify|12",
  }));
  // The printed cells are the dated row's: a continuation's balance cell is not among them.
  EXPECT_EQ(st.txns[0]->raw.json(), (Json{{"row", 3}, {"credit", "100.00"}, {"balance", "1100.00"}}));
}

// A download's closing-balance row, after the lines, dated or not and in
// whichever column it names itself, is the closing the file prints: the
// lines are checked against it, and it is no line of its own.
TEST_F(SheetRead, AClosingBalanceRowIsTheClosingTheFilePrints) {
  struct Case {
    const char* rows;
    const char* closing;  // "none": the file prints none
  };
  const Case cases[] = {
      {",CLOSING BALANCE,,,1095.00\n", "1095.00"},
      {"CLOSING BALANCE,,,,1095.00\n", "1095.00"},
      {"30/04/2024,Closing Bal.,,,\"1,095.00 Cr\"\n", "1095.00"},
      {",CLOSING BALANCE,,,100.00 Dr\n", "-100.00"},
      {",CLOSING BALANCE,,,\n", "none"},
  };
  for (const Case& c : cases) {
    const Statement st = read_csv(QByteArray("Statement of account\nDate,Narration,Debit,Credit,Balance\n"
                                             "01/04/2024,UPI TEA,5.00,,995.00\n02/04/2024,NEFT ACME,,100.00,1095.00\n") +
                                  c.rows);
    EXPECT_EQ(st.printed.closing ? st.printed.closing->to_string() : QStringLiteral("none"), QString::fromUtf8(c.closing))
        << c.rows;
    EXPECT_EQ(lines(st), (QStringList{"2024-04-01|UPI TEA|5.00|0|995.00||3", "2024-04-02|NEFT ACME|0|100.00|1095.00||4"}))
        << c.rows;
  }
}

TEST_F(SheetRead, OpeningBalanceRows) {
  // The first line's balance implies an opening 5.00 above it; an opening read from the table that differs
  // is kept by the balance check as the printed one.
  struct Case { const char* rows; const char* opening; const char* printed; };
  const Case cases[] = {
      {"Opening Balance,,,\"10,000.00 Cr\"\n01/04/2024,A,5.00,9990.00\n", "9995.00", "10000.00"},
      {"Opening Balance,,,10000\n01/04/2024,A,5.00,9995.00\n", "10000.00", "none"},
      {"Balance B/F,,,500.00 Dr\n01/04/2024,A,5.00,-510.00\n", "-505.00", "-500.00"},
      {"01/04/2024,Opening Balance,,10000.00\n01/04/2024,A,5.00,9990.00\n", "9995.00", "10000.00"},
      {"01/04/2024,A,5.00,9990.00\nOpening Balance,,,10000.00\n", "9995.00", "none"},  // after the first line: nothing
  };
  for (const Case& c : cases) {
    // A title above the heading keeps the table's rows out of the text searched for metadata.
    const Statement st = read_csv(QByteArray("Statement of account\nDate,Narration,Debit,Balance\n") + c.rows);
    EXPECT_EQ(st.opening_balance ? st.opening_balance->to_string() : QStringLiteral("none"), QString::fromUtf8(c.opening)) << c.rows;
    EXPECT_EQ(st.printed_opening ? st.printed_opening->to_string() : QStringLiteral("none"), QString::fromUtf8(c.printed)) << c.rows;
    EXPECT_EQ(st.txns.size(), 1u) << c.rows;
  }
}

TEST_F(SheetRead, DirectionOfASingleAmount) {
  struct Case { QByteArray csv; QStringList lines; };
  const Case cases[] = {
      // A negative amount makes the sheet signed: plain amounts are deposits.
      {"Date,Narration,Amount,Balance\n01/04/2024,A,-500.00,500.00\n02/04/2024,B,\"1,000.00\",1500.00\n",
       {"2024-04-01|A|500.00|0|500.00||2", "2024-04-02|B|0|1000.00|1500.00||3"}},
      // Without a negative amount the direction is unknown (entered as a withdrawal, which the balance check
      // then turns round); brackets do not sign the sheet.
      {"Date,Narration,Amount,Balance\n01/04/2024,A,(500.00),500.00\n02/04/2024,B,\"1,000.00\",1500.00\n",
       {"2024-04-01|A|500.00|0|500.00||2", "2024-04-02|B|0|1000.00|1500.00|direction from balance|3"}},
      // The drcr column, tested C/DEP/R before D/W/P; the amount's own mark wins.
      {"Date,Narration,Amount,Type\n01/04/2024,a,1,Cr\n01/04/2024,b,2,CREDIT\n01/04/2024,c,3,DEPOSIT\n01/04/2024,d,4,R\n"
       "01/04/2024,e,5,REVERSAL\n01/04/2024,f,6,Dr\n01/04/2024,g,7,DEBIT\n01/04/2024,h,8,WITHDRAWAL\n01/04/2024,i,9,w\n"
       "01/04/2024,j,10,PAYMENT\n01/04/2024,k,11,TRANSFER\n01/04/2024,l,12,\n01/04/2024,m,500.00 Dr,Cr\n",
       {"2024-04-01|a|0|1.00|none||2", "2024-04-01|b|0|2.00|none||3", "2024-04-01|c|0|3.00|none||4",
        "2024-04-01|d|0|4.00|none||5", "2024-04-01|e|0|5.00|none||6", "2024-04-01|f|6.00|0|none||7",
        "2024-04-01|g|7.00|0|none||8", "2024-04-01|h|8.00|0|none||9", "2024-04-01|i|9.00|0|none||10",
        "2024-04-01|j|10.00|0|none||11", "2024-04-01|k|11.00|0|none|direction unknown|12",
        "2024-04-01|l|12.00|0|none|direction unknown|13", "2024-04-01|m|500.00|0|none||14"}},
      // Debit and credit cells ignore their own signs and marks; both may be filled.
      {"Date,Narration,Debit,Credit,Amount,Balance\n01/04/2024,a,-500.00,,9.00,\"1,234.00 Dr\"\n01/04/2024,b,,500.00 Dr,,-734\n"
       "01/04/2024,c,100.00,40.00,,\n",
       {"2024-04-01|a|500.00|0|-1234.00||2", "2024-04-01|b|0|500.00|-734.00||3", "2024-04-01|c|100.00|40.00|none||4"}},
  };
  for (const Case& c : cases) EXPECT_EQ(lines(read_csv(c.csv)), c.lines) << c.csv.constData();
}

// A line's printed cells leave out its narration and its empty cells, but for
// the amount cell of a sheet with an amount column, which the check of how
// that column signs withdrawals looks for on every line.
TEST_F(SheetRead, PrintedCellsOfALine) {
  struct Case { QByteArray csv; Json raw; };
  const Case cases[] = {
      {"Date,Narration,Debit,Credit,Balance\n01/04/2024,A,,500.00,500.00\n",
       Json{{"row", 2}, {"credit", "500.00"}, {"balance", "500.00"}}},
      {"Date,Narration,Debit,Credit,Amount,Balance\n01/04/2024,A,,500.00,,-734\n",
       Json{{"row", 2}, {"credit", "500.00"}, {"amount", ""}, {"balance", "-734"}}},
  };
  for (const Case& c : cases) {
    const Statement st = read_csv(c.csv);
    ASSERT_EQ(st.txns.size(), 1u) << c.csv.constData();
    EXPECT_EQ(st.txns[0]->raw.json(), c.raw) << c.csv.constData();
  }
}

TEST_F(SheetRead, ZeroIsABalanceButNoAmount) {
  // The account is emptied: the last line's balance of zero is checked and closes the statement. Amount cells
  // of 0 stay empty, and a dated row with no amount and a zero balance is still no line.
  const Statement st = read_csv(
      "Date,Narration,Debit,Credit,Balance\n01/04/2024,A,0,500.00,500.00\n02/04/2024,B,500.00,0.00,0.00\n"
      "03/04/2024,C,0,0,0\n");
  ASSERT_EQ(st.txns.size(), 2u);
  EXPECT_EQ(lines(st), (QStringList{"2024-04-01|A|0|500.00|500.00||2", "2024-04-02|B|500.00|0|0.00||3"}));
  EXPECT_EQ(st.txns[1]->balance_ok, true);
  EXPECT_EQ(st.closing_balance, zel::Decimal().quantize(-2));
}

TEST_F(SheetRead, PrintedPeriodIsKept) {
  const Statement st = read_csv(
      "Statement for the period 01 Apr 2024 to 30 Apr 2024\n"
      "Date,Narration,Debit,Credit,Balance\n"
      "05/04/2024,A,5.00,,95.00\n"
      "06/04/2024,B,,10.00,105.00\n");
  EXPECT_EQ(st.period_from, QDate(2024, 4, 1));
  EXPECT_EQ(st.period_to, QDate(2024, 4, 30));
  const Statement unprinted = read_csv("Date,Narration,Debit,Credit,Balance\n05/04/2024,A,5.00,,95.00\n06/04/2024,B,,10.00,105.00\n");
  EXPECT_EQ(unprinted.period_from, QDate(2024, 4, 5));
  EXPECT_EQ(unprinted.period_to, QDate(2024, 4, 6));
}

TEST_F(SheetRead, NoHeadingAndNoLines) {
  const Statement none = read_csv("Some,text\nwithout,a heading\n");
  EXPECT_TRUE(none.txns.empty());
  EXPECT_EQ(none.pages, 0);
  ASSERT_EQ(none.warnings.size(), 1);
  EXPECT_TRUE(none.warnings[0].startsWith(QStringLiteral("Could not find the transactions heading in this sheet (a Date column")));
  EXPECT_TRUE(none.warnings[0].endsWith(QStringLiteral("Add the bank's words under 'header_aliases' in config.yaml.")));

  const Statement empty = read_csv("Date,Narration,Debit,Credit\n45383,A,5.00,\n");  // a serial is no date
  EXPECT_TRUE(empty.txns.empty());
  EXPECT_EQ(empty.pages, 1);
  EXPECT_EQ(empty.warnings, QStringList{NO_LINES});
}

TEST_F(SheetRead, ColumnMapping) {
  const QByteArray text = "Bank statement\nWhen,What,Out,In,Left\n01/04/2024,Rent,100.00,,900.00\n";
  const Statement mapped = read_csv(text, Json{{"header_row", 1}, {"cols", {{"date", 0}, {"narration", 1}, {"debit", 2},
                                                                             {"credit", 3}, {"balance", 4}, {"ref", nullptr}}}});
  EXPECT_EQ(lines(mapped), QStringList{"2024-04-01|Rent|100.00|0|900.00||3"});
  const Statement as_text = read_csv(text, Json{{"header_row", "1"}, {"cols", {{"date", "0"}, {"debit", 2.0}}}});
  EXPECT_EQ(lines(as_text), QStringList{"2024-04-01||100.00|0|none||3"});

  EXPECT_EQ(read_csv(text, Json{{"header_row", 9}, {"cols", {{"date", 0}, {"debit", 2}}}}).warnings, QStringList{NO_LINES});
  EXPECT_EQ(read_csv(text, Json{{"header_row", 1}, {"cols", {{"debit", 2}}}}).warnings, QStringList{NO_LINES});
  EXPECT_THROW(read_csv(text, Json{{"header_row", "one"}, {"cols", {{"date", 0}}}}), zel::ValueError);
  EXPECT_THROW(read_csv(text, Json{{"cols", {{"date", "A"}}}}), zel::ValueError);
  // An empty "cols" leaves heading detection in charge.
  EXPECT_EQ(read_csv(text, Json{{"sheet", "x"}, {"cols", Json::object()}}).warnings.size(), 1);
}

TEST_F(SheetRead, SheetBankComesFromAboveTheHeadingNeverFromALine) {
  const QByteArray lines_only =
      "Date,Narration,Debit,Credit,Balance\n"
      "01/04/2024,NEFT FROM PUNJAB NATIONAL BANK PUNB0123456,,500.00,1500.00\n";
  EXPECT_EQ(read_csv(lines_only).bank, QStringLiteral("UNKNOWN"));
  const QByteArray no_heading = "01/04/2024,NEFT FROM PUNJAB NATIONAL BANK,,500.00,1500.00\n";
  const Statement mapped = read_csv(no_heading, Json{{"header_row", 0}, {"cols", {{"date", 0}, {"narration", 1}}}});
  EXPECT_EQ(mapped.bank, QStringLiteral("UNKNOWN"));
  EXPECT_EQ(read_csv(QByteArray("Axis Bank statement\n") + lines_only).bank, QStringLiteral("Axis Bank"));
}

TEST_F(SheetRead, WorkbookNumbersPagesAndSheetChoice) {
  const QByteArray path = dir_.filePath("book.xlsx").toUtf8();
  lxw_workbook* book = workbook_new(path.constData());
  lxw_worksheet* other = workbook_add_worksheet(book, "Notes");
  worksheet_write_string(other, 0, 0, "nothing here", nullptr);
  lxw_worksheet* sheet = workbook_add_worksheet(book, "Txns");
  lxw_format* date = workbook_add_format(book);
  format_set_num_format(date, "dd-mm-yyyy");
  const char* heading[] = {"Txn Date", "Description", "Withdrawal", "Deposit", "Balance"};
  for (int c = 0; c < 5; ++c) worksheet_write_string(sheet, 5, c, heading[c], nullptr);
  worksheet_write_string(sheet, 6, 1, "Opening Balance", nullptr);
  worksheet_write_number(sheet, 6, 4, 10000, nullptr);
  for (int i = 0; i < 41; ++i) {
    lxw_datetime when = {2024, 4, 1 + i % 28, 0, 0, 0};
    worksheet_write_datetime(sheet, 7 + i, 0, &when, date);
    worksheet_write_string(sheet, 7 + i, 1, "UPI", nullptr);
    worksheet_write_number(sheet, 7 + i, 2, 0.1, nullptr);
    worksheet_write_number(sheet, 7 + i, 4, i == 0 ? -1234 : 9999.9 - 0.1 * i, nullptr);
  }
  ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);

  const Statement st = read_sheet(QString::fromUtf8(path));
  ASSERT_EQ(st.txns.size(), 41u);
  EXPECT_EQ(st.pages, 2);
  // The opening-balance row is read; the first line's balance implies another, which the balance check keeps.
  EXPECT_EQ(st.opening_balance->to_string(), QStringLiteral("-1233.90"));
  EXPECT_EQ(st.printed_opening->to_string(), QStringLiteral("10000.00"));
  EXPECT_EQ(lines(st)[0], QStringLiteral("2024-04-01|UPI|0.10|0|-1234.00||8"));
  EXPECT_EQ(st.txns[0]->raw.text("balance"), "-1234");
  EXPECT_EQ(lines(st)[40], QStringLiteral("2024-04-13|UPI|0.10|0|9995.90||48"));
  EXPECT_EQ(st.period_from, QDate(2024, 4, 1));
  EXPECT_EQ(st.period_to, QDate(2024, 4, 28));

  const Statement notes = read_sheet(QString::fromUtf8(path), Json{{"sheet", "Notes"}});
  EXPECT_TRUE(notes.txns.empty());
  EXPECT_EQ(notes.pages, 0);
}

TEST_F(SheetRead, LinesTakeTheDayTheyWereBookedAndARunningSumNearZeroIsZero) {
  // The first date column stamps the moment a line was entered, the second gives the day it was booked: a line
  // entered after midnight is booked on the day before, one entered on a holiday on the next working day. The
  // balance column is a running sum whose last value lies a trace of arithmetic from zero.
  const QByteArray path = dir_.filePath("stamped.xlsx").toUtf8();
  lxw_workbook* book = workbook_new(path.constData());
  lxw_worksheet* sheet = workbook_add_worksheet(book, "Txns");
  lxw_format* stamp = workbook_add_format(book);
  format_set_num_format(stamp, "dd-mm-yyyy hh:mm:ss");
  const char* heading[] = {"Batch", "Txn Dt", "Post Date", "Narration", "Debit", "Credit", "Balance"};
  for (int c = 0; c < 7; ++c) worksheet_write_string(sheet, 3, c, heading[c], nullptr);
  struct Row {
    lxw_datetime entered;
    const char* booked;
    double debit, credit, balance;
  } rows[] = {
      {{2024, 3, 4, 11, 20, 5}, "04-03-2024", 0, 1000.10, 1000.10},
      {{2024, 3, 6, 0, 45, 12}, "05-03-2024", 0.1, 0, 1000.0},
      {{2024, 3, 9, 14, 2, 0}, "11-03-2024", 1000.0, 0, -3e-11},
  };
  for (int i = 0; i < 3; ++i) {
    worksheet_write_number(sheet, 4 + i, 0, 100 + i, nullptr);
    worksheet_write_datetime(sheet, 4 + i, 1, &rows[i].entered, stamp);
    worksheet_write_string(sheet, 4 + i, 2, rows[i].booked, nullptr);
    worksheet_write_string(sheet, 4 + i, 3, "NEFT", nullptr);
    worksheet_write_number(sheet, 4 + i, 4, rows[i].debit, nullptr);
    worksheet_write_number(sheet, 4 + i, 5, rows[i].credit, nullptr);
    worksheet_write_number(sheet, 4 + i, 6, rows[i].balance, nullptr);
  }
  ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);

  const Statement st = read_sheet(QString::fromUtf8(path));
  EXPECT_EQ(lines(st), (QStringList{"2024-03-04|NEFT|0|1000.10|1000.10||5", "2024-03-05|NEFT|0.10|0|1000.00||6",
                                    "2024-03-11|NEFT|1000.00|0|0.00||7"}));
  ASSERT_EQ(st.txns.size(), 3u);
  EXPECT_EQ(st.txns[1]->value_date, QDate(2024, 3, 6));
  for (const auto& t : st.txns) EXPECT_EQ(t->status, QStringLiteral("ok")) << t->issues->join(u';').toStdString();

  // Dates alone in both columns leave the first as the line's date.
  const Statement plain = read_csv(
      "Txn Date,Post Date,Narration,Debit,Credit,Balance\n04/03/2024,05/03/2024,A,,5.00,5.00\n");
  EXPECT_EQ(lines(plain), QStringList{"2024-03-04|A|0|5.00|5.00||2"});
}

TEST_F(SheetRead, ReaderFailuresReachTheCaller) {
  EXPECT_THROW(read_sheet(dir_.filePath("absent.xlsx")), zel::FileNotFoundError);
  EXPECT_THROW(read_sheet(csv(QStringLiteral("broken.xlsx"), "PK\3\4 not a workbook")), zel::ValueError);
}

// A sheet without a heading row: its first row is a line like the others.
TEST_F(SheetRead, AHeadlessSheetKeepsItsFirstLineAndAHeadingRowThatIsALineIsSaid) {
  const QByteArray text = "01/04/2024,UPI RENT,200.00,,800.00\n"
                          "02/04/2024,NEFT CUSTOMER,,500.00,1300.00\n"
                          "03/04/2024,ATM,100.00,,1200.00\n";
  const Json cols = Json{{"date", 0}, {"narration", 1}, {"debit", 2}, {"credit", 3}, {"balance", 4}};

  const Statement none = read_csv(text, Json{{"header_row", -1}, {"cols", cols}});
  EXPECT_EQ(lines(none), (QStringList{"2024-04-01|UPI RENT|200.00|0|800.00||1",
                                      "2024-04-02|NEFT CUSTOMER|0|500.00|1300.00||2",
                                      "2024-04-03|ATM|100.00|0|1200.00||3"}));
  EXPECT_TRUE(none.warnings.isEmpty()) << none.warnings.join(u'\n').toStdString();

  const Statement first = read_csv(text, Json{{"header_row", 0}, {"cols", cols}});
  EXPECT_EQ(first.txns.size(), 2u);
  ASSERT_FALSE(first.warnings.isEmpty());
  EXPECT_TRUE(first.warnings.first().startsWith("Row 1, taken as the heading row, reads like a transaction"))
      << first.warnings.first().toStdString();
}

namespace {

// The statement the monthly fixture holds, one line as "date|narration|debit|credit|balance|note|page".
const QStringList MONTHLY_LINES = {
    "2024-04-02|UPI/ACME TRADERS/RENT REF 4001|4500.00|0|5500.00||7",
    "2024-04-05|NEFT CR/BETA STORES/INV 17|0|12000.00|17500.00||9",
    "2024-04-11|CHQ PAID/SHREE STATIONERS|1234.56|0|16265.44||10",
    "2024-04-26|ATM CASH WDL|2000.00|0|14265.44||11",
    "2024-05-03|IMPS/ZEN SUPPLIES/ADVANCE REF 4011|7500.50|0|6764.94||7",
    "2024-05-14|NEFT CR/BETA STORES/INV 21|0|9800.00|16564.94||9",
    "2024-05-30|SMS CHARGES|17.70|0|16547.24||10",
    "2024-06-04|UPI/ACME TRADERS/RENT REF 4021|4500.00|0|12047.24||7",
    "2024-06-18|INTEREST PAID|0|42.00|12089.24||9",
    "2024-06-27|NEFT CR/GAMMA AGENCIES|0|3150.00|15239.24||10",
    "2024-06-28|CHQ PAID/PRINT HOUSE|880.00|0|14359.24||11",
};

QStringList sheets_of(const Statement& st) {
  QStringList out;
  for (const auto& t : st.txns) out << t->raw.text("sheet").value_or(QString());
  return out;
}

// The monthly fixture's statement as an .xlsx: the same rows, every cell a
// padded text but June's amounts; June's sheet prints june_period.
void write_monthly_xlsx(const QByteArray& path, const char* june_period = "01/06/2024 to 30/06/2024") {
  struct Month {
    const char* name;
    const char* period;
    std::vector<std::vector<const char*>> lines;  // date, narration, cheque, withdrawal, deposit, balance
  };
  const Month months[] = {
      {"Apr 2024", "01/04/2024 to 30/04/2024",
       {{"02/04/2024", "UPI/ACME TRADERS/RENT", "", "4,500.00", "", "5,500.00"},
        {"05/04/2024", "NEFT CR/BETA STORES/INV 17", "", "", "12,000.00", "17,500.00"},
        {"11/04/2024", "CHQ PAID/SHREE STATIONERS", "000311", "1,234.56", "", "16,265.44"},
        {"26/04/2024", "ATM CASH WDL", "", "2,000.00", "", "14,265.44"}}},
      {"May 2024", "01/05/2024 to 31/05/2024",
       {{"03/05/2024", "IMPS/ZEN SUPPLIES/ADVANCE", "", "7,500.50", "", "6,764.94"},
        {"14/05/2024", "NEFT CR/BETA STORES/INV 21", "", "", "9,800.00", "16,564.94"},
        {"30/05/2024", "SMS CHARGES", "", "17.70", "", "16,547.24"}}},
      {"Jun 2024", june_period,
       {{"04/06/2024", "UPI/ACME TRADERS/RENT", "", "4500", "", "12047.24"},
        {"18/06/2024", "INTEREST PAID", "", "", "42", "12089.24"},
        {"27/06/2024", "NEFT CR/GAMMA AGENCIES", "", "", "3150", "15239.24"},
        {"28/06/2024", "CHQ PAID/PRINT HOUSE", "000312", "880", "", "14359.24"}}},
  };
  const auto padded = [](const QString& text) { return ("  " + text + "   ").toUtf8(); };
  lxw_workbook* book = workbook_new(path.constData());
  lxw_worksheet* summary = workbook_add_worksheet(book, "Summary");
  worksheet_write_string(summary, 0, 0, "Marrowfinch Traders - account summary", nullptr);
  const char* columns[] = {"Month", "Withdrawals", "Deposits", "Closing Balance"};
  for (int c = 0; c < 4; ++c) worksheet_write_string(summary, 3, c, columns[c], nullptr);
  const char* opening[] = {"10,000.00", "14,265.44", "16,547.24"};
  for (int m = 0; m < 3; ++m) {
    const Month& month = months[m];
    lxw_worksheet* sheet = workbook_add_worksheet(book, month.name);
    const auto text = [&](int r, int c, const QString& value) {
      if (!value.isEmpty()) worksheet_write_string(sheet, r, c, padded(value).constData(), nullptr);
    };
    text(0, 0, "STATEMENT OF ACCOUNT");
    text(1, 0, "Account No : 001234567890");
    text(2, 0, QStringLiteral("Statement for the period ") + month.period);
    const char* heading[] = {"Txn Date", "Description", "Cheque No", "Withdrawal", "Deposit", "Balance"};
    for (int c = 0; c < 6; ++c) text(4, c, heading[c]);
    text(5, 1, m == 0 ? "Opening Balance" : "Balance B/F");
    text(5, 5, opening[m]);
    int r = 6;
    for (std::size_t i = 0; i < month.lines.size(); ++i, ++r) {
      for (int c = 0; c < 6; ++c) {
        const QString value = QString::fromUtf8(month.lines[i][c]);
        if (m == 2 && c >= 3 && !value.isEmpty()) worksheet_write_number(sheet, r, c, value.toDouble(), nullptr);
        else text(r, c, value);
      }
      if (i == 0) text(++r, 1, QStringLiteral("REF 40%1").arg(m) + u'1');
    }
    text(r, 1, "Total");
    text(r + 2, 1, "Closing Balance");
  }
  ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);
}

}  // namespace

TEST_F(SheetRead, SheetsOfOneStatementAreReadAsOne) {
  // A month to a sheet, a summary before them: the months' lines follow one
  // another and their balances run on across the sheets. Padded text cells
  // read as their words; each footer ends its own sheet's table only.
  const QString xlsx = dir_.filePath(QStringLiteral("monthly.xlsx"));
  write_monthly_xlsx(QFile::encodeName(xlsx));
  for (const QString& path : {DATA + "monthly_statement.xls", xlsx}) {
    const Statement st = read_sheet(path);
    EXPECT_EQ(lines(st), MONTHLY_LINES) << path;
    EXPECT_EQ(sheets_of(st), (QStringList{"Apr 2024", "Apr 2024", "Apr 2024", "Apr 2024", "May 2024", "May 2024",
                                          "May 2024", "Jun 2024", "Jun 2024", "Jun 2024", "Jun 2024"}));
    EXPECT_EQ(st.warnings, QStringList{"Sheet \"Summary\" holds no transactions table and was not read."});
    ASSERT_TRUE(st.opening_balance && st.closing_balance);
    EXPECT_EQ(st.opening_balance->to_string(), QStringLiteral("10000.00"));
    EXPECT_EQ(st.closing_balance->to_string(), QStringLiteral("14359.24"));
    for (const auto& t : st.txns) EXPECT_EQ(t->balance_ok, true) << t->idx;
    EXPECT_EQ(st.account_no, QStringLiteral("001234567890"));
    EXPECT_EQ(st.period_from, QDate(2024, 4, 1));
    EXPECT_EQ(st.period_to, QDate(2024, 6, 30));  // the last sheet's period
    EXPECT_EQ(st.txns.back()->idx, 11);
  }

  // One sheet named in the mapping is that sheet alone.
  const Statement may = read_sheet(xlsx, Json{{"sheet", "May 2024"}});
  EXPECT_EQ(lines(may), MONTHLY_LINES.mid(4, 3));
  EXPECT_TRUE(may.warnings.isEmpty()) << may.warnings.join(u'\n').toStdString();
  EXPECT_EQ(may.period_to, QDate(2024, 5, 31));
}

TEST_F(SheetRead, AWorkbookRunsOnPastThePeriodItsLastSheetPrints) {
  // June's sheet was downloaded on the 10th and its holder went on adding
  // the month's lines: they belong to the workbook's statement all the same.
  const QString xlsx = dir_.filePath(QStringLiteral("monthly.xlsx"));
  write_monthly_xlsx(QFile::encodeName(xlsx), "01/06/2024 to 10/06/2024");
  const Statement st = read_sheet(xlsx);
  EXPECT_EQ(lines(st), MONTHLY_LINES);
  EXPECT_EQ(st.period_from, QDate(2024, 4, 1));
  EXPECT_EQ(st.period_to, QDate(2024, 6, 28));
  for (const auto& t : st.txns)
    EXPECT_EQ(t->status, QStringLiteral("ok")) << t->idx << ": " << t->issues->join(u';').toStdString();
}

TEST_F(SheetRead, ASheetThatCannotBeReadIsNamedAndItsMonthShowsInTheBalances) {
  // May's place in the workbook is lost: April and June are read, and June's
  // first balance does not follow on from April's last.
  QFile fixture(DATA + "monthly_statement.xls");
  ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
  QByteArray bytes = fixture.readAll();
  const qsizetype name = bytes.indexOf(QByteArray("\x08\x00May 2024", 10));
  ASSERT_GT(name, 6);
  bytes[name - 3] = '\x7F';  // the sheet's offset, past the end
  const Statement st = read_sheet(csv(QStringLiteral("months.xls"), bytes));
  const QStringList read = lines(st);
  ASSERT_EQ(read.size(), 8);
  EXPECT_EQ(read.mid(0, 4) + read.mid(5), MONTHLY_LINES.mid(0, 4) + MONTHLY_LINES.mid(8));
  EXPECT_TRUE(st.txns[4]->note->startsWith(QStringLiteral("balance mismatch"))) << st.txns[4]->note->toStdString();
  EXPECT_EQ(st.txns[4]->balance_ok, false);
  ASSERT_GE(st.warnings.size(), 2);
  EXPECT_TRUE(st.warnings[0].startsWith("Sheet \"May 2024\" of this workbook could not be read: ")) << st.warnings[0];
  EXPECT_TRUE(st.warnings[0].endsWith(". Its lines are missing from this statement.")) << st.warnings[0];
  EXPECT_EQ(st.warnings[1], QStringLiteral("Sheet \"Summary\" holds no transactions table and was not read."));

  // A workbook none of whose sheets can be read fails as a file does.
  QByteArray lone = bytes;
  for (const char* month : {"Summary", "Apr 2024", "Jun 2024"}) {
    const QByteArray entry = QByteArray(1, static_cast<char>(std::strlen(month))) + '\0' + month;
    const qsizetype at = lone.indexOf(entry);
    ASSERT_GT(at, 6) << month;
    lone[at - 3] = '\x7F';
  }
  EXPECT_THROW(read_sheet(csv(QStringLiteral("lost.xls"), lone)), zel::ValueError);
}

TEST_F(SheetRead, AMappingChosenOnOneSheetReadsTheSheetsWithItsHeadings) {
  // Titles the reader does not know, so the user maps the columns on one
  // sheet; the next month's sheet has a longer preamble, the notes sheet other
  // headings.
  const QByteArray path = dir_.filePath("mapped.xlsx").toUtf8();
  lxw_workbook* book = workbook_new(path.constData());
  const char* heading[] = {"When", "What", "Out", "In", "Left"};
  const auto month = [&](const char* name, int heading_row, const char* date, const char* debit, const char* left) {
    lxw_worksheet* sheet = workbook_add_worksheet(book, name);
    for (int r = 0; r < heading_row; ++r) worksheet_write_string(sheet, r, 0, "Marrowfinch Traders", nullptr);
    for (int c = 0; c < 5; ++c) worksheet_write_string(sheet, heading_row, c, heading[c], nullptr);
    const char* row[] = {date, "RENT", debit, "", left};
    for (int c = 0; c < 5; ++c) worksheet_write_string(sheet, heading_row + 1, c, row[c], nullptr);
  };
  month("Jan", 1, "05/01/2024", "100.00", "900.00");
  month("Feb", 2, "05/02/2024", "100.00", "800.00");
  lxw_worksheet* notes = workbook_add_worksheet(book, "Notes");
  const char* other[] = {"When", "Who", "Out", "In", "Left"};
  for (int c = 0; c < 5; ++c) worksheet_write_string(notes, 1, c, other[c], nullptr);
  worksheet_write_string(notes, 2, 0, "06/02/2024", nullptr);
  worksheet_write_string(notes, 2, 2, "5.00", nullptr);
  ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);

  const Json cols = Json{{"date", 0}, {"narration", 1}, {"debit", 2}, {"credit", 3}, {"balance", 4}};
  const Json headings = Json::array({"when", "what", "out", "in", "left"});
  const Statement both =
      read_sheet(QString::fromUtf8(path), Json{{"header_row", 1}, {"cols", cols}, {"headings", headings}});
  EXPECT_EQ(lines(both), (QStringList{"2024-01-05|RENT|100.00|0|900.00||3", "2024-02-05|RENT|100.00|0|800.00||4"}));
  EXPECT_EQ(both.warnings, QStringList{"Sheet \"Notes\" holds no transactions table and was not read."});
  const Statement feb = read_sheet(QString::fromUtf8(path),
                                   Json{{"header_row", 2}, {"cols", cols}, {"headings", headings}, {"sheet", "Feb"}});
  EXPECT_EQ(lines(feb), QStringList{"2024-02-05|RENT|100.00|0|800.00||4"});
  // Without headings to tell the sheets by, the mapping reads every sheet.
  EXPECT_EQ(read_sheet(QString::fromUtf8(path), Json{{"header_row", 1}, {"cols", cols}}).txns.size(), 3u);
}

// Some net-banking exports wrap every cell in zero-width characters, and a
// holder's re-save keeps them; others pad cells with no-break or thin spaces.
// As an HTML table under an .xls name, as CSV and as a workbook alike, they are
// no part of the dates, the amounts or the narrations.
TEST_F(SheetRead, InvisibleCharactersAroundEveryCellAreNoPartOfIt) {
  const std::vector<std::vector<QString>> table = {
      {"Statement of account", "", "", "", "", ""},
      {"Txn Date", "Value Date", "Description", "Debit", "Credit", "Balance"},
      {"01/04/2024", "01/04/2024", "NEFT-ACME TRADERS", "", "1,50,000.00", "2,50,000.00"},
      {"02/04/2024", "03/04/2024", "UPI/RAMESH/RENT", "12,345.67", "", "2,37,654.33"},
      {"05/04/2024", "05/04/2024", "CHQ 000123", "1.00", "", "2,37,653.33"},
  };
  const QStringList expected{"2024-04-01|NEFT-ACME TRADERS|0|150000.00|250000.00||3",
                             "2024-04-02|UPI/RAMESH/RENT|12345.67|0|237654.33||4",
                             "2024-04-05|CHQ 000123|1.00|0|237653.33||5"};
  const QString around[] = {QStringLiteral("\u200B"), QStringLiteral("\uFEFF"), QStringLiteral("\u200D"),
                            QStringLiteral("\u2060"), QStringLiteral("\u00AD"), QStringLiteral("\u202A"),
                            QStringLiteral("\u00A0"), QStringLiteral("\u2009")};
  const auto wrapped = [&](std::size_t r, std::size_t c) {
    const QString& mark = around[(r * 6 + c) % std::size(around)];
    return table[r][c].isEmpty() ? table[r][c] : mark + table[r][c] + mark;
  };
  QByteArray html = "<html><head><meta charset=\"utf-8\"></head><body><table>\n";
  QByteArray text;
  const QByteArray book_path = dir_.filePath("statement.xlsx").toUtf8();
  lxw_workbook* book = workbook_new(book_path.constData());
  lxw_worksheet* sheet = workbook_add_worksheet(book, "Statement");
  for (std::size_t r = 0; r < table.size(); ++r) {
    html += "<tr>";
    QStringList fields;
    for (std::size_t c = 0; c < table[r].size(); ++c) {
      const QString cell = wrapped(r, c);
      html += "<td>" + cell.toHtmlEscaped().toUtf8() + "</td>";
      fields << u'"' + cell + u'"';
      if (!cell.isEmpty())
        worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c), cell.toUtf8().constData(), nullptr);
    }
    html += "</tr>\n";
    text += fields.join(u',').toUtf8() + "\n";
  }
  html += "</table></body></html>\n";
  ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);

  const std::pair<const char*, QString> files[] = {{"HTML table under an .xls name", csv("statement.xls", html)},
                                                    {"CSV", csv("statement.csv", text)},
                                                    {"workbook", QString::fromUtf8(book_path)}};
  for (const auto& [what, path] : files) {
    const Statement st = read_sheet(path);
    EXPECT_EQ(lines(st), expected) << what << ": " << st.warnings.join(u'\n').toStdString();
    if (st.txns.size() == 3) {
      EXPECT_EQ(st.txns[1]->value_date, QDate(2024, 4, 3)) << what;
    }
  }
}
