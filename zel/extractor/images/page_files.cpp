#include "zel/extractor/images/page_files.h"

#include <zlib.h>

#include <QFile>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace zel::extractor {

namespace {

// A cleaned page is mostly paper white (about nine pixels in ten) and its
// ink comes in short runs, so each row is first written as runs: a count of
// white pixels, a count of other pixels, those pixels as they are (the
// counts as base-128 numbers, nearly always a byte each). That is about a
// sixth of the page, and only it is deflated: as small as deflating the page
// itself, in three fifths of the time to pack and a third to unpack. Raw
// deflate, without zlib's checksum: the files are the reading's own, and one
// cut short reads back as no page.
constexpr uchar WHITE = 255;
constexpr int LEVEL = 1;
constexpr int WINDOW_BITS = -15;
constexpr int MEMORY_LEVEL = 8;
constexpr std::size_t CHUNK = std::size_t(1) << 16;

struct Header {
  qint32 width = 0;
  qint32 height = 0;
};

void put_count(std::vector<uchar>& out, std::size_t n) {
  while (n >= 0x80) {
    out.push_back(uchar(0x80 | (n & 0x7f)));
    n >>= 7;
  }
  out.push_back(uchar(n));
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

// One row as runs, in place of what out held.
void row_runs(const uchar* row, std::size_t width, std::vector<uchar>& out) {
  out.clear();
  for (std::size_t x = 0; x < width;) {
    const std::size_t ink = next(row, x, width, false);
    const std::size_t paper = next(row, ink, width, true);
    put_count(out, ink - x);
    put_count(out, paper - ink);
    out.insert(out.end(), row + ink, row + paper);
    x = paper;
  }
}

QByteArray packed(const QImage& grey) {
  const Header header{grey.width(), grey.height()};
  const std::size_t width = std::size_t(grey.width());
  QByteArray out(reinterpret_cast<const char*>(&header), sizeof header);
  z_stream z{};
  if (deflateInit2(&z, LEVEL, Z_DEFLATED, WINDOW_BITS, MEMORY_LEVEL, Z_RLE) != Z_OK) return {};
  std::vector<uchar> runs;  // one row's, its room kept for the next
  unsigned char chunk[CHUNK];
  bool ok = true;
  for (int y = 0; y < grey.height() && ok; ++y) {
    row_runs(grey.constScanLine(y), width, runs);
    z.next_in = runs.data();
    z.avail_in = uInt(runs.size());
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

// The runs of a packed page, inflated a chunk at a time as they are taken.
class RunsReader {
 public:
  RunsReader(const char* deflated, std::size_t size) {
    z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(deflated));
    z_.avail_in = uInt(size);
    ready_ = inflateInit2(&z_, WINDOW_BITS) == Z_OK;
  }
  ~RunsReader() {
    if (ready_) inflateEnd(&z_);
  }
  RunsReader(const RunsReader&) = delete;
  RunsReader& operator=(const RunsReader&) = delete;

  // A count, false where the runs end inside it or it runs past five bytes.
  bool count(std::size_t& n) {
    n = 0;
    for (int shift = 0; shift < 35; shift += 7) {
      if (at_ == end_ && !refill()) return false;
      const uchar byte = chunk_[at_++];
      n |= std::size_t(byte & 0x7f) << shift;
      if (!(byte & 0x80)) return true;
    }
    return false;
  }

  // The next n bytes into out; false where the runs end first.
  bool bytes(uchar* out, std::size_t n) {
    while (n > 0) {
      if (at_ == end_ && !refill()) return false;
      const std::size_t now = std::min(n, end_ - at_);
      std::memcpy(out, chunk_ + at_, now);
      at_ += now;
      out += now;
      n -= now;
    }
    return true;
  }

  // Whether the runs ended where the stream did, all of it taken.
  bool ended() {
    if (at_ != end_) return false;
    return !refill() && status_ == Z_STREAM_END && z_.avail_in == 0;
  }

 private:
  bool refill() {
    if (!ready_ || status_ != Z_OK) return false;
    z_.next_out = chunk_;
    z_.avail_out = uInt(CHUNK);
    status_ = inflate(&z_, Z_NO_FLUSH);
    if (status_ != Z_OK && status_ != Z_STREAM_END) return false;
    at_ = 0;
    end_ = CHUNK - z_.avail_out;
    return end_ > 0;
  }

  z_stream z_{};
  bool ready_ = false;
  int status_ = Z_OK;
  unsigned char chunk_[CHUNK];
  std::size_t at_ = 0, end_ = 0;
};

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
  RunsReader runs(bytes.constData() + sizeof header, std::size_t(bytes.size()) - sizeof header);
  for (int y = 0; y < header.height; ++y) {
    uchar* row = grey.scanLine(y);
    for (std::size_t x = 0; x < width;) {
      std::size_t paper = 0, ink = 0;
      if (!runs.count(paper) || paper > width - x) return {};
      std::memset(row + x, WHITE, paper);
      x += paper;
      if (!runs.count(ink) || ink > width - x || paper + ink == 0 || !runs.bytes(row + x, ink)) return {};
      x += ink;
    }
  }
  return runs.ended() ? grey : QImage();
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
