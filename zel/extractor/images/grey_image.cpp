#include "zel/extractor/images/grey_image.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "zel/errors.h"

namespace zel::extractor {

namespace {

// The pixels of an 8-bit grey image as the numeric steps read them, without
// first copying the page into floats.
struct GreyView {
  const QImage& img;
  int w = img.width(), h = img.height();
  const uchar* bits = img.constBits();
  qsizetype stride = img.bytesPerLine();
  float at(int x, int y) const { return bits[qsizetype(y) * stride + x]; }
};

// Along one side of a reduction, the source pixels each target pixel covers
// and the length of each overlap: target pixel t covers the count source
// pixels listed from spans[t].offset on.
struct Span {
  std::size_t offset = 0, count = 0;
};
struct Overlaps {
  std::vector<Span> spans;
  std::vector<int> source;
  std::vector<double> weight;
};

// Target pixel t covers source pixels t * f .. (t + 1) * f, f = source / target.
Overlaps overlaps(int source, int target) {
  Overlaps o;
  o.spans.resize(size_t(target));
  const double f = double(source) / target;
  for (int t = 0; t < target; ++t) {
    const double a = t * f, b = (t + 1) * f;
    o.spans[size_t(t)].offset = o.source.size();
    for (int s = int(a); s < std::min(source, int(std::ceil(b))); ++s) {
      const double w = std::min(b, s + 1.0) - std::max(a, double(s));
      if (w <= 0) continue;
      o.source.push_back(s);
      o.weight.push_back(w);
    }
    o.spans[size_t(t)].count = o.source.size() - o.spans[size_t(t)].offset;
  }
  return o;
}

// Area-averaging reduction to an exact size: every source pixel contributes
// in proportion to its overlap with the target pixel. The overlaps are the
// same along every row and every column, so they are found once.
template <class Source>
Plane reduce(const Source& src, int tw, int th) {
  Plane out{tw, th, std::vector<float>(size_t(tw) * size_t(th))};
  const Overlaps across = overlaps(src.w, tw), down = overlaps(src.h, th);
  for (int ty = 0; ty < th; ++ty) {
    const Span rows = down.spans[size_t(ty)];
    for (int tx = 0; tx < tw; ++tx) {
      const Span cols = across.spans[size_t(tx)];
      double sum = 0, area = 0;
      for (std::size_t r = rows.offset; r < rows.offset + rows.count; ++r) {
        const int sy = down.source[r];
        const double wy = down.weight[r];
        for (std::size_t c = cols.offset; c < cols.offset + cols.count; ++c) {
          const double wx = across.weight[c];
          sum += src.at(across.source[c], sy) * wx * wy;
          area += wx * wy;
        }
      }
      out.at(tx, ty) = float(area > 0 ? sum / area : 255.0);
    }
  }
  return out;
}

}  // namespace

std::vector<const uchar*> rows_of(const QImage& img) {
  std::vector<const uchar*> rows(size_t(img.height()));
  const uchar* bits = img.constBits();
  for (int y = 0; y < img.height(); ++y) rows[size_t(y)] = bits + qsizetype(y) * img.bytesPerLine();
  return rows;
}

Plane reduced_plane(const QImage& grey, int w, int h) { return reduce(GreyView{grey}, w, h); }

QImage _to_grey(const QImage& img) {
  if (img.format() == QImage::Format_Grayscale8) return img;
  const QImage rgb = img.convertToFormat(QImage::Format_RGB888);
  QImage out(rgb.width(), rgb.height(), QImage::Format_Grayscale8);
  if (out.isNull() && !rgb.isNull()) throw RuntimeError(QStringLiteral("not enough memory for the page image"));
  const int w = rgb.width();
  for (int y = 0; y < rgb.height(); ++y) {
    const uchar* src = rgb.constScanLine(y);
    uchar* dst = out.scanLine(y);
    for (int x = 0; x < w; ++x)
      dst[x] = _luma(src[3 * x], src[3 * x + 1], src[3 * x + 2]);
  }
  return out;
}

QImage _reduced(const QImage& grey, int w, int h) {
  const Plane small = reduced_plane(grey, w, h);
  QImage out(small.w, small.h, QImage::Format_Grayscale8);
  if (out.isNull()) throw RuntimeError(QStringLiteral("not enough memory for the page image"));
  for (int y = 0; y < small.h; ++y) {
    uchar* dst = out.scanLine(y);
    for (int x = 0; x < small.w; ++x) dst[x] = uchar(std::lround(small.at(x, y)));
  }
  return out;
}

QImage _apply_lut(const QImage& grey, const std::array<uchar, 256>& lut) {
  QImage out(grey.size(), QImage::Format_Grayscale8);
  const int w = grey.width();
  for (int y = 0; y < grey.height(); ++y) {
    const uchar* src = grey.constScanLine(y);
    uchar* dst = out.scanLine(y);
    for (int x = 0; x < w; ++x) dst[x] = lut[src[x]];
  }
  return out;
}

}  // namespace zel::extractor
