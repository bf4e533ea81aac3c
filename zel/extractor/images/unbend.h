#pragma once
// Flattening a photographed page whose rows bend: the paper curls, so its
// printed rules run down or up across the picture, by more in one place than
// in another, and no turn of the whole page sets them level.
#include <QImage>

#include "zel/statement/models.h"

namespace zel::extractor {

// The 8-bit grey page with every column moved up or down so that the printed
// rules running across it lie level, the print between two rules moved as
// the two rules around it are, the print above the first rule (or below the
// last) as that rule is; the page itself when no rule across it bends or
// slants by more than a few points, or no other rule bends with it. found,
// when given, learns the rules set level (in the page's pixels) when any were.
QImage _unbent(const QImage& grey, models::PageBend* found = nullptr);

// The image (of whole bytes a pixel) flattened as a page with the bend (in
// the image's pixels) is: its columns moved as _unbent moves them.
QImage _unbent_by(const QImage& image, const models::PageBend& bend);

// The bend measured in other units: every length times factor.
models::PageBend _bend_scaled(const models::PageBend& bend, double factor);

}  // namespace zel::extractor
