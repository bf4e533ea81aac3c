#include "zel/extractor/images/page_files.h"

#include <QFile>
#include <cstdint>
#include <cstring>

namespace zel::extractor {

namespace {

// A cleaned page is mostly paper white (about nine pixels in ten) and its
// ink comes in short runs, so each row is packed as runs: a count of white
// pixels, a count of other pixels, those pixels as they are; the counts as
// base-128 numbers, nearly always a byte each. The files come out under
// twice deflate's size, packed in a quarter of its time and unpacked in a
// tenth: a reading packs every page it cleans and unpacks it for each re-read.
constexpr uchar WHITE = 255;

struct Header {
  qint32 width = 0;
  qint32 height = 0;
};

void put_count(QByteArray& out, std::size_t n) {
  while (n >= 0x80) {
    out.append(char(0x80 | (n & 0x7f)));
    n >>= 7;
  }
  out.append(char(n));
}

// The count at *at, moving past it; false where the bytes end inside it or
// it runs past five bytes.
bool take_count(const uchar*& at, const uchar* end, std::size_t& n) {
  n = 0;
  for (int shift = 0; shift < 35; shift += 7) {
    if (at == end) return false;
    const uchar byte = *at++;
    n |= std::size_t(byte & 0x7f) << shift;
    if (!(byte & 0x80)) return true;
  }
  return false;
}

// The first pixel from `from` that is (white true) or is not (false) paper white.
std::size_t next(const uchar* row, std::size_t from, std::size_t width, bool white) {
  std::uint64_t all_white;
  std::memset(&all_white, WHITE, sizeof all_white);
  if (!white)
    // Whole words of white skipped at once: most of a row is paper.
    while (from + 8 <= width) {
      std::uint64_t word;
      std::memcpy(&word, row + from, sizeof word);
      if (word != all_white) break;
      from += 8;
    }
  while (from < width && (row[from] == WHITE) != white) ++from;
  return from;
}

QByteArray packed(const QImage& grey) {
  const Header header{grey.width(), grey.height()};
  const std::size_t width = std::size_t(grey.width());
  QByteArray out(reinterpret_cast<const char*>(&header), sizeof header);
  out.reserve(qsizetype(sizeof header + width * std::size_t(grey.height()) / 8));
  for (int y = 0; y < grey.height(); ++y) {
    const uchar* row = grey.constScanLine(y);
    for (std::size_t x = 0; x < width;) {
      const std::size_t ink = next(row, x, width, false);
      const std::size_t paper = next(row, ink, width, true);
      put_count(out, ink - x);
      put_count(out, paper - ink);
      out.append(reinterpret_cast<const char*>(row + ink), qsizetype(paper - ink));
      x = paper;
    }
  }
  return out;
}

// The image packed made again; a null image when the bytes are not one
// (a file cut short among them).
QImage unpacked(const QByteArray& bytes) {
  Header header;
  if (bytes.size() < qsizetype(sizeof header)) return {};
  std::memcpy(&header, bytes.constData(), sizeof header);
  if (header.width <= 0 || header.height <= 0) return {};
  QImage grey(header.width, header.height, QImage::Format_Grayscale8);
  if (grey.isNull()) return {};
  const std::size_t width = std::size_t(header.width);
  const auto* at = reinterpret_cast<const uchar*>(bytes.constData()) + sizeof header;
  const auto* end = reinterpret_cast<const uchar*>(bytes.constData()) + bytes.size();
  for (int y = 0; y < header.height; ++y) {
    uchar* row = grey.scanLine(y);
    for (std::size_t x = 0; x < width;) {
      std::size_t paper = 0, ink = 0;
      if (!take_count(at, end, paper) || paper > width - x) return {};
      std::memset(row + x, WHITE, paper);
      x += paper;
      if (!take_count(at, end, ink) || ink > width - x || ink > std::size_t(end - at) || paper + ink == 0) return {};
      std::memcpy(row + x, at, ink);
      at += ink;
      x += ink;
    }
  }
  return at == end ? grey : QImage();
}

}  // namespace

void PageFiles::put(const QString& key, const QImage& grey) {
  if (grey.format() != QImage::Format_Grayscale8 || grey.isNull()) return;
  // Packed outside the lock: the workers pack their pages side by side.
  const QByteArray bytes = packed(grey);
  if (bytes.isEmpty()) return;
  QString path;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!dir_) dir_ = std::make_unique<QTemporaryDir>();  // private to this user (mode 0700)
    if (!dir_->isValid()) return;
    path = dir_->filePath(QStringLiteral("page%1.runs").arg(++made_));
  }
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush()) {
    file.remove();
    return;
  }
  file.close();
  std::lock_guard<std::mutex> lock(mutex_);
  QString& kept = files_[key];
  if (!kept.isEmpty()) QFile::remove(kept);
  kept = path;
}

void PageFiles::remove(const QString& key) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = files_.find(key);
  if (it == files_.end()) return;
  QFile::remove(it->second);
  files_.erase(it);
}

bool PageFiles::holds(const QString& key) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return files_.count(key) > 0;
}

QImage PageFiles::get(const QString& key) const {
  QString path;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = files_.find(key);
    if (it == files_.end()) return {};
    path = it->second;
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return unpacked(file.readAll());
}

}  // namespace zel::extractor
