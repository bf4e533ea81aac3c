#pragma once
// Reading again only the strips of a scanned page where its lines did not
// check out, instead of the whole page: the page cleaned with the attempt's
// settings, the strips cut out and stacked into one engine run, and their
// words put in place of the first reading's words there.
#include <QString>
#include <optional>
#include <vector>

#include "zel/extractor/ocr/page_ocr.h"
#include "zel/statement/models.h"

namespace zel::extractor {

class StretchedPages;

// A band across a page, in points from the top.
struct Strip {
  double top = 0;
  double bottom = 0;
  bool operator==(const Strip&) const = default;
};

// The median height of the boxes of the lines on page (from 1); 0 when none has a box.
double _line_height(const models::Statement& st, int page);

// The strips of page (from 1) to read again: each line there whose running
// balance does not check out, from the line before it (a misread balance
// there breaks this line's check, and a line the first reading lost lies
// between them) to its own foot, and the page's last line when the next
// page's first line fails. Where the balance fails across a page break, the
// strips reach two of the page's line heights above its first line and as
// far below its last, and as far below the statement's last line when it
// fails: the first reading may have lost whole rows there. Merged where they
// meet. Empty when a failing line has no box, when no line calls for one, or
// when the strips would cover so much of the page that reading it whole costs
// no more.
std::vector<Strip> _failing_strips(const models::Statement& st, int page, double page_height);

// base with its words inside the strips replaced by those read from page
// page_no (from 0) at dpi, cleaned with the median size med. Render, clean-up
// and engine failures reach the caller.
OcrPage _reread_strips(const OcrPage& base, const std::vector<Strip>& strips, const QString& pdf_path, int page_no,
                       int dpi, int med, const std::optional<QString>& password, const QString& lang,
                       StretchedPages* stretched);

}  // namespace zel::extractor
