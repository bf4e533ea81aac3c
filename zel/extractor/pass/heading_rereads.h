#pragma once
// The heading re-reads of a pass's OCR'd pages, made on the OCR workers
// before the pass walks its pages, so that the engine runs side by side
// instead of one page after another on the reader's thread.
#include <QString>
#include <map>
#include <optional>
#include <vector>

#include "zel/extractor/basics/words.h"
#include "zel/extractor/layout/heading_reread.h"
#include "zel/extractor/ocr/parallel_ocr.h"

namespace zel::extractor {

// The re-reads made for one page: the lines and headings they were made from,
// and one outcome per heading (absent for a heading not read again).
struct PageHeadingRereads {
  std::vector<Line> lines;
  std::vector<HeadingEntry> heads;
  std::vector<std::optional<HeadingRereadOutcome>> outcomes;
};

// Page index (from 0) to the re-reads made for it.
using HeadingRereads = std::map<int, PageHeadingRereads>;

// Reads again every heading that _reread_header would read on the pages of
// pre read without failure (those below page_count), from the lines their
// words make, on the OCR workers; sends "§count" events while they run. The
// pages are cleaned at the attempt's median size med, as _reread_header does.
HeadingRereads _reread_headings_ahead(const QString& pdf_path, const std::optional<QString>& password,
                                      const std::map<int, PageOcrResult>& pre, int page_count, int med,
                                      StretchedPages* stretched);

// The re-reads made for page pno when they were made from these very lines
// and headings; else none, and the page reads its headings itself.
const PageHeadingRereads* _rereads_for(const HeadingRereads& made, int pno, const std::vector<Line>& lines,
                                       const std::vector<HeadingEntry>& heads);

}  // namespace zel::extractor
