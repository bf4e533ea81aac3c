#pragma once
// Reading a scanned page's table heading band again, to replace amount
// columns the heading search had to guess.
#include <QString>
#include <cstddef>
#include <optional>
#include <vector>

#include "zel/extractor/column.h"
#include "zel/extractor/words.h"

namespace zel::extractor {

class StretchedPages;

// The resolution of the re-read, whatever the reading's own.
constexpr int HEADING_REREAD_DPI = 300;

// A table heading found on a page: the index of its first line, its columns,
// and the index of the first body line after it.
struct HeadingEntry {
  std::size_t i = 0;
  std::vector<Column> cols;
  std::size_t body = 0;

  bool operator==(const HeadingEntry&) const = default;
};

// head with each guessed amount column replaced by the column as printed, when
// a sparse-text reading of the heading band names every field of head; else
// head itself. Failures of the re-read are logged and give head. stretched:
// the reading's kept pages, or none to render the page for this read alone.
HeadingEntry _reread_header(const QString& pdf_path, int pno, const std::optional<QString>& password,
                            const std::vector<Line>& lines, const HeadingEntry& head, int dpi = HEADING_REREAD_DPI,
                            StretchedPages* stretched = nullptr);

}  // namespace zel::extractor
