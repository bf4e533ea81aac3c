/*
 * Writes a grey raster as binary PGM, a short text header followed by rows packed without padding;
 * the image overload only supplies a row copier to the callback one, which does the file work.
 */
#include "zel/extractor/pgm_file.h"

#include <QFile>
#include <algorithm>
#include <cstring>
#include <vector>

namespace zel::extractor {

namespace {

// Rows are gathered into writes of about this size: one write per row would
// cost a system call for every few kilobytes of a page.
constexpr qsizetype WRITE_BYTES = 1 << 20;

}  // namespace

bool _write_pgm(const QString& path, int w, int h, const std::function<void(int y, uchar* out)>& row) {
  if (w <= 0 || h <= 0) return false;
  QFile file(path);
  // Without QFile's own buffer a failed write shows in the count write() returns, not later at
  // closing.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) return false;
  const QByteArray header = QByteArrayLiteral("P5\n") + QByteArray::number(w) + ' ' + QByteArray::number(h) +
                            QByteArrayLiteral("\n255\n");
  if (file.write(header) != header.size()) return false;
  // At least one row, even when w exceeds WRITE_BYTES; w = 2480 gives 422, so 1000 rows go out as
  // 422, 422 and 156.
  const int rows_per_write = int(std::max<qsizetype>(1, WRITE_BYTES / w));
  std::vector<uchar> chunk(std::size_t(w) * std::size_t(std::min(rows_per_write, h)));
  for (int y0 = 0; y0 < h; y0 += rows_per_write) {
    const int rows = std::min(rows_per_write, h - y0);
    for (int k = 0; k < rows; ++k) row(y0 + k, chunk.data() + std::size_t(k) * std::size_t(w));
    const qint64 bytes = qint64(rows) * w;
    if (file.write(reinterpret_cast<const char*>(chunk.data()), bytes) != bytes) return false;
  }
  return true;
}

bool _write_pgm(const QString& path, const QImage& grey) {
  if (grey.format() != QImage::Format_Grayscale8) return false;
  const int w = grey.width();
  // QImage pads scan lines to multiples of four bytes, so just the first w are copied.
  return _write_pgm(path, w, grey.height(),
                    [&](int y, uchar* out) { std::memcpy(out, grey.constScanLine(y), std::size_t(w)); });
}

}  // namespace zel::extractor
