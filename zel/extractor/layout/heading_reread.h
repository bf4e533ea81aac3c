#pragma once
// Reading a scanned page's table heading band again, to replace amount
// columns the heading search had to guess.
#include <QString>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "zel/extractor/basics/events.h"
#include "zel/extractor/basics/words.h"
#include "zel/extractor/layout/heading_search.h"

namespace zel::extractor {

class StretchedPages;

// The resolution of the re-read, whatever the reading's own.
constexpr int HEADING_REREAD_DPI = 300;

// head with each guessed amount column replaced by the column as printed, when
// a sparse-text reading of the heading band, on the page cleaned at the median
// size med, names every field of head; else head itself. Failures of the
// re-read are logged and give head. stretched: the reading's kept pages, or
// none to render the page for this read alone.
HeadingEntry _reread_header(const QString& pdf_path, int pno, const std::optional<QString>& password,
                            const std::vector<Line>& lines, const HeadingEntry& head, int dpi = HEADING_REREAD_DPI,
                            int med = OCR_PASS::DEFAULT_MEDIAN, StretchedPages* stretched = nullptr);

// Whether _reread_header would read head again: it has a guessed column.
bool _reread_wanted(const HeadingEntry& head);

// What one re-read of a heading gave: the heading to use, or the failure
// that stopped it.
struct HeadingRereadOutcome {
  std::optional<HeadingEntry> head;
  std::string failure;
};

// The re-read of a wanted head as _reread_header makes it, but nothing
// logged: its failures are caught into the outcome. Safe to run on a worker.
HeadingRereadOutcome _reread_outcome(const QString& pdf_path, int pno, const std::optional<QString>& password,
                                     const std::vector<Line>& lines, const HeadingEntry& head, int dpi, int med,
                                     StretchedPages* stretched);

// The heading an outcome of the re-read of head gives, logged as
// _reread_header logs it.
HeadingEntry _settled_reread(int pno, const HeadingEntry& head, const HeadingRereadOutcome& outcome);

}  // namespace zel::extractor
