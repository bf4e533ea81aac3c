/*
 * Tests the reading of a company's books from a Day Book export, from a ledger report as
 * comma-separated text and from a workbook. Most of the checks write a small file into a temporary
 * folder, load it for one bank ledger and compare the entries as text lines made by show(), so a
 * mismatch prints whole entries. Two tests go below load_books: one looks at the raw rows of a
 * text file, the other at how a single cell becomes a date.
 */
#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include "tests/support/qt_print.h"
#include "zel/books/books_file.h"
#include "zel/errors.h"

using namespace zel::books_file;
using zel::models::BookEntry;

namespace {

const QString NO_HEADING = QStringLiteral(": could not find a header row with Date / Debit / Credit columns");

// One entry as "date|type|no|amount|direction|party|narration|instrument|bank date".
QString show(const BookEntry& e) {
  // An absent bank date prints "none", while an invalid one would print as empty text, so the two
  // can't be confused.
  return QStringList{e.date.toString(Qt::ISODate), e.vch_type, e.vch_no, e.amount.to_string(), e.direction, e.party,
                     e.narration, e.instrument_no, e.bankers_date ? e.bankers_date->toString(Qt::ISODate) : QStringLiteral("none")}
      .join(u'|');
}

QStringList show(const std::vector<std::shared_ptr<BookEntry>>& entries) {
  QStringList out;
  for (const auto& e : entries) out.append(show(*e));
  return out;
}

// A Day Book export holding one receipt into "HDFC Bank" from Café Traders.
const QString DAY_BOOK = QStringLiteral(
    "<ENVELOPE><BODY><DATA><TALLYMESSAGE><VOUCHER VCHTYPE=\"Receipt\">"
    "<DATE>20240401</DATE><GUID>g-7</GUID><NARRATION>Cash deposited</NARRATION>"
    "<VOUCHERTYPENAME>Receipt</VOUCHERTYPENAME><VOUCHERNUMBER>12</VOUCHERNUMBER><MASTERID>41</MASTERID>"
    "<ALLLEDGERENTRIES.LIST><LEDGERNAME>Caf\u00E9 Traders</LEDGERNAME><AMOUNT>5000.00</AMOUNT></ALLLEDGERENTRIES.LIST>"
    "<ALLLEDGERENTRIES.LIST><LEDGERNAME>HDFC Bank</LEDGERNAME><AMOUNT>-5000.00</AMOUNT>"
    "<BANKALLOCATIONS.LIST><DATE>20240401</DATE><INSTRUMENTNUMBER>100201</INSTRUMENTNUMBER><AMOUNT>-5000.00</AMOUNT>"
    "</BANKALLOCATIONS.LIST></ALLLEDGERENTRIES.LIST></VOUCHER></TALLYMESSAGE></DATA></BODY></ENVELOPE>");

class BooksFile : public ::testing::Test {
 protected:
  QString write(const QString& name, const QByteArray& bytes) {
    // Opening for writing empties an existing file, so a name can be reused within a test. The
    // file is closed when `file` leaves scope, before the caller hands the path to the reader.
    const QString path = dir_.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
  }
  QStringList read_csv(const QByteArray& text) {
    return show(load_books(write(QStringLiteral("books.csv"), text), QStringLiteral("HDFC Bank")));
  }
  QTemporaryDir dir_;
};

}  // namespace

