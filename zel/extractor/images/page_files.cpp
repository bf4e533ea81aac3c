#include "zel/extractor/images/page_files.h"

#include <zlib.h>

#include <QFile>
#include <cstring>

namespace zel::extractor {

namespace {

// Run-length deflate: a cleaned page is mostly runs of paper white, which it
// packs as small as the usual deflate at a fraction of its time. Raw, without
// zlib's checksum, which costs as much again: the files are the reading's
// own, and one cut short reads back as no page.
constexpr int LEVEL = 1;
constexpr int WINDOW_BITS = -15;
constexpr int MEMORY_LEVEL = 8;
constexpr std::size_t CHUNK = std::size_t(1) << 16;

struct Header {
  qint32 width = 0;
  qint32 height = 0;
};

// The image's rows, without their padding, deflated behind its size.
QByteArray packed(const QImage& grey) {
  Header header{grey.width(), grey.height()};
  QByteArray out(reinterpret_cast<const char*>(&header), sizeof header);
  z_stream z{};
  if (deflateInit2(&z, LEVEL, Z_DEFLATED, WINDOW_BITS, MEMORY_LEVEL, Z_RLE) != Z_OK) return {};
  unsigned char chunk[CHUNK];
  bool ok = true;
  for (int y = 0; y < grey.height() && ok; ++y) {
    z.next_in = const_cast<Bytef*>(grey.constScanLine(y));
    z.avail_in = uInt(grey.width());
    const int flush = y + 1 == grey.height() ? Z_FINISH : Z_NO_FLUSH;
    do {
      z.next_out = chunk;
      z.avail_out = uInt(CHUNK);
      if (deflate(&z, flush) == Z_STREAM_ERROR) ok = false;
      out.append(reinterpret_cast<const char*>(chunk), qsizetype(CHUNK - z.avail_out));
    } while (ok && z.avail_out == 0);
  }
  deflateEnd(&z);
  return ok ? out : QByteArray();
}

// The image packed made again; a null image when the bytes are not one.
QImage unpacked(const QByteArray& bytes) {
  Header header;
  if (bytes.size() < qsizetype(sizeof header)) return {};
  std::memcpy(&header, bytes.constData(), sizeof header);
  if (header.width <= 0 || header.height <= 0) return {};
  QImage grey(header.width, header.height, QImage::Format_Grayscale8);
  if (grey.isNull()) return {};
  z_stream z{};
  if (inflateInit2(&z, WINDOW_BITS) != Z_OK) return {};
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData() + sizeof header));
  z.avail_in = uInt(bytes.size() - qsizetype(sizeof header));
  int status = Z_OK;
  for (int y = 0; y < grey.height() && status == Z_OK; ++y) {
    z.next_out = grey.scanLine(y);
    z.avail_out = uInt(grey.width());
    while (z.avail_out > 0 && status == Z_OK) status = inflate(&z, Z_NO_FLUSH);
    if (status == Z_STREAM_END && (z.avail_out > 0 || y + 1 < grey.height())) status = Z_DATA_ERROR;
  }
  inflateEnd(&z);
  return status == Z_STREAM_END || status == Z_OK ? grey : QImage();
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
    path = dir_->filePath(QStringLiteral("page%1.z").arg(++made_));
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
