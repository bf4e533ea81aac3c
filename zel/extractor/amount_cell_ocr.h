#pragma once
// Reading one amount cell of a scanned page on its own, digits only.
#include <QImage>
#include <optional>

#include "zel/decimal.h"

namespace zel::extractor {

// A box in pixels of a page image; right and bottom are exclusive.
struct PixelBox {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  bool operator==(const PixelBox&) const = default;
};

// The amount in the cell box_px of the cleaned page image img, without sign
// and with two places; absent when the cut is too small to hold digits or
// nothing that reads as an amount was read. Engine errors reach the caller.
std::optional<Decimal> _ocr_amount_cell(const QImage& img, const PixelBox& box_px);

}  // namespace zel::extractor