TEST_F(BooksFile, DayBookExportInEveryEncoding) {
  // The bank's side of the voucher is -5000.00, which reads as 5000.00 coming in. The date inside
  // the bank allocation does not become the bank date.
  const QString entry = QStringLiteral("2024-04-01|Receipt|12|5000.00|in|Caf\u00E9 Traders|Cash deposited|100201|none");
  QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
  // encode() returns a lazy object; naming QByteArray as the type is what runs the conversion,
  // byte order mark included.
  const QByteArray utf16_bytes = utf16.encode(DAY_BOOK);
  // The accented e becomes the single byte E9, which before a space is not valid UTF-8, so the
  // reader has to fall back to a single-byte encoding.
  const QByteArray latin1 = DAY_BOOK.toLatin1();
  struct Case { const char* name; QByteArray bytes; };
  const Case cases[] = {
      {"BOOKS.XML", DAY_BOOK.toUtf8()},  // the suffix in any case
      {"daybook.xml", utf16_bytes},
      // Single bytes, odd and even in number: an even run is not mistaken for UTF-16.
      {"latin1.Xml", latin1},
      {"latin1-more.xml", latin1 + ' '},
  };
  for (const Case& c : cases) {
    // The ledger is asked for in lower case while the file says "HDFC Bank": the case of the name
    // does not matter.
    const auto entries = load_books(write(QString::fromLatin1(c.name), c.bytes), QStringLiteral("hdfc bank"));
    ASSERT_EQ(entries.size(), 1u) << c.name;
    EXPECT_EQ(show(*entries[0]), entry) << c.name;
    EXPECT_EQ(entries[0]->guid, QStringLiteral("g-7")) << c.name;
    EXPECT_TRUE(entries[0]->raw_xml.endsWith(QStringLiteral("<!--zel:1:0-->"))) << c.name;
  }
}

TEST_F(BooksFile, LedgerReportRows) {
  // The byte order mark stands in a literal of its own because a hex escape takes in all the hex
  // digits that follow, and the D of "Date" is one.
  const QByteArray text =
      "\xEF\xBB\xBF" "Date,Particulars,Vch Type,Vch No.,Debit,Credit\r\n"
      ",Before any voucher,,,,\r\n"                                        // nothing to extend yet
      ",Opening Balance,,,\"1,00,000.00\",\r\n"
      "01-04-2024,By Cash,Receipt,12,\"5,000.00\",\r\n"
      ",Being cash deposited,,,,\r\n"                                     // the voucher's narration
      ",  with slip 7 ,,,,\r\n"
      ",Zero as text,,,0,\r\n"                                           // not empty: extends nothing
      ",Not narration,,,1.00,\r\n"                                        // an amount: extends nothing
      ",Sub Total,,,,\r\n"
      "02-04-2024,TO  Rent,Payment,13,,\"(2,500.00)\"\r\n"
      "03-04-2024,Byculla Traders,Contra,14,100.00,40.00\r\n"
      "04-04-2024,Totalview Systems,Payment,15,,9.00\r\n"
      "05-04-2024,Nothing,Journal,16,,0.00\r\n"
      "06-04-2024,Closing Balance,,,,\r\n"
      "07-04-2024,\"Quoted, with comma\",Payment,17,,1.00 Dr\r\n"
      ",Grand Total,,,\"1,05,100.00\",\"2,540.00\"\r\n";
  // In the bank's own ledger a debit is money in and a credit money out. A leading "By" or "To" is
  // dropped as a whole word in any case, so Byculla stays intact. The 3 April row has both amounts
  // and the debit wins: 100.00 in. Brackets and a "Dr" suffix leave the bare amount, so
  // "(2,500.00)" under Credit is 2500.00 out. The two undated lines after the receipt are trimmed
  // and joined with one space, and the row of 0.00 gives no entry.
  EXPECT_EQ(read_csv(text), (QStringList{
      "2024-04-01|Receipt|12|5000.00|in|Cash|Being cash deposited with slip 7||none",
      "2024-04-02|Payment|13|2500.00|out|Rent|||none",
      "2024-04-03|Contra|14|100.00|in|Byculla Traders|||none",
      "2024-04-07|Payment|17|1.00|out|Quoted, with comma|||none",
  }));
}

