#pragma once
// Scanned statements with the faults of the scans users send: low resolution,
// JPEG blocks, grey or coloured print, skew, speckle and blur, thick table
// rules, a stamp over a column, a page upside down. Everything is drawn from
// a seed, so a scan is the same on every run.
#include <QString>
#include <vector>

#include "tests/support/statement_layouts.h"

namespace fixtures {

enum class Degradation {
  Dpi150,           // a fax-like 150 dpi scan
  Dpi200,           // a 200 dpi scan
  Dpi300,           // a fair 300 dpi scan (the reference)
  Jpeg,             // JPEG quality 30 to 60
  GreyAmounts,      // amounts and balances in light grey
  ColouredAmounts,  // amounts and balances in a light colour
  Skew,             // turned by 1.5 to 3 degrees
  SpeckleBlur,      // heavy speckle, then blurred
  ThickRules,       // a ruled grid drawn with thick rules
  Stamp,            // a round stamp over the balances and a signature over the amounts
  UpsideDown,       // the second page turned upside down
  Sideways,         // every page a quarter turn one way or the other, on a page lying across, the pages out of order
  Rescaled,         // the heading on the first page only, the second pictured smaller, off the middle
  Curled,           // a ruled grid, the second page photographed: wider at its foot, its top rows bent
};

std::vector<Degradation> all_degradations();
// A short name without blanks ("dpi150", "grey", "upside-down").
QString degradation_name(Degradation d);

// The layout's statement as the degradation needs it (a grid for ThickRules,
// two pages or more for UpsideDown, Rescaled and Curled, three for Sideways, the
// heading on the first page only for Rescaled), on as many pages as its rows
// need.
GeneratedStatement degraded_statement(Layout layout, Degradation d, unsigned seed);

// The pages as an image-only PDF with the degradation, every other page
// slightly turned and speckled as a plain scan is.
void write_degraded_scan(const QString& path, const std::vector<Page>& pages, Degradation d, unsigned seed);
// The printed page (from 0) that each page of the file holds, in the file's
// order: the pages in order, but for Sideways, whose first printed page is
// the file's last.
std::vector<std::size_t> printed_pages(Degradation d, std::size_t pages);

}  // namespace fixtures
