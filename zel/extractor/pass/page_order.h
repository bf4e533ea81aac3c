#pragma once
// The order a scan's pages are read in: the file's, unless what the pages
// print (their page numbers, the dates of their lines, the balance each page
// brings forward from the one before) shows plainly that the statement runs
// in another. Photographs and screenshots of a statement are often put into
// a file in the order they were found, not the order they were printed.
#include <QDate>
#include <optional>
#include <vector>

#include "zel/decimal/decimal.h"
#include "zel/extractor/basics/words.h"

namespace zel::extractor {

// What one page prints that places it among the others.
struct PagePlace {
  std::optional<int> number;          // "Page 2 of 5", "Page No: 2", or a number alone at the page's foot
  std::optional<QDate> first, last;   // the dates of its first and last dated lines carrying an amount
  std::optional<Decimal> brought_forward;  // the balance of its opening or brought-forward line
  std::optional<Decimal> last_balance;     // the last amount of its last dated line
  bool operator==(const PagePlace&) const = default;
};

// The place of a page from its printed lines, top to bottom.
PagePlace _page_place(const std::vector<Line>& lines);

// The pages (their indexes in places) in the order to read them. The file's
// order stands unless the page numbers, or else the dates, make another
// order plain: every page numbered once, in the order the dates agree with;
// or the dated pages, which break the dates' order where the file holds
// them, sorted by their dates into the places dated pages take in the file,
// with no two pages' dates overlapping (pages of one day are placed by the
// balance one brings forward from the other, or stay in the file's order).
std::vector<int> _reading_order(const std::vector<PagePlace>& places);

}  // namespace zel::extractor