TEST_F(BooksFile, HeadingColumns) {
  struct Case { QByteArray csv; QStringList entries; };
  // Columns are found by their headings, so their order and number may differ. In the first case
  // "Ledger" supplies the party, and the cheque number stays text, which keeps the zeros of
  // 000123.
  const Case cases[] = {
      // Every key; Voucher No. with its full stop and Value Date name nothing.
      {"Date,Ledger,Voucher Type,Voucher No.,Voucher No,Cheque No.,Bank Date,Value Date,Narration,Debit,Credit\n"
       "01/04/2024,Acme,Payment,X1,V1,000123,03/04/2024,02/04/2024,Rent for April,,10.00\n",
       {"2024-04-01|Payment|V1|10.00|out|Acme|Rent for April|000123|2024-04-03"}},
      // Two date columns: the first counts; two debit columns: the last counts.
      {"Date,Date Entered,Particulars,Debit,Debit (Base),Credit\n01/04/2024,09/04/2024,Acme,1.00,2.00,\n",
       {"2024-04-01|||2.00|in|Acme|||none"}},
      // Its only date heading names the bank: no date column, so no entry.
      {"Date (Bank),Particulars,Debit,Credit\n01/04/2024,Acme,1.00,\n", {}},
      // Texts kept untrimmed; the party trimmed.
      {"Date,Particulars,Vch Type,Vch No,Debit,Credit\n01/04/2024,  Acme  , Receipt ,7 ,1.00,\n",
       {"2024-04-01| Receipt |7 |1.00|in|Acme|||none"}},
  };
  for (const Case& c : cases) EXPECT_EQ(read_csv(c.csv), c.entries) << c.csv.constData();
}

TEST_F(BooksFile, NoHeadingFails) {
  // Forty lines come before the heading here, which puts it on row 41 and out of reach; taking one
  // line off makes it row 40, where it is still found.
  QByteArray late;
  for (int i = 0; i < 40; ++i) late += "Ledger report line\n";
  late += "Date,Particulars,Debit,Credit\n01/04/2024,Acme,1.00,\n";
  QByteArray in_time = late;
  in_time.remove(0, QByteArray("Ledger report line\n").size());

  const QString empty = write(QStringLiteral("empty.csv"), "");
  const QString too_late = write(QStringLiteral("late.csv"), late);
  for (const QString& path : {empty, too_late}) {
    try {
      load_books(path, QStringLiteral("HDFC Bank"));
      ADD_FAILURE() << path.toStdString();
    } catch (const zel::ValueError& e) {
      EXPECT_EQ(e.message(), path + NO_HEADING);
    }
  }
  EXPECT_EQ(load_books(write(QStringLiteral("in_time.csv"), in_time), QStringLiteral("x")).size(), 1u);
  EXPECT_THROW(load_books(dir_.filePath("absent.csv"), QStringLiteral("x")), zel::FileNotFoundError);
  EXPECT_THROW(load_books(write(QStringLiteral("legacy.xls"), "\xD0\xCF\x11\xE0 not a zip"), QStringLiteral("x")),
               zel::ValueError);
}

TEST_F(BooksFile, SeparatedTextRows) {
  // Comma only: a tab-separated file gives one cell per line; cp1252 when not UTF-8.
  const auto tabs = _read_rows(write(QStringLiteral("books.txt"), "Date\tDebit\n01/04/2024\t1.00\n"));
  ASSERT_EQ(tabs.size(), 2u);
  EXPECT_EQ(tabs[0].size(), 1u);
  // E9 and 80 are not valid UTF-8 here; as cp1252 they are an accented e and the euro sign. The
  // blank line stays as an empty row, and a doubled quote inside quotes becomes one.
  const auto cp1252 = _read_rows(write(QStringLiteral("b.CSV"), "Caf\xE9,\x80 5\r\n\r\n\"a \"\"b\"\"\",c"));
  ASSERT_EQ(cp1252.size(), 3u);
  EXPECT_EQ(std::get<QString>(cp1252[0][0]), QString::fromUtf8("Caf\xC3\xA9"));
  EXPECT_EQ(std::get<QString>(cp1252[0][1]), QString::fromUtf8("\xE2\x82\xAC 5"));
  EXPECT_TRUE(cp1252[1].empty());
  EXPECT_EQ(std::get<QString>(cp1252[2][0]), QStringLiteral("a \"b\""));
}

