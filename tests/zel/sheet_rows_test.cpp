/*
 * Checks the spreadsheet reader from raw bytes to cell text: most tests save built bytes or a
 * library-made workbook in a temporary directory, read the file back and compare the grid
 * flattened to one string. Workbooks come from libxlsxwriter when they should be well formed, and
 * from a small hand-made zip writer when a part or header has to be unusual. Text decoding,
 * delimiter detection and HTML parsing are also called directly, without a file. Within a test a
 * file name may be written again, and some lines read what an earlier line wrote, so their order
 * matters.
 */
#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <map>

#include "zel/errors.h"
#include "zel/sheet_import/csv_reader.h"
#include "zel/sheet_import/html_table.h"
#include "zel/sheet_import/sheet_rows.h"
#include "tests/support/qt_print.h"
#include "tests/support/test_data.h"

using namespace zel::sheet_import;

namespace {

const QString DATA = fixtures::test_data(QStringLiteral("sheets/"));

QString write_file(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
  const QString path = dir.filePath(name);
  // Going out of scope at the return closes the file and flushes its buffer, so the caller's
  // reader finds all the bytes. WriteOnly truncates, which lets a test reuse a name.
  QFile file(path);
  // EXPECT and not ASSERT, because gtest's fatal assertions return without a value and do not
  // compile in a function that returns a QString.
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
  return path;
}

// Every cell of the grid as text, rows joined by "|" and cells by ";".
QString dump(const Grid& grid) {
  // A grid without rows, one row without cells and one empty cell all give an empty string; only
  // size() tells them apart. A ";" or "|" inside a cell looks like a separator.
  QStringList rows;
  for (const Row& row : grid) {
    QStringList cells;
    // txt folds white space and trims the ends, so a dump cannot show whether the reader kept the
    // spacing; tests that need this take the QString out of the cell.
    for (const Cell& cell : row) cells.append(txt(cell));
    rows.append(cells.join(u';'));
  }
  return rows.join(u'|');
}

// CRC-32 as zip uses it, worked bit by bit without a table. Over the text 123456789 it gives the
// well-known check value 0xCBF43926.
quint32 crc32(const QByteArray& data) {
  quint32 crc = 0xFFFFFFFFu;
  for (char ch : data) {
    // The cast matters for bytes above 0x7F: where char is signed, 0xE9 would widen to 0xFFFFFFE9
    // and disturb the upper 24 bits.
    crc ^= static_cast<unsigned char>(ch);
    // 0u - (crc & 1u) is a mask, all ones when the low bit is set and zero otherwise, so the
    // polynomial is applied only when a 1 is shifted out.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void put16(QByteArray& out, quint32 v) { out.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); }
// Zip fields are little-endian, so the low half goes first: 0x04034b50 is written as 50 4b 03 04.
void put32(QByteArray& out, quint32 v) { put16(out, v & 0xFFFF); put16(out, v >> 16); }

// A zip of stored parts; `declared` overrides the unpacked size that the
// central directory records for a part.
QByteArray zip_of(const std::map<QString, QByteArray>& parts, std::map<QString, quint32> declared = {}) {
  // Local headers and data go to one buffer, directory entries to the other, because the directory
  // has to follow all the parts yet is built alongside them.
  QByteArray out, directory;
  quint32 count = 0;
  for (const auto& [name, data] : parts) {
    const QByteArray file_name = name.toUtf8();
    // Taken before the header is appended, since the directory must point at the start of the
    // local header and not at the data.
    const quint32 offset = static_cast<quint32>(out.size());
    const quint32 crc = crc32(data);
    // Method 0 means stored, so the packed and unpacked sizes are equal. The date 0x21 is month 1
    // (1 << 5) plus day 1 of 1980, the first year zip can express.
    put32(out, 0x04034b50); put16(out, 20); put16(out, 0); put16(out, 0); put16(out, 0); put16(out, 0x21);
    put32(out, crc); put32(out, data.size()); put32(out, data.size());
    put16(out, file_name.size()); put16(out, 0);
    out += file_name + data;
    put32(directory, 0x02014b50); put16(directory, 20); put16(directory, 20); put16(directory, 0); put16(directory, 0);
    put16(directory, 0); put16(directory, 0x21); put32(directory, crc); put32(directory, data.size());
    // Only this field can differ from the data; the local header, packed size and checksum stay
    // true. count() is asked first because operator[] would insert a zero for a part without an
    // override.
    put32(directory, declared.count(name) ? declared[name] : data.size());
    put16(directory, file_name.size()); put16(directory, 0); put16(directory, 0); put16(directory, 0); put16(directory, 0);
    put32(directory, 0); put32(directory, offset);
    directory += file_name;
    ++count;
  }
  const quint32 directory_offset = static_cast<quint32>(out.size());
  out += directory;
  // The end record gives the entry count twice, for this disk and in total, and closes with a
  // comment length of zero.
  put32(out, 0x06054b50); put16(out, 0); put16(out, 0); put16(out, count); put16(out, count);
  put32(out, directory.size()); put32(out, directory_offset); put16(out, 0);
  return out;
}

// A minimal workbook with one sheet; the parts use the "x:" prefix some
// writers put on every element.
std::map<QString, QByteArray> minimal_parts(const QByteArray& sheet_data, const QByteArray& workbook_pr = "",
                                            const QByteArray& styles = "") {
  // sheet_data goes straight into the worksheet element, so a caller supplies x:sheetData itself
  // and may put x:dimension before it. There is no shared string part, so texts have to be held in
  // the cells. The workbook's target is absolute (/xl/workbook.xml) while the others are relative
  // to xl/, so a reader has to resolve both forms.
  std::map<QString, QByteArray> parts = {
      {"_rels/.rels",
       R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
       R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="/xl/workbook.xml"/></Relationships>)"},
      {"xl/_rels/workbook.xml.rels",
       R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
       R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
       R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)"
       R"(</Relationships>)"},
      {"xl/workbook.xml",
       R"(<?xml version="1.0"?><x:workbook xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)" +
           workbook_pr + R"(<x:sheets><x:sheet name="Data" sheetId="1" r:id="rId1"/></x:sheets></x:workbook>)"},
      {"xl/styles.xml",
       R"(<?xml version="1.0"?><x:styleSheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)" + styles +
           R"(</x:styleSheet>)"},
      {"xl/worksheets/sheet1.xml",
       R"(<?xml version="1.0"?><x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)" + sheet_data +
           R"(</x:worksheet>)"},
  };
  return parts;
}

}  // namespace

// Case is ignored and the extension comes back in lower case with its dot. A dot in a directory
// name, one that opens the file name and one with nothing after it all give an empty extension.
TEST(SheetRows, IsSheetLooksOnlyAtTheExtension) {
  struct Case { const char* path; bool sheet; const char* ext; };
  const Case cases[] = {
      {"STATEMENT.XLSX", true, ".xlsx"}, {"a/b/stmt.txt", true, ".txt"}, {"x.xlsm", true, ".xlsm"},
      {"x.Xls", true, ".xls"},           {"x.csv", true, ".csv"},        {"stmt.pdf", false, ".pdf"},
      {"README", false, ""},             {".xlsx", false, ""},          {"name.", false, ""},
      {"dir.xlsx/file", false, ""},      {"a.tar.csv", true, ".csv"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_sheet(QString::fromUtf8(c.path)), c.sheet) << c.path;
    EXPECT_EQ(extension(QString::fromUtf8(c.path)), QString::fromUtf8(c.ext)) << c.path;
  }
}

TEST(SheetRows, TextOfACell) {
  struct Case { Cell value; const char* text; };
  // Whole doubles are written out in full (1.5e16 has no exponent), and minus zero loses its sign.
  // A fraction of a second appears only when it is not zero, as six digits: 250 ms becomes
  // .250000.
  const Case cases[] = {
      {QString(), ""},
      {12345.0, "12345"},
      {12.5, "12.5"},
      {-7.0, "-7"},
      {0.1, "0.1"},
      {1234.5, "1234.5"},
      {-0.0, "0"},
      {1e20, "100000000000000000000"},
      {1.5e-7, "1.5e-07"},
      {1.5e16, "15000000000000000"},
      {0.00012, "0.00012"},
      {qint64(-42), "-42"},
      {QStringLiteral("  two\nwords  and\u00A0more \t"), "two words and more"},
      {QDateTime(QDate(2024, 4, 1), QTime(0, 0), Qt::UTC), "2024-04-01 00:00:00"},
      {QDateTime(QDate(2024, 4, 1), QTime(10, 30, 5, 250), Qt::UTC), "2024-04-01 10:30:05.250000"},
      {QDate(2025, 3, 31), "2025-03-31"},
      {QTime(18, 30), "18:30:00"},
      {true, "True"},
  };
  for (const Case& c : cases) EXPECT_EQ(txt(c.value), QString::fromUtf8(c.text)) << c.text;
}

// The bytes D 0 E9 0 are taken as UTF-16 because one unit is ASCII, while 81 E9 would be the
// single unit U+E981 and is refused. cp1252 comes before Latin-1, so 0x80 gives a euro sign;
// Latin-1 has a character for any byte and ends the search.
TEST(SheetRows, DecodeTriesEachEncodingInTurn) {
  struct Case { QByteArray raw; QString text; };
  // Lengths are given where the bytes hold a zero, since a QByteArray made from a plain literal
  // ends at the first one. The mark and "Date" are separate literals because D and a are hex
  // digits and would join the escape.
  const Case cases[] = {
      {"Date,Amount", "Date,Amount"},
      {"\xEF\xBB\xBF" "Date", "Date"},
      {"caf\xC3\xA9", QString::fromUtf8("caf\xC3\xA9")},
      {QByteArray("\xFF\xFE" "D\0a\0t\0e\0\t\0", 12), "Date\t"},
      {QByteArray("\xFE\xFF\0D\0a", 6), "Da"},
      {QByteArray("\x80 100", 5), QString::fromUtf8("\xE2\x82\xAC 100")},   // cp1252 euro sign
      {QByteArray("D\0\xE9\0", 4), QString::fromUtf8("D\xC3\xA9")},          // UTF-16 without byte-order mark
      // An even number of single-byte characters reads as UTF-16 only as characters beyond ASCII: not taken.
      {QByteArray("Caf\xE9,1", 6), QString::fromUtf8("Caf\xC3\xA9,1")},
      {QByteArray("\x81\xE9", 2), QString::fromUtf8("\xC2\x81\xC3\xA9")},
      {QByteArray("\x81\xE9!", 3), QString::fromUtf8("\xC2\x81\xC3\xA9!")},  // undefined in cp1252: Latin-1
      {QByteArray("\xE9t\xE9", 3), QString::fromUtf8("\xC3\xA9t\xC3\xA9")},  // odd length: not UTF-16
  };
  for (const Case& c : cases) EXPECT_EQ(decode(c.raw), c.text) << c.raw.toHex().constData();
}

// A text in UTF-8 but for a few bytes is read as UTF-8, those bytes as U+FFFD,
// and its lines that held them are told; a text in a code page stays in it,
// even where a pair of its bytes happens to form a UTF-8 character.
TEST(SheetRows, AFewStrayBytesLeaveUtf8TextUtf8) {
  const QByteArray rupee = "\xE2\x82\xB9", rent = "\xE0\xA4\x95\xE0\xA4\xBF\xE0\xA4\xB0\xE0\xA4\xBE\xE0\xA4\xAF\xE0\xA4\xBE";
  const QString r = QString::fromUtf8(rupee), k = QString::fromUtf8(rent), bad = QStringLiteral("\uFFFD");
  struct Case {
    const char* what;
    QByteArray raw;
    QString text;
    // Lines count from 1, a CR LF pair ends one line, and a line is listed once however many stray
    // bytes it holds.
    std::vector<int> lines;
  };
  // Two multi-byte characters against one stray byte keep the text UTF-8; one against one gives
  // the code page. In the last case C9 A0 forms a valid UTF-8 pair, but three other bytes do not
  // fit, so cp1252 is used. The cut-off E0 A4 becomes one U+FFFD, while FF FE becomes two.
  const Case cases[] = {
      {"a code-page dash on the third line",
       "Date,Narration\n01,UPI " + rupee + " " + rent + "\n02,NEFT \x96 " + rupee + "\n03," + rent + "\n",
       "Date,Narration\n01,UPI " + r + " " + k + "\n02,NEFT " + bad + " " + r + "\n03," + k + "\n", {3}},
      {"a character cut short is one stray piece",
       "01," + rupee + "\r\n02,\xE0\xA4," + rupee + "\r\n03," + rupee + "\r\n",
       "01," + r + "\r\n02," + bad + "," + r + "\r\n03," + r + "\r\n", {2}},
      {"two on one line and one on another, after a byte-order mark",
       "\xEF\xBB\xBF" "a\n" + rupee + "\xFF\xFE\n" + rent + "\n\x80" + rupee,
       "a\n" + r + bad + bad + "\n" + k + "\n" + bad + r, {2, 4}},
      {"lines ended by carriage returns alone", rupee + "\r" + rupee + "\r\xC0" + rupee, r + "\r" + r + "\r" + bad + r,
       {3}},
      {"two characters against one stray byte", rupee + " " + rupee + " \x96", r + " " + r + " " + bad, {1}},
      {"one character against one stray byte: the code page",
       rupee + " \x96", QString::fromUtf8("\xC3\xA2\xE2\x80\x9A\xC2\xB9 \xE2\x80\x93"), {}},
      {"a code page without a character beyond ASCII in pairs",
       "Caf\xE9,\xA0" "100\n\x93Quoted\x94 \x96 rent\n",
       QString::fromUtf8("Caf\xC3\xA9,\xC2\xA0" "100\n\xE2\x80\x9CQuoted\xE2\x80\x9D \xE2\x80\x93 rent\n"), {}},
      {"a code page where one pair forms a character",
       "CAF\xC9\xA0" "100,\xE9t\xE9 \xE8re\n",
       QString::fromUtf8("CAF\xC3\x89\xC2\xA0" "100,\xC3\xA9t\xC3\xA9 \xC3\xA8re\n"), {}},
  };
  for (const Case& c : cases) {
    const FileText decoded = decode_file(c.raw);
    EXPECT_EQ(decoded.text, c.text) << c.what;
    EXPECT_EQ(decoded.stray_byte_lines, c.lines) << c.what;
  }
}

TEST(SheetRows, HtmlIsRecognisedByItsFirstBytesWhateverTheName) {
  QTemporaryDir dir;
  const QByteArray table = "<table><tr><td>Date</td><td>Amount</td></tr><tr><td>01/04/2024</td><td>5.00</td></tr></table>";
  const QString expected = "Date;Amount|01/04/2024;5.00";
  EXPECT_EQ(dump(read_rows(write_file(dir, "a.xls", "\r\n\n  \t<HTML><body>" + table))), expected);
  EXPECT_EQ(dump(read_rows(write_file(dir, "b.csv", "some preamble\n" + table))), expected);
  EXPECT_EQ(dump(read_rows(write_file(dir, "c.xlsx", "\xEF\xBB\xBF" + table))), expected);
  EXPECT_EQ(dump(read_rows(write_file(dir, "d", "<div>" + table))), expected);
}

// A file is read by what its bytes hold: a bank's "Excel" download that is
// tab-separated text (or an HTML table, or an XLSX package) named .xls reads
// as that; text under a PDF's name is no spreadsheet, and bytes that tell
// nothing go by the name.
TEST(SheetRows, AFileIsReadByWhatItsBytesHoldWhateverItsName) {
  QTemporaryDir dir;
  const QByteArray tabs = "Account Name :\tMARROWFINCH TRADERS\r\nDate\tDescription\tDebit\tCredit\tBalance\r\n"
                          "1 Apr 2024\tNEFT ACME\t\t500.00\t1,500.00\r\n";
  QByteArray utf16("\xFF\xFE", 2);
  const QString text = QString::fromLatin1(tabs);
  // The units are copied in the machine's byte order, so they agree with the FF FE mark only on a
  // little-endian machine. Each unit takes two bytes, hence the doubled size.
  utf16.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
  std::string package;
  {
    const QByteArray path = dir.filePath("package.xlsx").toUtf8();
    lxw_workbook* book = workbook_new(path.constData());
    worksheet_write_string(workbook_add_worksheet(book, "Statement"), 0, 0, "Date", nullptr);
    // libxlsxwriter writes the file and frees the book in workbook_close, so the package can be
    // read only after this line.
    ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);
    QFile file(QString::fromUtf8(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    package = file.readAll().toStdString();
  }
  QFile legacy(DATA + "dates.xls");
  ASSERT_TRUE(legacy.open(QIODevice::ReadOnly));
  const QByteArray compound = legacy.readAll();
  struct Case {
    const char* name;
    QByteArray bytes;
    FileKind kind;
  };
  // The bytes 01 02 keep the "junk" cases from passing as text; for them, and for the empty file,
  // the extension decides.
  const Case cases[] = {
      {"statement.xls", tabs, FileKind::Text},
      {"statement.xlsx", tabs, FileKind::Text},
      {"statement.csv", tabs, FileKind::Text},
      {"unicode.xls", utf16, FileKind::Text},
      {"table.xls", "<html><table><tr><td>Date</td></tr></table>", FileKind::Html},
      {"package.xls", QByteArray::fromStdString(package), FileKind::Workbook},
      {"book.xlsx", compound, FileKind::LegacyWorkbook},
      {"statement.xls", "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj", FileKind::Pdf},
      {"statement.pdf", tabs, FileKind::Pdf},
      {"table.pdf", "<html><table><tr><td>Date</td></tr></table>", FileKind::Html},
      {"package.pdf", QByteArray::fromStdString(package), FileKind::Workbook},
      {"damaged.xls", QByteArray("\x01\x02junk", 6), FileKind::LegacyWorkbook},
      {"damaged.csv", QByteArray("\x01\x02junk", 6), FileKind::Text},
      {"damaged.pdf", QByteArray("\x01\x02junk", 6), FileKind::Pdf},
      {"empty.xls", "", FileKind::LegacyWorkbook},
  };
  for (const Case& c : cases) {
    const QString path = write_file(dir, c.name, c.bytes);
    EXPECT_EQ(file_kind(path), c.kind) << c.name << " " << c.bytes.left(12).toHex().constData();
    EXPECT_EQ(reads_as_sheet(path), c.kind != FileKind::Pdf) << c.name;
  }
  EXPECT_EQ(file_kind(dir.filePath("missing.xlsx")), FileKind::Workbook);  // a file that cannot be read: by its name

  // This reading is the reference for the two Excel names below. The empty Debit field stays as an
  // empty cell, so the later columns do not shift.
  const QString as_text = dump(read_rows(write_file(dir, "statement.csv", tabs)));
  EXPECT_EQ(as_text, "Account Name :;MARROWFINCH TRADERS|Date;Description;Debit;Credit;Balance|"
                     "1 Apr 2024;NEFT ACME;;500.00;1,500.00");
  for (const char* name : {"statement.xls", "statement.xlsx"})
    EXPECT_EQ(dump(read_rows(write_file(dir, name, tabs))), as_text) << name;
  EXPECT_EQ(sheet_names(write_file(dir, "statement.xls", tabs)), QStringList());
  EXPECT_EQ(sheet_names(write_file(dir, "package.xls", QByteArray::fromStdString(package))), QStringList{"Statement"});
  EXPECT_EQ(dump(read_rows(dir.filePath("package.xls"))), "Date");
  try {
    read_rows(write_file(dir, "damaged.xls", QByteArray("\x01\x02junk", 6)));
    FAIL() << "a damaged workbook must fail";
  } catch (const zel::ValueError& e) {
    EXPECT_TRUE(e.message().startsWith(QStringLiteral("The file is not a legacy Excel workbook"))) << e.text().toStdString();
  }
}

// A row is kept only at its end tag, and a cell only at its own. In "<tr><td>a<td>b</tr>" no cell
// was closed, so the row is empty yet still counted.
TEST(SheetRows, HtmlCellsFollowTheEventRules) {
  struct Case { const char* html; const char* grid; };
  const Case cases[] = {
      {"<tr><td>NEFT\n  CR&nbsp;\u00A0 ACME</td><td>a<br>b</td><td>x<BR/>y</td></tr>", "NEFT CR ACME;a b;x y"},
      {"<tr><th>Date</th><TD Class='x'>R&amp;D &#8377;&#x20B9; &lt;5&gt; &copy &bogus;</TD></tr>", "Date;R&D \u20B9\u20B9 <5> \u00A9 &bogus;"},
      {"<tr><td>a<td>b</tr><tr><td>c</td></tr>", "|c"},                  // cells without end tags: an empty row
      {"<tr><td>a</td></tr><tr><td>b</td>", "a"},                         // a row that never ends is dropped
      {"<td>outside</td><tr><td>in</td></tr>", "in"},                     // cells outside a row are ignored
      {"<tr><td>a</td><tr><td>b</td></tr>", "b"},                         // a new row drops the open one
      {"<tr><td>x<!-- </td> -->y</td></tr>", "xy"},                       // comments hide tags
      {"<tr><td>1 < 2</td><td>a<script>var s='</td>';</script></td></tr>", "1 < 2;avar s='</td>';"},
      {"<table><tr><td>1</td></tr></table><p>between</p><table><tr><td>2</td></tr></table>", "1|2"},
      {"<tr><td title=\"a>b\">v</td></tr>", "v"},
  };
  for (const Case& c : cases) {
    Tables tables;
    parse_html(QString::fromUtf8(c.html), tables);
    QStringList rows;
    // Joined without txt, so the folded white space in the expected values is parse_html's own
    // work.
    for (const QStringList& row : tables.rows) rows.append(row.join(u';'));
    EXPECT_EQ(rows.join(u'|'), QString::fromUtf8(c.grid)) << c.html;
  }
}

TEST(SheetRows, SeparatedText) {
  struct Case { const char* name; QByteArray bytes; const char* grid; };
  // The expected grids have ";" between cells whatever the file used. In semi.csv the quoted
  // commas do not beat the semicolons, and in tabs.txt commas in two of three lines do not beat
  // the tabs found in all three. The line break inside quotes.csv turns into a space only through
  // txt.
  const Case cases[] = {
      {"empty.csv", "", ""},
      {"semi.csv", "Date;Narration;Amount\n01/04/2024;\"Rent, April\";\"1,000.00\"\n", "Date;Narration;Amount|01/04/2024;Rent, April;1,000.00"},
      {"one.txt", "alpha\nbeta\n\ngamma", "alpha|beta||gamma"},
      {"pipes.txt", "a|b|c\r\n1|2|3\r\n", "a;b;c|1;2;3"},
      {"tabs.txt", "a\tb, with comma\tc\n1\t2\t3\n4\t5, 6\t7\n", "a;b, with comma;c|1;2;3|4;5, 6;7"},
      {"quotes.csv", "a,\"say \"\"hi\"\"\",\"two\nlines\"\n", "a;say \"hi\";two lines"},
      {"spaced.csv", "a, b, c\n1, 2, 3\n", "a;b;c|1;2;3"},
  };
  QTemporaryDir dir;
  for (const Case& c : cases)
    EXPECT_EQ(dump(read_rows(write_file(dir, c.name, c.bytes))), QString::fromUtf8(c.grid)) << c.name;
}

TEST(SheetRows, SeparatedFieldsAreKeptUnchanged) {
  QTemporaryDir dir;
  // The blank after the closing quote joins the field, and the CR LF inside the quotes stays; only
  // line ends outside quotes close a record. std::get throws for another type, so the checks also
  // show that 1 and 2 remain text.
  const Grid grid = read_rows(write_file(dir, "raw.csv", "x ,\"two\r\nlines\" \n 1,2 \n"));
  ASSERT_EQ(grid.size(), 2u);
  EXPECT_EQ(std::get<QString>(grid[0][0]), QStringLiteral("x "));
  EXPECT_EQ(std::get<QString>(grid[0][1]), QStringLiteral("two\r\nlines "));
  EXPECT_EQ(std::get<QString>(grid[1][0]), QStringLiteral(" 1"));
  EXPECT_EQ(std::get<QString>(grid[1][1]), QStringLiteral("2 "));
}

// A long UTF-8 file is decoded a piece at a time: a quoted field across a
// piece's end, a line opened by the character a byte-order mark is and a
// stray byte far down all read as the file's whole text does.
TEST(SheetRows, ALongTextReadsAsItsWholeText) {
  // The fields as read, with no character taken out.
  const auto records_of = [](const QString& text) {
    std::vector<QStringList> rows = split_records(text, {});
    for (QStringList& row : rows) row.squeeze();
    return rows;
  };
  const auto fields_of = [](const Grid& grid) {
    std::vector<QStringList> rows;
    for (const Row& row : grid) {
      QStringList& fields = rows.emplace_back();
      for (const Cell& cell : row) fields.append(std::get<QString>(cell));
    }
    return rows;
  };
  QByteArray text = "\xEF\xBB\xBF" "Date,Narration\r\n";
  // The i % 11 letters vary the record length, so the ends of the pieces can fall at different
  // places in a record: inside the quotes, within a three-byte character or between CR and LF.
  for (int i = 0; text.size() < 600000; ++i)
    text += "\xEF\xBB\xBF" + QByteArray::number(i) + ",\"UPI\r\n" + QByteArray(i % 11, 'x') + " \xE2\x82\xB9\"\r\n";
  QByteArray stray = text;
  stray.insert(stray.size() - 20, '\x96');
  QTemporaryDir dir;
  for (const QByteArray& bytes : {text, stray}) {
    const std::vector<Sheet> sheets = read_sheets(write_file(dir, "long.csv", bytes));
    ASSERT_EQ(sheets.size(), 1u);
    const FileText whole = decode_file(bytes);
    EXPECT_TRUE(fields_of(sheets[0].rows) == records_of(whole.text)) << "read in pieces, the fields differ";
    EXPECT_EQ(sheets[0].stray_byte_lines, whole.stray_byte_lines);
  }
  // Without this check the comparison above could pass with both lists empty.
  EXPECT_FALSE(decode_file(stray).stray_byte_lines.empty());
}

TEST(SheetRows, Utf16TabSeparatedExport) {
  QTemporaryDir dir;
  const QString text = QStringLiteral("Date\tNarration\tAmount\r\n01/04/2024\tCaf\u00E9\t5\r\n");
  QByteArray bytes("\xFF\xFE", 2);
  bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
  EXPECT_EQ(dump(read_rows(write_file(dir, "export.txt", bytes))), QStringLiteral("Date;Narration;Amount|01/04/2024;Caf\u00E9;5"));
}

TEST(SheetRows, SnifferFallsBackToCommas) {
  EXPECT_FALSE(sniff(QString(), QStringLiteral(",;\t|")).has_value());
  EXPECT_FALSE(sniff(QStringLiteral("one\ntwo\n"), QStringLiteral(",;\t|")).has_value());
  // The comma occurs once in the heading and once in "2,5", but the semicolon stands twice in each
  // of the other three lines, so the regular candidate wins.
  const auto semi = sniff(QStringLiteral("Account statement, April\na;b;c\n1;2,5;3\n4;5;6\n"), QStringLiteral(",;\t|"));
  ASSERT_TRUE(semi.has_value());
  EXPECT_EQ(semi->delimiter, u';');
}

TEST(SheetRows, XlsxTakesTheNamedOrTheLargestSheet) {
  QTemporaryDir dir;
  const QByteArray path = dir.filePath("book.xlsx").toUtf8();
  lxw_workbook* book = workbook_new(path.constData());
  lxw_worksheet* small = workbook_add_worksheet(book, "Small");
  lxw_worksheet* large = workbook_add_worksheet(book, "Large");
  // Large and Equal both have 300 rows but differ in width once read: Equal's values are in column
  // B and the empty column A is kept, giving two cells a row against one. The checks below tell
  // the sheets apart by this.
  lxw_worksheet* equal = workbook_add_worksheet(book, "Equal");
  for (int r = 0; r < 5; ++r) worksheet_write_number(small, r, 0, r, nullptr);
  for (int r = 0; r < 300; ++r) worksheet_write_number(large, r, 0, r, nullptr);
  for (int r = 0; r < 300; ++r) worksheet_write_number(equal, r, 1, r, nullptr);
  ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);

  const QString file = QString::fromUtf8(path);
  EXPECT_EQ(sheet_names(file), (QStringList{"Small", "Large", "Equal"}));
  EXPECT_EQ(read_rows(file).size(), 300u);
  EXPECT_EQ(read_rows(file)[0].size(), 1u);  // the first of the two largest
  EXPECT_EQ(read_rows(file, QStringLiteral("Small")).size(), 5u);
  EXPECT_EQ(read_rows(file, QStringLiteral("small")).size(), 300u);  // names match exactly or not at all
  EXPECT_EQ(read_rows(file, QStringLiteral("Equal"))[0].size(), 2u);
  // x.csv is not written in this test: sheet_names gives an empty list for it, where read_rows
  // throws for a missing file.
  EXPECT_EQ(sheet_names(dir.filePath("x.csv")), QStringList());
}

TEST(SheetRows, XlsxValues) {
  for (const bool constant_memory : {false, true}) {  // shared strings, then inline strings
    QTemporaryDir dir;
    const QByteArray path = dir.filePath("values.xlsx").toUtf8();
    lxw_workbook_options options = {};
    // With constant_memory libxlsxwriter writes a row out once a later one begins, so the cells
    // below have to come in rising row order.
    options.constant_memory = constant_memory;
    lxw_workbook* book = workbook_new_opt(path.constData(), &options);
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    lxw_format* date = workbook_add_format(book);
    format_set_num_format(date, "dd/mm/yyyy");
    lxw_format* literal = workbook_add_format(book);
    // The letters of "Day" are quoted and so literal text; 1234.5 under this format has to stay a
    // number.
    format_set_num_format(literal, "\"Day\" 0.00");
    lxw_format* builtin_date = workbook_add_format(book);
    // A built-in format is stored as an index without a format code, so the reader must itself
    // know 14 as a date. The serial 45383 is 1 April 2024.
    format_set_num_format_index(builtin_date, 14);
    // Two empty rows, then the values from column B.
    worksheet_write_string(sheet, 2, 1, "Narration  with\nbreak", nullptr);
    lxw_datetime when = {2024, 4, 1, 10, 30, 0};
    worksheet_write_datetime(sheet, 2, 2, &when, date);
    worksheet_write_number(sheet, 2, 3, 45383, builtin_date);
    worksheet_write_number(sheet, 2, 4, 1234.5, literal);
    worksheet_write_number(sheet, 2, 5, 500, nullptr);
    // libxlsxwriter does not calculate: 1000, twice the 500 in F3, is passed in to be stored as
    // the result.
    worksheet_write_formula_num(sheet, 2, 6, "=F3*2", nullptr, 1000);
    worksheet_write_formula_str(sheet, 2, 7, "=\"ab\"", nullptr, "ab");
    worksheet_write_boolean(sheet, 2, 8, 1, nullptr);
    // 0.75 is less than a whole day, so even under a date format it is read as a time: 0.75 * 24
    // hours is 18:00.
    worksheet_write_number(sheet, 2, 9, 0.75, date);
    worksheet_merge_range(sheet, 3, 1, 3, 3, "merged", nullptr);
    ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);

    const Grid grid = read_rows(QString::fromUtf8(path));
    ASSERT_EQ(grid.size(), 4u);
    // Rows are padded to a common width: columns A to J make ten cells, even in the two empty rows
    // at the top.
    for (const Row& row : grid) EXPECT_EQ(row.size(), 10u);
    EXPECT_EQ(dump({grid[0], grid[1]}), ";;;;;;;;;|;;;;;;;;;");
    EXPECT_EQ(dump({grid[2]}), ";Narration with break;2024-04-01 10:30:00;2024-04-01 00:00:00;1234.5;500;1000;ab;True;18:00:00");
    EXPECT_TRUE(std::holds_alternative<QDateTime>(grid[2][2]));
    EXPECT_TRUE(std::holds_alternative<qint64>(grid[2][5]));
    EXPECT_TRUE(std::holds_alternative<QTime>(grid[2][9]));
    EXPECT_EQ(std::get<QString>(grid[2][1]), QStringLiteral("Narration  with\nbreak"));  // the grid keeps the text as stored
    EXPECT_EQ(dump({grid[3]}), ";merged;;;;;;;;");
  }
}

