#include "zel/extractor/ocr/tiff_file.h"

#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace zel::extractor {

namespace {

// Rows are gathered into writes of about this size: one write per row would
// cost a system call for every few kilobytes of a page.
constexpr qsizetype WRITE_BYTES = 1 << 20;

enum FieldType : uint16_t { SHORT = 3, LONG = 4 };

struct Field {
  uint16_t tag;
  FieldType type;
  uint32_t value;
};

void put16(QByteArray& out, uint16_t v) {
  const uint16_t le = qToLittleEndian(v);
  out.append(reinterpret_cast<const char*>(&le), 2);
}

void put32(QByteArray& out, uint32_t v) {
  const uint32_t le = qToLittleEndian(v);
  out.append(reinterpret_cast<const char*>(&le), 4);
}

// A little-endian header and its one directory; the pixels follow it as a
// single strip.
QByteArray header_of(uint32_t w, uint32_t h) {
  constexpr uint32_t FIELDS = 10, DIRECTORY_AT = 8;
  constexpr uint32_t PIXELS_AT = DIRECTORY_AT + 2 + FIELDS * 12 + 4;
  const std::array<Field, FIELDS> fields{{
      {256, LONG, w},          // width
      {257, LONG, h},          // height
      {258, SHORT, 8},         // bits per sample
      {259, SHORT, 1},         // no compression
      {262, SHORT, 1},         // black is zero
      {273, LONG, PIXELS_AT},  // where the strip starts
      {277, SHORT, 1},         // samples per pixel
      {278, LONG, h},          // rows per strip: all of them
      {279, LONG, w * h},      // the strip's bytes
      {284, SHORT, 1},         // one plane
  }};
  QByteArray out("II", 2);
  put16(out, 42);
  put32(out, DIRECTORY_AT);
  put16(out, uint16_t(FIELDS));
  for (const Field& f : fields) {
    put16(out, f.tag);
    put16(out, f.type);
    put32(out, 1);
    if (f.type == SHORT) {
      put16(out, uint16_t(f.value));
      put16(out, 0);
    } else {
      put32(out, f.value);
    }
  }
  put32(out, 0);  // no further directory
  return out;
}

}  // namespace

bool _write_tiff(const QString& path, int w, int h, const std::function<void(int y, uchar* out)>& row) {
  // The strip's length is a 32-bit field, which some readers take as signed.
  if (w <= 0 || h <= 0 || qint64(w) * qint64(h) > std::numeric_limits<int32_t>::max()) return false;
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) return false;
  const QByteArray header = header_of(uint32_t(w), uint32_t(h));
  if (file.write(header) != header.size()) return false;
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

bool _write_tiff(const QString& path, const QImage& grey) {
  if (grey.format() != QImage::Format_Grayscale8) return false;
  const int w = grey.width();
  return _write_tiff(path, w, grey.height(),
                     [&](int y, uchar* out) { std::memcpy(out, grey.constScanLine(y), std::size_t(w)); });
}

}  // namespace zel::extractor
