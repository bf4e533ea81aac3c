#pragma once
// A legacy Excel workbook (.xls: BIFF8 records in an OLE compound file)
// written from rows of texts and numbers, for the benchmarks that read one:
// no .xls writer is installed here. It writes what a bank's download holds
// and no more: one cell format, shared texts (SST, continued past a record's
// length as Excel continues it), text and number cells, a used range a sheet.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QtEndian>
#include <algorithm>
#include <bit>
#include <variant>
#include <vector>

namespace bench {

// One cell: none, a text or a number.
using XlsCell = std::variant<std::monostate, QString, double>;

// A sheet holds at most this many rows.
inline constexpr int XLS_MAX_ROWS = 65536;

// The workbook as it is filled: its texts once each, and each sheet's cell
// records.
struct XlsBook {
  QStringList texts;
  QHash<QString, quint32> text_index;
  quint32 text_uses = 0;
  QStringList sheet_names;
  std::vector<QByteArray> sheet_cells;
  std::vector<int> sheet_rows;
  std::vector<int> sheet_columns;
};

namespace xls_detail {

constexpr quint16 BOF = 0x0809, END = 0x000A, CODEPAGE = 0x0042, XF = 0x00E0, BOUNDSHEET = 0x0085, SST = 0x00FC,
                  CONTINUE = 0x003C, DIMENSION = 0x0200, LABELSST = 0x00FD, NUMBER = 0x0203;
constexpr qsizetype MAX_RECORD = 8224;  // bytes of a record's data

template <typename T>
void put(QByteArray& out, T value) {
  char bytes[sizeof(T)];
  qToLittleEndian<T>(value, bytes);
  out.append(bytes, sizeof(T));
}

inline void record(QByteArray& out, quint16 type, const QByteArray& data) {
  put<quint16>(out, type);
  put<quint16>(out, static_cast<quint16>(data.size()));
  out += data;
}

inline QByteArray bof(quint16 kind) {
  QByteArray d;
  put<quint16>(d, 0x0600);  // BIFF8
  put<quint16>(d, kind);
  put<quint16>(d, 0x0DBB);  // build
  put<quint16>(d, 0x07CC);  // year
  put<quint32>(d, 0);
  put<quint32>(d, 0x06);
  return d;
}

inline bool wide(const QString& text) {
  return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() > 0xFF; });
}

// The shared texts: an SST record, then CONTINUE records once it is full. A
// text's characters that do not fit go on in the next record after an
// options byte saying how wide they are.
inline QByteArray shared_texts(const XlsBook& book) {
  QByteArray out;
  qsizetype start = 0;
  const auto open = [&](quint16 type) {
    start = out.size();
    put<quint16>(out, type);
    put<quint16>(out, 0);
  };
  const auto close = [&] { qToLittleEndian<quint16>(quint16(out.size() - start - 4), out.data() + start + 2); };
  const auto room = [&] { return MAX_RECORD - (out.size() - start - 4); };
  open(SST);
  put<quint32>(out, book.text_uses);
  put<quint32>(out, static_cast<quint32>(book.texts.size()));
  for (const QString& text : book.texts) {
    const bool two = wide(text);
    const qsizetype unit = two ? 2 : 1;
    if (room() < 3 + unit) {
      close();
      open(CONTINUE);
    }
    put<quint16>(out, static_cast<quint16>(text.size()));
    put<quint8>(out, two ? 1 : 0);
    for (qsizetype i = 0; i < text.size();) {
      if (room() < unit) {
        close();
        open(CONTINUE);
        put<quint8>(out, two ? 1 : 0);
      }
      const qsizetype n = std::min(text.size() - i, room() / unit);
      for (qsizetype k = i; k < i + n; ++k)
        two ? put<quint16>(out, text[k].unicode()) : put<quint8>(out, static_cast<quint8>(text[k].unicode()));
      i += n;
    }
  }
  close();
  return out;
}