TEST(SheetRows, XlsxWrittenByOtherTools) {
  QTemporaryDir dir;
  const QByteArray styles = R"(<x:numFmts count="1"><x:numFmt numFmtId="164" formatCode="[$-409]d\-mmm\-yy;@"/></x:numFmts>)"
                            R"(<x:cellXfs count="2"><x:xf numFmtId="0"/><x:xf numFmtId="164"/></x:cellXfs>)";
  // No dimension, rows without numbers, a stale range, _x000D_ escapes, the 1904 date system.
  const QByteArray data =
      R"(<x:sheetData><x:row><x:c t="inlineStr"><x:is><x:r><x:t>Rich</x:t></x:r><x:r><x:t xml:space="preserve"> text_x000D_</x:t></x:r></x:is></x:c>)"
      R"(<x:c s="1"><x:v>1</x:v></x:c></x:row><x:row r="3"><x:c r="C3" t="e"><x:v>#N/A</x:v></x:c><x:c><x:v>1e3</x:v></x:c></x:row></x:sheetData>)";
  // Style 1 leads to the second x:xf and so to the custom format 164, which makes the 1 a date;
  // day 0 of the 1904 system is 1 January, so 1 is the 2nd. Row 2 is absent from the part and
  // comes out empty. The cell after C3 has no reference and takes D3. The _x000D_ stands for a
  // carriage return, which txt trims away.
  const QString plain = write_file(dir, "plain.xlsx", zip_of(minimal_parts(data, R"(<x:workbookPr date1904="1"/>)", styles)));
  EXPECT_EQ(dump(read_rows(plain)), QStringLiteral("Rich text;1904-01-02 00:00:00||;;#N/A;1000"));

  const QString stale = write_file(dir, "stale.xlsx", zip_of(minimal_parts(R"(<x:dimension ref="A1:B1"/>)" + data)));
  // Without the styles the 1 stays a number. The stated range ends at B1 but the cells reach D3:
  // nothing is cut off, and the rows are padded to four cells.
  EXPECT_EQ(dump(read_rows(stale)), QStringLiteral("Rich text;1;;|;;;|;;#N/A;1000"));

  // This range is larger than the data, and the grid grows to it: counted from A1, E5 gives five
  // rows of five cells.
  const QString padded = write_file(dir, "padded.xlsx", zip_of(minimal_parts(R"(<x:dimension ref="B2:E5"/>)" + data)));
  EXPECT_EQ(read_rows(padded).size(), 5u);
  EXPECT_EQ(read_rows(padded)[4].size(), 5u);
}

