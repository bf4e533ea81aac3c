#pragma once
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>
#include <optional>
#include <variant>
#include <vector>

#include "zel/sheet_import/text_decode.h"

namespace zel::sheet_import {

// One cell as the file stores it. The first alternative is the default, so a
// default cell is the empty text, which is how every empty cell is given.
using Cell = std::variant<QString, qint64, double, QDateTime, QDate, QTime, bool>;
using Row = std::vector<Cell>;
using Grid = std::vector<Row>;

// File-name extensions that count as spreadsheets.
inline const QStringList SHEET_TYPES = {QStringLiteral(".xlsx"), QStringLiteral(".xlsm"), QStringLiteral(".xls"),
                                        QStringLiteral(".csv"), QStringLiteral(".txt")};

// The lower-cased extension of the path's file name from its last dot; empty
// when the name has no dot, only a leading one, or ends in one.
QString extension(const QString& path);

// Whether the name is a spreadsheet's; the file itself is not looked at.
bool is_sheet(const QString& path);

// What a statement file holds.
enum class FileKind { Pdf, Html, Text, LegacyWorkbook, Workbook };

// What the file's bytes hold, whatever its name says ("Excel" downloads are
// often text or an HTML table named .xls): a PDF, a legacy workbook or an
// XLSX package by their signatures, an HTML table by its first tags, and
// under a spreadsheet's name text by holding no control characters; bytes
// that tell none of these go by the name's extension (.csv and .txt text,
// .xls a legacy workbook, .xlsx and .xlsm a workbook, any other a PDF).
// head: the file's first bytes, 2048 or more where it has them.
FileKind file_kind(const QString& path, const QByteArray& head);

// The kind of the file at path, from its first bytes; by its name alone when
// it cannot be read.
FileKind file_kind(const QString& path);

// A statement file read as a spreadsheet rather than as a PDF.
bool reads_as_sheet(const QString& path);

// The whole file; a missing file, a folder or an unreadable file fails with
// FileNotFoundError or OSError.
QByteArray read_bytes(const QString& path);

// One worksheet as read: its name (empty for a file that holds a single
// table), its rows, and why it could not be read (empty when it could). Of a
// text file in UTF-8 but for a few bytes, the lines of the file that held
// them (read as U+FFFD).
struct Sheet {
  QString name;
  Grid rows;
  QString unreadable;
  std::vector<int> stray_byte_lines{};
};

// Sheet names of a workbook (legacy or XLSX, by file_kind) in workbook order;
// empty for other files, such as text or an HTML table saved as .xls, which
// hold a single table. Reader failures reach the caller.
QStringList sheet_names(const QString& path);

// Every worksheet of the file in workbook order; a file that holds a single
// table gives it as one sheet without a name. A worksheet that cannot be read
// comes with the reason; a file that cannot be opened fails as read_rows does.
std::vector<Sheet> read_sheets(const QString& path);

// The grid of the file: HTML table, separated text, legacy or XLSX workbook,
// as file_kind tells (what it calls a PDF goes to the XLSX reader, which
// refuses it). Of a workbook, the worksheet of exactly that name; without one, a
// legacy workbook gives its first worksheet, an XLSX workbook its largest. A
// worksheet that cannot be read fails with ValueError saying why.
Grid read_rows(const QString& path, const std::optional<QString>& sheet = std::nullopt);

// Why the sheet could not be read, as the user is told.
QString unreadable_text(const Sheet& sheet);

// The text form of a cell every reader of the grid uses: white space as
// collapse_ws leaves it, without the invisible format characters some
// exports wrap every cell in.
QString txt(const Cell& value);

// The text of a separated-text or HTML file: UTF-8, UTF-16, UTF-8 but for a
// few bytes, cp1252, Latin-1, the first that decodes.
FileText decode_file(const QByteArray& raw);
QString decode(const QByteArray& raw);

// Every run of white space as one blank, none at the ends (str.split / join).
QString collapse_ws(const QString& text);

}  // namespace zel::sheet_import
