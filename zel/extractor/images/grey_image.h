#pragma once
// 8-bit grey page images, as every clean-up step and measure of a scanned
// page takes them: grey from colour, grey levels mapped through a table, and
// area-averaged reductions.
#include <QImage>
#include <array>
#include <cstddef>
#include <vector>

namespace zel::extractor {

// 8-bit grey (ITU-R 601-2 luma for colour input).
QImage _to_grey(const QImage& img);
inline uchar _luma(int r, int g, int b) { return uchar((r * 19595 + g * 38470 + b * 7471 + 0x8000) >> 16); }

// Each grey level of an 8-bit grey image mapped through `lut`, in the
// image's own pixels when no one else holds them (a fresh page costs a page
// fault every 4 KiB).
QImage _apply_lut(QImage grey, const std::array<uchar, 256>& lut);

// The 8-bit grey image brought down to w x h pixels, each the area average
// of the pixels it covers.
QImage _reduced(const QImage& grey, int w, int h);

// Row pointers of a grey image: QImage's own accessor is too slow for the
// inner loops.
std::vector<const uchar*> rows_of(const QImage& img);

// A plain float raster for the numeric steps.
struct Plane {
  int w = 0, h = 0;
  std::vector<float> v;
  float& at(int x, int y) { return v[size_t(y) * size_t(w) + size_t(x)]; }
  float at(int x, int y) const { return v[size_t(y) * size_t(w) + size_t(x)]; }
};

// _reduced before its levels are rounded: every source pixel contributes in
// proportion to its overlap with the target pixel.
Plane reduced_plane(const QImage& grey, int w, int h);

}  // namespace zel::extractor