TEST(SheetRows, XlsxFailures) {
  QTemporaryDir dir;
  try {
    read_rows(write_file(dir, "fake.xlsx", "PK\3\4 not really a zip"));
    FAIL() << "a broken workbook must fail";
  } catch (const zel::ValueError& e) {
    EXPECT_EQ(e.message(), QStringLiteral("The file is not an Excel workbook (.xlsx) - it may be damaged or in another format."));
  }
  // An HTML table named .xlsx is one table, as it reads.
  EXPECT_EQ(sheet_names(write_file(dir, "table.xlsx", "<table><tr><td>1</td></tr></table>")), QStringList());
  EXPECT_EQ(read_rows(dir.filePath("table.xlsx")).size(), 1u);

  // 0x7FFFFFFF is 2147483647 bytes, far above 256 MB (268435456), while the stored part is well
  // under a kilobyte. The refusal therefore rests on the size the directory declares.
  const QByteArray bomb = zip_of(minimal_parts("<x:sheetData/>"), {{"xl/worksheets/sheet1.xml", 0x7FFFFFFFu}});
  try {
    read_rows(write_file(dir, "bomb.xlsx", bomb));
    FAIL() << "an oversized workbook must be refused";
  } catch (const zel::ValueError& e) {
    EXPECT_TRUE(e.message().startsWith(QStringLiteral("This workbook would unpack to more than 256 MB"))) << e.text().toStdString();
  }
  EXPECT_THROW(read_rows(dir.filePath("missing.csv")), zel::FileNotFoundError);
  EXPECT_THROW(read_rows(dir.path()), zel::OSError);
}

