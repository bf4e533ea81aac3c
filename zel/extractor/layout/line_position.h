#pragma once
// Where one text line stands against a named column of the page's table.
#include <QString>
#include <vector>

#include "zel/extractor/basics/words.h"
#include "zel/extractor/layout/column.h"

namespace zel::extractor {

// The confidences of the line's words centred within the column (both cuts
// included), in line order; empty when the table has no such column.
std::vector<double> _col_conf(const Line& line, const std::vector<Column>& cols, const QString& name);

// The line's leftmost word starts at most 2 pt left of the column's left cut;
// never for a column whose left cut is open.
bool _starts_in_col(const Line& line, const std::vector<Column>& cols, const QString& name);

// The line's leftmost word starts more than 2 pt before the column's right cut.
bool _starts_before_col_end(const Line& line, const std::vector<Column>& cols, const QString& name);

}  // namespace zel::extractor
