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

bool is_sheet(const QString& path);

// The whole file; a missing file, a folder or an unreadable file fails with
// FileNotFoundError or OSError.
QByteArray read_bytes(const QString& path);

// Sheet names of an .xlsx / .xlsm workbook in workbook order; empty for other
// files, which hold a single table. Reader failures reach the caller.
QStringList sheet_names(const QString& path);

// The grid of the file: HTML table, separated text, legacy .xls or XLSX
// workbook. The sheet name only matters for XLSX workbooks.
Grid read_rows(const QString& path, const std::optional<QString>& sheet = std::nullopt);

// The text form of a cell every reader of the grid uses.
QString txt(const Cell& value);

// The text of a separated-text or HTML file: UTF-8, UTF-16, cp1252, Latin-1,
// the first that decodes.
QString decode(const QByteArray& raw);

// Every run of white space as one blank, none at the ends (str.split / join).
QString collapse_ws(const QString& text);

}  // namespace zel::sheet_import