TEST_F(BooksFile, CellDates) {
  using zel::sheet_import::Cell;
  struct Case { Cell value; std::optional<QDate> date; };
  // A time of day is dropped, and text is trimmed and read day first, so 03-04-2024 is 3 April. A
  // bare number is no date, whether held as a double or an integer, and 31 April, which does not
  // exist, gives none.
  const Case cases[] = {
      {QDateTime(QDate(2024, 4, 1), QTime(10, 30), Qt::UTC), QDate(2024, 4, 1)},
      {QDate(2024, 4, 2), QDate(2024, 4, 2)},
      {QString(), std::nullopt},
      {QStringLiteral("  03-04-2024 "), QDate(2024, 4, 3)},
      {QStringLiteral("4 Apr 24"), QDate(2024, 4, 4)},
      {45383.0, std::nullopt},  // a serial without a date format
      {qint64(45383), std::nullopt},
      {QStringLiteral("31/04/2024"), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(_cell_date(c.value), c.date) << zel::sheet_import::txt(c.value).toStdString();
}

TEST_F(BooksFile, LedgerReportWorkbook) {
  const QByteArray path = dir_.filePath("ledger.xlsx").toUtf8();
  lxw_workbook* book = workbook_new(path.constData());
  lxw_worksheet* first = workbook_add_worksheet(book, "Ledger");
  lxw_worksheet* second = workbook_add_worksheet(book, "Other");
  worksheet_activate(second);  // the first sheet is read, not the active one
  worksheet_write_string(second, 0, 0, "Date", nullptr);
  worksheet_write_string(second, 0, 1, "Debit", nullptr);
  lxw_format* date = workbook_add_format(book);
  format_set_num_format(date, "dd-mmm-yy");
  lxw_format* stamp = workbook_add_format(book);
  format_set_num_format(stamp, "dd-mm-yyyy hh:mm");
  worksheet_write_string(first, 0, 0, "Marrowfinch Traders", nullptr);
  worksheet_write_string(first, 1, 0, "HDFC Bank Ledger", nullptr);
  const char* heading[] = {"Date", "Particulars", "Vch Type", "Vch No.", "Debit", "Credit", "Bank Date"};
  // Rows count from zero: the heading is the sheet's fourth row, under two title lines and a blank
  // one.
  for (int c = 0; c < 7; ++c) worksheet_write_string(first, 3, c, heading[c], nullptr);
  lxw_datetime april1 = {2024, 4, 1, 10, 30, 0};
  worksheet_write_datetime(first, 4, 0, &april1, stamp);
  worksheet_write_string(first, 4, 1, "To Electricity", nullptr);
  worksheet_write_string(first, 4, 2, "Payment", nullptr);
  // Stored as a number, yet expected back as "21" without decimals.
  worksheet_write_number(first, 4, 3, 21, nullptr);
  worksheet_write_number(first, 4, 5, 1234.5, nullptr);
  lxw_datetime april3 = {2024, 4, 3, 0, 0, 0};
  worksheet_write_datetime(first, 4, 6, &april3, date);
  worksheet_write_number(first, 5, 0, 45384, nullptr);  // a serial without a date format: undated
  worksheet_write_string(first, 5, 1, "Being bill 7", nullptr);
  // Were it taken as an amount, this row would not extend the narration above; the text "0" in the
  // comma-separated report does stop it.
  worksheet_write_number(first, 5, 4, 0, nullptr);  // the number zero counts as empty
  lxw_datetime april5 = {2024, 4, 5, 0, 0, 0};
  worksheet_write_datetime(first, 6, 0, &april5, date);
  worksheet_write_string(first, 6, 1, "By Acme", nullptr);
  worksheet_write_number(first, 6, 4, 250, nullptr);
  // libxlsxwriter does not calculate: 250 is the result stored beside the formula. The total row
  // is expected to give no entry.
  worksheet_write_formula_num(first, 7, 4, "=SUM(E7:E7)", nullptr, 250);
  worksheet_write_string(first, 7, 1, "Grand Total", nullptr);
  // Closing is what writes the file and frees the sheets and formats, so it has to come before the
  // load.
  ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);

  EXPECT_EQ(show(load_books(QString::fromUtf8(path), QStringLiteral("HDFC Bank"))), (QStringList{
      "2024-04-01|Payment|21|1234.50|out|Electricity|Being bill 7||2024-04-03",
      "2024-04-05|||250.00|in|Acme|||none",
  }));
}