// A sheet part is read as it inflates, a piece at a time: rows, texts with
// escapes and a text longer than a piece read as the whole part says, far past
// the first piece.
TEST(SheetRows, XlsxLongSheetReadsAcrossItsPieces) {
  // The first cell has no reference and takes column A; the second names column C, so B stays
  // empty and row 3000 reads as "UPI & 3000;;9000".
  QByteArray data = "<x:sheetData>";
  for (int i = 1; i <= 4000; ++i)
    data += R"(<x:row r=")" + QByteArray::number(i) + R"("><x:c t="inlineStr"><x:is><x:t>UPI &amp; )" +
            QByteArray::number(i) + R"(</x:t></x:is></x:c><x:c r="C)" + QByteArray::number(i) + R"("><x:v>)" +
            QByteArray::number(i * 3) + "</x:v></x:c></x:row>";
  // The escape follows directly after 200,000 letters, so the cell is right only if text gathered
  // from several pieces and the decoded "<" are joined in order.
  const QByteArray long_text = QByteArray(200000, 'n');
  data += R"(<x:row><x:c t="str"><x:v>)" + long_text + "&lt;end</x:v></x:c></x:row></x:sheetData>";
  QTemporaryDir dir;
  const Grid grid = read_rows(write_file(dir, "long.xlsx", zip_of(minimal_parts(data))));
  ASSERT_EQ(grid.size(), 4001u);
  EXPECT_EQ(dump({grid[0], grid[2999], grid[3999]}), QStringLiteral("UPI & 1;;3|UPI & 3000;;9000|UPI & 4000;;12000"));
  EXPECT_EQ(std::get<QString>(grid[4000][0]), QString::fromLatin1(long_text) + QStringLiteral("<end"));
}

