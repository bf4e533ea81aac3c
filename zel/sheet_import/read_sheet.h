#pragma once
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>

#include "zel/statement/models.h"

namespace zel::sheet_import {

// Lines that count as one page of a spreadsheet statement.
inline constexpr int ROWS_PER_PAGE = 40;

// Reads a statement downloaded as a spreadsheet (.xlsx, .xlsm, .xls, an HTML
// table, .csv, .txt). The optional column mapping {"sheet", "header_row",
// "cols"} replaces heading detection when its "cols" is not empty. A sheet
// without heading or lines is no failure: the statement carries a warning.
models::Statement read_sheet(const QString& path, const std::optional<nlohmann::ordered_json>& mapping = std::nullopt);

// Where a line stands when its statement joins several worksheets, whose
// row numbers each start again, for the texts that give its row:
// ` in sheet "May 2024"`; empty for a statement of one table.
QString in_sheet(const models::StatementTxn& line);

// The heading texts a column mapping was chosen on (its "headings"), as
// heading_texts gives them; empty when it names none.
QStringList mapping_headings(const nlohmann::ordered_json& mapping);

}  // namespace zel::sheet_import
