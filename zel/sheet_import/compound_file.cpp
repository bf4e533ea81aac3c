#include "zel/sheet_import/compound_file.h"

#include <QtEndian>
#include <algorithm>
#include <vector>

#include "zel/errors.h"

namespace zel::sheet_import {
namespace {

constexpr char SIGNATURE[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
constexpr quint32 END_OF_CHAIN = 0xFFFFFFFE;
constexpr int HEADER_FAT_ENTRIES = 109;
constexpr int ENTRY_SIZE = 128;
constexpr quint8 STREAM = 2;
constexpr quint8 ROOT = 5;

const QString DAMAGED = QStringLiteral(
    "The .xls file is damaged: its parts do not fit together, so it may be incomplete. Download it again, or open it "
    "in Excel and save it as .xlsx.");

quint32 u32_at(const QByteArray& bytes, qsizetype at) {
  if (at < 0 || at + 4 > bytes.size()) throw ValueError(DAMAGED);
  return qFromLittleEndian<quint32>(bytes.constData() + at);
}

quint16 u16_at(const QByteArray& bytes, qsizetype at) {
  if (at < 0 || at + 2 > bytes.size()) throw ValueError(DAMAGED);
  return qFromLittleEndian<quint16>(bytes.constData() + at);
}

struct Entry {
  QString name;
  quint8 type = 0;
  quint32 start = END_OF_CHAIN;
  qint64 size = 0;
};

class Container {
 public:
  explicit Container(const QByteArray& bytes) : bytes_(bytes) {
    const int shift = u16_at(bytes, 0x1E);
    const int mini_shift = u16_at(bytes, 0x20);
    if (shift < 7 || shift > 16 || mini_shift < 2 || mini_shift >= shift) throw ValueError(DAMAGED);
    sector_size_ = qsizetype(1) << shift;
    mini_size_ = qsizetype(1) << mini_shift;
    mini_cutoff_ = u32_at(bytes, 0x38);
    read_fat();
    read_directory();
    if (entries_.empty() || entries_.front().type != ROOT) throw ValueError(DAMAGED);
    mini_stream_ = chain(entries_.front().start, fat_, [this](quint32 s) { return sector(s); }, sector_size_);
    mini_stream_.truncate(entries_.front().size);
    const QByteArray mini_fat = chain(u32_at(bytes, 0x3C), fat_, [this](quint32 s) { return sector(s); }, sector_size_);
    for (qsizetype at = 0; at + 4 <= mini_fat.size(); at += 4) mini_fat_.push_back(u32_at(mini_fat, at));
  }

  const std::vector<Entry>& entries() const { return entries_; }

  StreamRuns stream(const Entry& entry) const {
    if (entry.size > bytes_.size()) throw ValueError(DAMAGED);  // no stream is larger than its file
    if (entry.size >= mini_cutoff_)
      if (auto runs = runs_in_file(sectors(entry.start, fat_), entry.size)) return {{}, std::move(*runs)};
    StreamRuns out;
    out.copy = entry.size < mini_cutoff_
                   ? chain(entry.start, mini_fat_, [this](quint32 s) { return mini_sector(s); }, mini_size_)
                   : chain(entry.start, fat_, [this](quint32 s) { return sector(s); }, sector_size_);
    if (out.copy.size() < entry.size) throw ValueError(DAMAGED);
    out.copy.truncate(entry.size);
    out.runs = {QByteArrayView(out.copy)};
    return out;
  }

 private:
  // A file may end inside its last sector: what is there is read.
  QByteArray sector(quint32 n) const {
    const qint64 at = (static_cast<qint64>(n) + 1) * sector_size_;
    if (at >= bytes_.size()) throw ValueError(DAMAGED);
    return bytes_.mid(at, sector_size_);
  }

  QByteArray mini_sector(quint32 n) const {
    const qint64 at = static_cast<qint64>(n) * mini_size_;
    if (at + mini_size_ > mini_stream_.size()) throw ValueError(DAMAGED);
    return mini_stream_.mid(at, mini_size_);
  }

  // The sector numbers of a chain in order; a chain longer than its table
  // has entries runs in a circle.
  static std::vector<quint32> sectors(quint32 start, const std::vector<quint32>& table) {
    std::vector<quint32> out;
    for (quint32 s = start; s != END_OF_CHAIN; s = table[s]) {
      if (s >= table.size() || out.size() >= table.size()) throw ValueError(DAMAGED);
      out.push_back(s);
    }
    return out;
  }

  // The sectors of a chain joined in order.
  template <typename Read>
  static QByteArray chain(quint32 start, const std::vector<quint32>& table, Read read, qsizetype size) {
    QByteArray out;
    for (quint32 s : sectors(start, table)) {
      QByteArray piece = read(s);
      piece.resize(size, '\0');
      out += piece;
    }
    return out;
  }

  // The first `size` bytes of a chain of sectors as runs of the file's bytes,
  // sectors that follow one another in the file making one run; none when
  // the file ends inside them. A chain that cannot hold them, or with a
  // sector past the file's end, is damaged.
  std::optional<std::vector<QByteArrayView>> runs_in_file(const std::vector<quint32>& numbers, qint64 size) const {
    if (static_cast<qint64>(numbers.size()) * sector_size_ < size) throw ValueError(DAMAGED);
    std::vector<QByteArrayView> runs;
    qint64 left = size;
    for (quint32 s : numbers) {
      const qint64 at = (static_cast<qint64>(s) + 1) * sector_size_;
      if (at >= bytes_.size()) throw ValueError(DAMAGED);
      const qint64 n = std::min<qint64>(left, sector_size_);
      if (n == 0) continue;
      if (at + n > bytes_.size()) return std::nullopt;
      left -= n;
      const char* start = bytes_.constData() + at;
      if (!runs.empty() && runs.back().data() + runs.back().size() == start)
        runs.back() = QByteArrayView(runs.back().data(), runs.back().size() + n);
      else
        runs.emplace_back(start, n);
    }
    return runs;
  }

  void read_fat() {
    const quint32 fat_sectors = u32_at(bytes_, 0x2C);
    if (static_cast<qint64>(fat_sectors) > bytes_.size() / sector_size_ + 1) throw ValueError(DAMAGED);
    std::vector<quint32> fat_ids;
    for (int i = 0; i < HEADER_FAT_ENTRIES && fat_ids.size() < fat_sectors; ++i)
      fat_ids.push_back(u32_at(bytes_, 0x4C + 4 * i));
    // Further FAT sectors are listed in a chain of DIFAT sectors, whose last
    // entry names the next.
    const qsizetype per_sector = sector_size_ / 4 - 1;
    std::size_t hops = 0;
    for (quint32 d = u32_at(bytes_, 0x44); fat_ids.size() < fat_sectors && d != END_OF_CHAIN;) {
      if (++hops > fat_sectors) throw ValueError(DAMAGED);
      const QByteArray block = sector(d);
      for (qsizetype i = 0; i < per_sector && fat_ids.size() < fat_sectors; ++i)
        fat_ids.push_back(u32_at(block, 4 * i));
      d = u32_at(block, 4 * per_sector);
    }
    for (quint32 id : fat_ids) {
      const QByteArray block = sector(id);
      for (qsizetype at = 0; at + 4 <= block.size(); at += 4) fat_.push_back(u32_at(block, at));
    }
  }

  void read_directory() {
    const QByteArray dir = chain(u32_at(bytes_, 0x30), fat_, [this](quint32 s) { return sector(s); }, sector_size_);
    for (qsizetype at = 0; at + ENTRY_SIZE <= dir.size(); at += ENTRY_SIZE) {
      Entry entry;
      // The name's length counts its closing NUL.
      const int chars = std::clamp(u16_at(dir, at + 0x40) / 2 - 1, 0, 31);
      for (int i = 0; i < chars; ++i) entry.name.append(QChar(static_cast<char16_t>(u16_at(dir, at + 2 * i))));
      entry.type = static_cast<quint8>(dir[at + 0x42]);
      entry.start = u32_at(dir, at + 0x74);
      entry.size = u32_at(dir, at + 0x78);
      entries_.push_back(entry);
    }
  }

  const QByteArray& bytes_;
  qsizetype sector_size_ = 512;
  qsizetype mini_size_ = 64;
  qint64 mini_cutoff_ = 4096;
  std::vector<quint32> fat_;
  std::vector<quint32> mini_fat_;
  std::vector<Entry> entries_;
  QByteArray mini_stream_;
};

}  // namespace

bool is_compound_file(const QByteArray& bytes) { return bytes.startsWith(QByteArrayView(SIGNATURE, 8)); }

std::optional<StreamRuns> compound_stream(const QByteArray& bytes, const QStringList& names) {
  const Container container(bytes);
  for (const QString& wanted : names)
    for (const Entry& entry : container.entries())
      if (entry.type == STREAM && entry.name.compare(wanted, Qt::CaseInsensitive) == 0) return container.stream(entry);
  return std::nullopt;
}

}  // namespace zel::sheet_import