// A sheet part that is damaged or made to exhaust memory leaves its sheet
// unreadable, however far down the fault is, rather than giving the rows
// before it.
TEST(SheetRows, XlsxDamagedSheetPart) {
  QByteArray rows;
  for (int i = 1; i <= 3000; ++i) rows += "<x:row><x:c><x:v>" + QByteArray::number(i) + "</x:v></x:c></x:row>";
  const std::map<QString, QByteArray> whole = minimal_parts("<x:sheetData>" + rows + "</x:sheetData>");
  const QString sheet = QStringLiteral("xl/worksheets/sheet1.xml");
  const QByteArray part = whole.at(sheet);
  // Each entity holds ten of the one before: &a; is 10 letters, &b; 100 and &c; 1000. The
  // expansion is small, yet the sheet is still expected to be unreadable.
  const QByteArray laughs =
      R"(<?xml version="1.0"?><!DOCTYPE x:worksheet [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">)"
      R"(<!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;">]><x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
      R"(<x:sheetData><x:row><x:c t="str"><x:v>&c;</x:v></x:c></x:row></x:sheetData></x:worksheet>)";
  struct Case {
    const char* fault;
    QByteArray sheet_part;
    std::map<QString, quint32> declared;
  };
  // zip_of takes checksum and sizes from the bytes it is given, so apart from the third case the
  // archive is consistent and the fault lies in the XML alone. The third has whole XML but
  // declares 100 bytes more than are stored.
  const std::vector<Case> cases = {
      {"cut off", part.left(part.size() * 2 / 3), {}},
      {"an element left open far down", QByteArray(part).replace("<x:v>2999</x:v>", "<x:v>2999</x:c>"), {}},
      {"shorter than its declared size", part, {{sheet, quint32(part.size() + 100)}}},
      {"a document type's entities", laughs, {}},
  };
  QTemporaryDir dir;
  for (const Case& c : cases) {
    std::map<QString, QByteArray> parts = whole;
    parts[sheet] = c.sheet_part;
    const QString path = write_file(dir, "damaged.xlsx", zip_of(parts, c.declared));
    // read_sheets does not throw for such a part: it returns the sheet with the reason in
    // unreadable and no rows. read_rows throws for the same file.
    const std::vector<Sheet> sheets = read_sheets(path);
    ASSERT_EQ(sheets.size(), 1u) << c.fault;
    EXPECT_EQ(sheets[0].unreadable,
              QStringLiteral("The file is not an Excel workbook (.xlsx) - it may be damaged or in another format."))
        << c.fault;
    EXPECT_TRUE(sheets[0].rows.empty()) << c.fault;
    EXPECT_THROW(read_rows(path), zel::ValueError) << c.fault;
  }
  // The same parts without a fault read in full, so the failures above come from the changes and
  // not from the base workbook.
  EXPECT_EQ(read_rows(write_file(dir, "whole.xlsx", zip_of(whole))).size(), 3000u);
}