// The workbook's globals with each sheet's start (its offset in the stream).
inline QByteArray globals(const XlsBook& book, const std::vector<quint32>& starts) {
  QByteArray out;
  record(out, BOF, bof(0x0005));
  QByteArray d;
  put<quint16>(d, 1200);  // UTF-16
  record(out, CODEPAGE, d);
  record(out, XF, QByteArray(20, '\0'));  // font 0, format 0 (General)
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const QString& name = book.sheet_names[static_cast<qsizetype>(i)];
    d.clear();
    put<quint32>(d, starts[i]);
    put<quint16>(d, 0);  // a visible worksheet
    put<quint8>(d, static_cast<quint8>(name.size()));
    put<quint8>(d, 0);
    d += name.toLatin1();
    record(out, BOUNDSHEET, d);
  }
  out += shared_texts(book);
  record(out, END, {});
  return out;
}

inline QByteArray sheet(const XlsBook& book, std::size_t i) {
  QByteArray out;
  record(out, BOF, bof(0x0010));
  QByteArray d;
  put<quint32>(d, 0);
  put<quint32>(d, static_cast<quint32>(book.sheet_rows[i]));
  put<quint16>(d, 0);
  put<quint16>(d, static_cast<quint16>(book.sheet_columns[i]));
  put<quint16>(d, 0);
  record(out, DIMENSION, d);
  out += book.sheet_cells[i];
  record(out, END, {});
  return out;
}

constexpr quint32 FREE = 0xFFFFFFFF, END_OF_CHAIN = 0xFFFFFFFE, FAT_SECTOR = 0xFFFFFFFD, DIFAT_SECTOR = 0xFFFFFFFC;
constexpr qsizetype SECTOR = 512;
constexpr quint32 IDS = SECTOR / 4;  // sector ids a sector holds
constexpr quint32 HEADER_FAT_IDS = 109;

inline QByteArray directory_entry(const QString& name, quint8 type, quint32 child, quint32 start, quint32 size) {
  QByteArray e(128, '\0');
  for (qsizetype i = 0; i < name.size(); ++i) qToLittleEndian<quint16>(name[i].unicode(), e.data() + 2 * i);
  qToLittleEndian<quint16>(static_cast<quint16>(name.isEmpty() ? 0 : 2 * (name.size() + 1)), e.data() + 0x40);
  e[0x42] = static_cast<char>(type);
  e[0x43] = 1;  // black
  qToLittleEndian<quint32>(FREE, e.data() + 0x44);
  qToLittleEndian<quint32>(FREE, e.data() + 0x48);
  qToLittleEndian<quint32>(child, e.data() + 0x4C);
  qToLittleEndian<quint32>(start, e.data() + 0x74);
  qToLittleEndian<quint32>(size, e.data() + 0x78);
  return e;
}

