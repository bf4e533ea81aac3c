#pragma once
// A text layer laid under a scan's page pictures (the scanner's own OCR) may
// misread what the pictures show. Where the statement prints a running
// balance, a page whose lines it does not prove is read by OCR too, and the
// reading the balance proves better is kept; where it prints none, a page's
// layer is judged by what its lines hold, against what OCR reads on the same
// page and against the totals and counts the statement prints.
#include <QString>
#include <set>

#include "zel/pdf/textlayer.h"
#include "zel/statement/models.h"

namespace zel::extractor {

// The share of the page (from 0) its pictures cover. Throws the reader's error.
double _picture_share(textlayer::Document& doc, int pno);

// The line holds what a statement line must: a date, one amount that moved,
// and the side it moved to.
bool _line_holds(const models::StatementTxn& t);

// The pages (from 0) read from a text layer that lies under a picture of the
// page whose layer shows a misread. Where the statement prints a running
// balance: a line on the page the balance does not prove. Where it prints
// none: a line on the page that does not hold, more of the page's printed
// lines starting with a date or carrying an amount than lines read from it,
// or totals or counts the statement prints that its lines do not make.
std::set<int> _layer_pages_in_doubt(const models::Statement& st, textlayer::Document& doc);

// Of the pages in doubt (from 0), those the OCR reading reads better than the
// layer's. With a running balance: each page on which the balance proves more
// of its lines. Without: all of them where its lines make the printed totals
// and counts and the layer's do not (none in the other case), otherwise each
// page on which more of its lines hold.
std::set<int> _pages_ocr_reads_better(const models::Statement& layer, const models::Statement& ocr,
                                      const std::set<int>& in_doubt);

// The warning for pages (from 0) read by OCR in place of the layer under their
// picture, as the layer's reading prints a running balance or not.
QString _layer_replaced_warning(const std::set<int>& pages, const models::Statement& layer);

}  // namespace zel::extractor