TEST(SheetRows, LegacyXls) {
  const Grid dates = read_rows(DATA + "dates.xls");
  ASSERT_EQ(dates.size(), 3u);
  EXPECT_EQ(dump({dates[0]}), QStringLiteral("Label;When;Number;Formula"));
  EXPECT_EQ(txt(dates[1][1]), QStringLiteral("2024-04-01 00:00:00"));
  // 45383 is the serial of 1 April 2024, so this row holds the same day twice, once as a date and
  // once as a plain number.
  EXPECT_EQ(txt(dates[1][2]), QStringLiteral("45383"));
  // LibreOffice stores 10 February 1900 as serial 42, which in Excel's
  // convention (the one the reader follows) is 11 February.
  EXPECT_EQ(txt(dates[2][1]), QStringLiteral("1900-02-11 00:00:00"));
  EXPECT_TRUE(std::holds_alternative<QDateTime>(dates[1][1]));
  EXPECT_TRUE(std::holds_alternative<double>(dates[1][2]));

  const Grid hdfc = read_rows(DATA + "hdfc_statement.xls");
  ASSERT_GE(hdfc.size(), 30u);
  for (const Row& row : hdfc) EXPECT_EQ(row.size(), 7u);
  EXPECT_EQ(dump({hdfc[20]}), QStringLiteral("Date;Narration;Chq./Ref.No.;Value Dt;Withdrawal Amt.;Deposit Amt.;Closing Balance"));
  // The reference 000123 keeps its leading zeros, so it was not turned into a number. The empty
  // deposit stays as an empty cell and the balance keeps its column.
  EXPECT_EQ(dump({hdfc[24]}), QStringLiteral("05/04/24;CHQ PAID-MICR CTS-MU-SHREE STATIONERS;000123;05/04/24;1234.56;;105265.44"));

  QTemporaryDir dir;
  EXPECT_THROW(read_rows(write_file(dir, "fake.xls", QByteArray("PK\3\4 an xlsx in disguise"))), zel::ValueError);
}