// The stream as "Workbook" in a compound file of 512-byte sectors: the
// stream's sectors, one directory sector, the FAT, and the DIFAT sectors that
// list the FAT sectors the header has no room for.
inline QByteArray compound_file(QByteArray stream) {
  stream.resize(std::max<qsizetype>(stream.size(), 4096), '\0');  // shorter ones live in the mini stream
  const quint32 size = static_cast<quint32>(stream.size());
  const quint32 data = static_cast<quint32>((stream.size() + SECTOR - 1) / SECTOR);
  quint32 fat = 1, difat = 0;
  for (;;) {
    const quint32 all = data + 1 + fat + difat;
    const quint32 need_fat = (all + IDS - 1) / IDS;
    const quint32 need_difat = need_fat > HEADER_FAT_IDS ? (need_fat - HEADER_FAT_IDS + IDS - 2) / (IDS - 1) : 0;
    if (need_fat == fat && need_difat == difat) break;
    fat = need_fat;
    difat = need_difat;
  }
  const quint32 dir = data, first_fat = data + 1, first_difat = first_fat + fat;
  QByteArray table;
  for (quint32 s = 0; s < data; ++s) put<quint32>(table, s + 1 < data ? s + 1 : END_OF_CHAIN);
  put<quint32>(table, END_OF_CHAIN);
  for (quint32 s = 0; s < fat; ++s) put<quint32>(table, FAT_SECTOR);
  for (quint32 s = 0; s < difat; ++s) put<quint32>(table, DIFAT_SECTOR);
  while (table.size() < qsizetype(fat) * SECTOR) put<quint32>(table, FREE);

  QByteArray out(SECTOR, '\0');
  std::copy_n("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8, out.data());
  const auto at = [&](qsizetype offset, auto value) { qToLittleEndian(value, out.data() + offset); };
  at(0x18, quint16(0x003E));
  at(0x1A, quint16(0x0003));
  at(0x1C, quint16(0xFFFE));
  at(0x1E, quint16(9));  // 512-byte sectors
  at(0x20, quint16(6));  // 64-byte mini sectors
  at(0x2C, fat);
  at(0x30, dir);
  at(0x38, quint32(4096));
  at(0x3C, END_OF_CHAIN);  // no mini FAT
  at(0x40, quint32(0));
  at(0x44, difat ? first_difat : END_OF_CHAIN);
  at(0x48, difat);
  for (quint32 i = 0; i < HEADER_FAT_IDS; ++i) at(0x4C + 4 * i, i < fat ? first_fat + i : FREE);

  out += stream;
  out.resize(SECTOR * (1 + qsizetype(data)), '\0');
  out += directory_entry(QStringLiteral("Root Entry"), 5, 1, END_OF_CHAIN, 0);
  out += directory_entry(QStringLiteral("Workbook"), 2, FREE, 0, size);
  out += directory_entry({}, 0, FREE, FREE, 0);
  out += directory_entry({}, 0, FREE, FREE, 0);
  out += table;
  for (quint32 d = 0; d < difat; ++d) {
    QByteArray block;
    for (quint32 i = 0; i < IDS - 1; ++i) {
      const quint32 n = HEADER_FAT_IDS + d * (IDS - 1) + i;
      put<quint32>(block, n < fat ? first_fat + n : FREE);
    }
    put<quint32>(block, d + 1 < difat ? first_difat + d + 1 : END_OF_CHAIN);
    out += block;
  }
  return out;
}

}  // namespace xls_detail

// A new sheet, which the rows added next fill.
inline void add_sheet(XlsBook& book, const QString& name) {
  book.sheet_names << name;
  book.sheet_cells.emplace_back();
  book.sheet_rows.push_back(0);
  book.sheet_columns.push_back(0);
}

// The next row of the last sheet (at most XLS_MAX_ROWS of them); texts are
// shared, numbers written as they are.
inline void add_row(XlsBook& book, const std::vector<XlsCell>& cells) {
  using namespace xls_detail;
  QByteArray& out = book.sheet_cells.back();
  const auto row = static_cast<quint16>(book.sheet_rows.back()++);
  for (std::size_t c = 0; c < cells.size(); ++c) {
    QByteArray d;
    put<quint16>(d, row);
    put<quint16>(d, static_cast<quint16>(c));
    put<quint16>(d, 0);
    if (const auto* text = std::get_if<QString>(&cells[c])) {
      auto known = book.text_index.constFind(*text);
      if (known == book.text_index.cend()) {
        known = book.text_index.insert(*text, static_cast<quint32>(book.texts.size()));
        book.texts << *text;
      }
      put<quint32>(d, *known);
      ++book.text_uses;
      record(out, LABELSST, d);
    } else if (const auto* number = std::get_if<double>(&cells[c])) {
      put<quint64>(d, std::bit_cast<quint64>(*number));
      record(out, NUMBER, d);
    } else {
      continue;
    }
    book.sheet_columns.back() = std::max(book.sheet_columns.back(), static_cast<int>(c) + 1);
  }
}

// The workbook's file.
inline QByteArray xls_file(const XlsBook& book) {
  using namespace xls_detail;
  std::vector<quint32> starts(book.sheet_names.size(), 0);
  quint32 at = static_cast<quint32>(globals(book, starts).size());
  std::vector<QByteArray> sheets;
  for (std::size_t i = 0; i < starts.size(); ++i) {
    sheets.push_back(sheet(book, i));
    starts[i] = at;
    at += static_cast<quint32>(sheets.back().size());
  }
  QByteArray stream = globals(book, starts);
  for (const QByteArray& s : sheets) stream += s;
  return compound_file(std::move(stream));
}

}  // namespace bench
