#pragma once
// Reading one amount cell of a scanned page on its own, digits only.
#include <QImage>
#include <optional>
#include <vector>

#include "zel/decimal/decimal.h"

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

// The cut of the cell box_px of img as _ocr_amount_cell reads it; a null
// image when the cut is too small to hold digits.
QImage _amount_cell_cut(const QImage& img, const PixelBox& box_px);

// The cut of the cell box_px of img with any printed rule across it taken
// off: of the bands between such rules, the one holding the most ink. For a
// cell whose box may reach over a rule into the next row.
QImage _ruled_cell_cut(const QImage& img, const PixelBox& box_px);

// The cut of the cell box_px of img between the printed rules across it that
// stand around the pixel row at_y: the cell of a row whose box takes in the
// rows printed under it. The whole cut where no rule crosses it.
QImage _band_cell_cut(const QImage& img, const PixelBox& box_px, int at_y);

// The cut with the printed rules along its edges made white: the rows at its
// top and bottom and the columns at its left and right, each as far in as
// they are dark over most of the cut. The engine reads digits touching a
// cell's border as part of one shape, and so reads nothing.
QImage _edge_rules_cleared(const QImage& cut);

// The amount in a cell cut as _ocr_amount_cell reads it.
std::optional<Decimal> _ocr_amount_cut(const QImage& cut);

// The amounts of many cell cuts (from _amount_cell_cut) read in one engine
// run: the cuts stacked one under another with white between them, each
// amount read from the words in its own band. Absent for a null cut and for
// a cut where nothing that reads as an amount was read. Engine errors reach
// the caller.
std::vector<std::optional<Decimal>> _ocr_amount_cells(const std::vector<QImage>& cuts);

}  // namespace zel::extractor
