#pragma once
// The figures a statement prints about itself outside its lines: the opening
// and closing balance (in the heading block, or as "Opening Balance as on
// <date>" rows below the table), the totals of withdrawals and deposits and
// the counts of debit and credit lines of a summary block. The totals printed
// under each page's table are that page's, not the statement's.
#include <QString>

#include "zel/statement/models.h"

namespace zel::extractor {

// Reads them from the statement's page text (lines joined by line breaks) into
// st.printed; a figure printed twice keeps its first value. A printed opening
// also becomes st.opening_balance when the statement has none yet.
void _read_printed_figures(models::Statement& st, const QString& text);

}  // namespace zel::extractor
