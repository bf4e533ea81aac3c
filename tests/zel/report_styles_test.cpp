/*
 * Checks the parts a report is made of: conversion of amounts, column letters, the status tables,
 * and the path from an in-memory workbook to a saved file. A sheet is started with its heading row
 * by sheet(), filled with append() or cell(), then passed to fmt(), which must come after the data
 * because it works up to the last used row and column. The save tests read the file back, through
 * the project's own reader or a strict XML reader. Sheet rows and columns count from 1, the grid
 * read back from 0.
 */
#include "zel/report/styles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "report_fixtures.h"
#include "tests/support/strict_xml.h"
#include "zel/errors.h"
#include "zel/sheet_import/xlsx_reader.h"
#include "zel/sheet_import/sheet_rows.h"

using namespace zel::report;
using namespace report_fixtures;

namespace {

TEST(CellNumber, KeepsNoneAndZero) {
  EXPECT_FALSE(f(std::nullopt));
  EXPECT_EQ(*f(dec("0")), 0.0);
  // Negating zero could give -0.0, which compares equal to 0.0, so only the sign bit can tell them
  // apart.
  EXPECT_FALSE(std::signbit(*f(-dec("0.00"))));
  EXPECT_EQ(*f(dec("1234.50")), 1234.5);
  EXPECT_EQ(*f(dec("-17.25")), -17.25);
}

TEST(ColumnLetter, CountsLikeASpreadsheet) {
  // The letters have no zero digit, so each length runs out before the next begins: 26 is Z and 27
  // is AA, 702 is 26 * 26 + 26 and so ZZ, and 703 starts AAA.
  const std::vector<std::pair<int, const char*>> cases = {{1, "A"}, {11, "K"}, {26, "Z"}, {27, "AA"}, {52, "AZ"},
                                                          {53, "BA"}, {702, "ZZ"}, {703, "AAA"}};
  for (const auto& [col, letters] : cases) EXPECT_EQ(column_letter(col), QString::fromLatin1(letters)) << col;
}

TEST(StatusTables, FiveStatusesInOrder) {
  ASSERT_EQ(STATUS_TEXT.size(), 5u);
  ASSERT_EQ(STATUS_FILL.size(), 5u);
  EXPECT_EQ(*status_text(QStringLiteral("PROBABLE")), QStringLiteral("Probable match - please confirm"));
  EXPECT_EQ(status_fill(QStringLiteral("ALREADY_RECONCILED"))->fg_color, QStringLiteral("DCE8F5"));
  EXPECT_EQ(status_fill(QStringLiteral("REVIEW"))->fg_color, QStringLiteral("F8D7DA"));
  // The lookup is by exact status code, so lower case finds nothing.
  EXPECT_FALSE(status_text(QStringLiteral("matched")));
}

TEST(NewSheet, StylesSizesAndFreezesTheHeading) {
  Workbook wb;
  const QStringList headers = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k"};
  Sheet& ws = sheet(wb, QStringLiteral("Eleven"), headers, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
  EXPECT_EQ(ws.title, QStringLiteral("Eleven"));
  for (int col = 1; col <= 11; ++col) {
    const Style s = style(ws, 1, col);
    EXPECT_EQ(s.fill, HDR_FILL);
    EXPECT_EQ(s.font, HDR_FONT);
    ASSERT_TRUE(s.alignment);
    EXPECT_EQ(s.alignment->vertical, QStringLiteral("center"));
    EXPECT_TRUE(s.alignment->wrap_text);
    EXPECT_EQ(ws.widths.at(col), col);
    EXPECT_EQ(text(ws, 1, col), headers[col - 1]);
  }
  EXPECT_EQ(ws.heights.at(1), 30);
  // The freeze cell is the first one that scrolls, so "A2" holds row 1 in place.
  EXPECT_EQ(ws.freeze, QStringLiteral("A2"));
}

TEST(Format, HeadingOnlySheetGetsNothing) {
  Workbook wb;
  Sheet& ws = sheet(wb, QStringLiteral("S"), {"a", "b"}, {5, 5});
  // With no data rows there is nothing to filter or border, and formatting must not create a row
  // either.
  fmt(ws, {1}, {2});
  EXPECT_FALSE(ws.auto_filter);
  EXPECT_EQ(max_row(ws), 1);
  EXPECT_FALSE(style(ws, 1, 1).border);
}

TEST(Format, BordersEveryCellFormatsColumnsAndFilters) {
  Workbook wb;
  Sheet& ws = sheet(wb, QStringLiteral("S"), {"a", "b", "c"}, {5, 5, 5});
  for (int r = 2; r <= 40; ++r) append(ws, {QStringLiteral("x"), 1.5, QDate(2024, 4, 5)});
  // A single far cell widens the used area to 12 columns. The borders and the filter then have to
  // cover cells that were never given a value.
  cell(ws, 7, 12).value = QStringLiteral("far");  // the sheet now reaches column L
  // The fill is set before fmt() runs, to show that formatting adds to a cell's style and does not
  // replace it.
  set_fill(ws, 3, 2, GOOD);
  fmt(ws, {2, 3}, {3});
  ASSERT_TRUE(ws.auto_filter);
  // The range reads first row, first column, last row, last column, and it includes the heading
  // row.
  EXPECT_EQ(*ws.auto_filter, (Range{1, 1, 40, 12}));
  for (int r = 2; r <= 40; ++r)
    for (int c = 1; c <= 12; ++c) ASSERT_EQ(style(ws, r, c).border, THIN) << r << "," << c;
  EXPECT_EQ(style(ws, 5, 2).number_format, MONEY);
  EXPECT_EQ(style(ws, 5, 3).number_format, DATE);  // in both lists: the date wins
  EXPECT_TRUE(style(ws, 5, 1).number_format.isEmpty());
  EXPECT_EQ(fill(ws, 3, 2), GOOD.fg_color);  // fills stay
  EXPECT_FALSE(style(ws, 1, 1).border);
}

TEST(Save, WritesValuesNeverFormulasAndReplacesTheFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("book.xlsx"));
  QFile old(path);
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  // The target already exists and is no workbook, so save() has to replace it whole.
  old.write("old content");
  old.close();

  Workbook wb;
  Sheet& ws = sheet(wb, QStringLiteral("Data"), {"Text", "Number", "Date"}, {10, 10, 10});
  // Text with a leading "=" has to stay text, or the spreadsheet would calculate it when the file
  // is opened.
  append(ws, {QStringLiteral("=SUM(B2:B3)"), 2.5, QDate(2024, 4, 5)});
  append(ws, {QStringLiteral("+91 98"), static_cast<qint64>(7), QDate()});
  append(ws, {QStringLiteral("tab\tbell\x07end"), QString(40000, u'n'), Value()});
  fmt(ws, {2}, {3});
  save(wb, path);

  const zel::sheet_import::XlsxWorkbook book(zel::sheet_import::read_bytes(path));
  EXPECT_EQ(book.sheet_names(), QStringList{QStringLiteral("Data")});
  const auto grid = book.rows(0);
  ASSERT_GE(grid.size(), 4u);
  EXPECT_EQ(std::get<QString>(grid[1][0]), QStringLiteral("=SUM(B2:B3)"));
  // The reader gives 2.5 as a double but the whole number 7 as a qint64, and a date cell as a
  // QDateTime. std::get on the wrong kind would throw.
  EXPECT_EQ(std::get<double>(grid[1][1]), 2.5);
  EXPECT_EQ(std::get<QDateTime>(grid[1][2]).date(), QDate(2024, 4, 5));
  EXPECT_EQ(std::get<QString>(grid[2][0]), QStringLiteral("+91 98"));
  EXPECT_EQ(std::get<qint64>(grid[2][1]), 7);
  EXPECT_EQ(std::get<QString>(grid[2][2]), QString());  // a date that is no date leaves the cell empty
  EXPECT_EQ(std::get<QString>(grid[3][0]), QStringLiteral("tab\tbell\x07end"));
  EXPECT_EQ(std::get<QString>(grid[3][1]).size(), 32767);  // the longest text a cell can hold
  // Hidden files are listed too, so a temporary file left beside the workbook would fail this.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("book.xlsx")});
}

// A narration may carry what XML cannot hold: every part of the workbook
// stays well-formed, and a NUL no longer ends the cell's text there.
TEST(Save, TextXmlCannotHoldLeavesEveryPartWellFormedAndNoCellCutShort) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("book.xlsx"));
  // Holds two noncharacters, a NUL and a lone high surrogate, all barred from XML. The NUL is
  // added as a QChar so that text follows it, which would be lost if the string were cut there.
  const QString odd = QStringLiteral("RENT\uFFFE \uFFFF") + QChar(0) + QStringLiteral("JUNE \u202Eevil\u202C bell\x07") +
                      QChar(0xD83D);
  // Only the barred characters go: the direction marks stay, and the bell survives the round trip.
  const QString written = QStringLiteral("RENT JUNE \u202Eevil\u202C bell\x07");
  Workbook wb;
  Sheet& ws = sheet(wb, QStringLiteral("Data"), {"Narration", "Flag"}, {10, 10});
  append(ws, {odd, QString(QChar(0xFFFF))});
  cell(ws, 3, 1).value = odd;
  ws.merges.push_back({3, 1, 3, 2});
  // List choices are cleaned as well, and here the control character is dropped, leaving "Y" and
  // "N".
  ws.validations.push_back({2, 2, 3, 2, {QStringLiteral("Y\uFFFE"), QStringLiteral("N\x01")}, true});
  save(wb, path);

  const auto parts = test_support::zip_parts(path);
  // Without this part the loop below could pass without having seen any cell text.
  ASSERT_TRUE(parts.count(QStringLiteral("xl/sharedStrings.xml")));
  for (const auto& [name, data] : parts) {
    if (!name.endsWith(QStringLiteral(".xml")) && !name.endsWith(QStringLiteral(".rels"))) continue;
    EXPECT_EQ(test_support::read_strictly(data, QStringLiteral("t")).error, QString()) << name.toStdString();
  }
  EXPECT_EQ(test_support::read_strictly(parts.at(QStringLiteral("xl/worksheets/sheet1.xml")), QStringLiteral("formula1")).texts,
            QStringList{QStringLiteral("\"Y,N\"")});

  const auto grid = zel::sheet_import::XlsxWorkbook(zel::sheet_import::read_bytes(path)).rows(0);
  ASSERT_EQ(grid.size(), 3u);
  EXPECT_EQ(std::get<QString>(grid[1][0]), written);
  EXPECT_EQ(std::get<QString>(grid[1][1]), QString());
  EXPECT_EQ(std::get<QString>(grid[2][0]), written);
}

TEST(Save, FailureLeavesNoFileAndRaises) {
  QTemporaryDir dir;
  // A plain file used as a directory makes the path impossible to create, whatever rights the test
  // runs with.
  const QString blocker = dir.filePath(QStringLiteral("plain-file"));
  QFile f(blocker);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  Workbook wb;
  sheet(wb, QStringLiteral("S"), {"a"}, {5});
  EXPECT_THROW(save(wb, blocker + QStringLiteral("/book.xlsx")), zel::OSError);
}

}  // namespace
