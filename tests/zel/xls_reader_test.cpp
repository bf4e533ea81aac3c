#include "zel/sheet_import/xls_reader.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QtEndian>
#include <bit>

#include "zel/errors.h"
#include "tests/support/qt_print.h"
#include "tests/support/test_data.h"

using namespace zel::sheet_import;

namespace {

QByteArray fixture(const QString& name) {
  QFile file(fixtures::test_data(QStringLiteral("sheets/") + name));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
  return file.readAll();
}

QStringList names(const std::vector<Sheet>& sheets) {
  QStringList out;
  for (const Sheet& sheet : sheets) out << sheet.name;
  return out;
}

// Rows as "a;b|c;d", cells by their text form.
QString dump(const Grid& grid) {
  QStringList rows;
  for (const Row& row : grid) {
    QStringList cells;
    for (const Cell& cell : row) cells << txt(cell);
    rows << cells.join(u';');
  }
  return rows.join(u'|');
}

// Every record of the type whose header (type, then length) is `header`
// renamed to a type no reader knows, length kept: the workbook as an exporter
// that never writes such records would leave it.
QByteArray without_records(QByteArray bytes, const QByteArray& header, int expected) {
  int renamed = 0;
  for (qsizetype at = bytes.indexOf(header); at >= 0; at = bytes.indexOf(header, at + 4), ++renamed) {
    bytes[at] = '\x01';
    bytes[at + 1] = '\x00';
  }
  EXPECT_EQ(renamed, expected);
  return bytes;
}

QByteArray record(quint16 type, const QByteArray& data) {
  QByteArray out(4, '\0');
  qToLittleEndian<quint16>(type, out.data());
  qToLittleEndian<quint16>(static_cast<quint16>(data.size()), out.data() + 2);
  return out + data;
}

QByteArray words(std::initializer_list<quint16> values) {
  QByteArray out;
  for (quint16 v : values) {
    char two[2];
    qToLittleEndian<quint16>(v, two);
    out.append(two, 2);
  }
  return out;
}

QByteArray number(double value) {
  char eight[8];
  qToLittleEndian<quint64>(std::bit_cast<quint64>(value), eight);
  return QByteArray(eight, 8);
}

// The workbook's stream with its sectors laid in the file in the reverse of
// their order, its chain of sectors rewritten to match: the stream is then
// in as many pieces as it has sectors, and records cross from one into the
// next.
QByteArray with_stream_sectors_reversed(const QByteArray& file) {
  constexpr quint32 END_OF_CHAIN = 0xFFFFFFFE;
  const auto u32 = [](const QByteArray& b, qsizetype at) { return qFromLittleEndian<quint32>(b.constData() + at); };
  const qsizetype entry = file.indexOf(QByteArray("W\0o\0r\0k\0b\0o\0o\0k\0", 16));
  EXPECT_GT(entry, 0);
  const qsizetype fat = 512 * (qsizetype(u32(file, 0x4C)) + 1);
  std::vector<quint32> chain;
  for (quint32 s = u32(file, entry + 0x74); s != END_OF_CHAIN; s = u32(file, fat + 4 * s)) chain.push_back(s);
  QByteArray out = file;
  const std::size_t n = chain.size();
  for (std::size_t i = 0; i < n; ++i) {
    const quint32 to = chain[n - 1 - i];
    out.replace(512 * (qsizetype(to) + 1), 512, file.mid(512 * (qsizetype(chain[i]) + 1), 512));
    qToLittleEndian<quint32>(i + 1 < n ? chain[n - 2 - i] : END_OF_CHAIN, out.data() + fat + 4 * to);
  }
  qToLittleEndian<quint32>(chain.back(), out.data() + entry + 0x74);
  EXPECT_GT(n, 4u);
  return out;
}

}  // namespace

TEST(XlsReader, EveryWorksheetInWorkbookOrderWithFormulaResults) {
  const std::vector<Sheet> sheets = read_xls(fixture(QStringLiteral("monthly_statement.xls")));
  EXPECT_EQ(names(sheets), (QStringList{"Summary", "Apr 2024", "May 2024", "Jun 2024"}));
  for (const Sheet& sheet : sheets) EXPECT_TRUE(sheet.unreadable.isEmpty()) << sheet.unreadable.toStdString();
  ASSERT_EQ(sheets.size(), 4u);
  // Padded text comes as the file holds it; June's dates are date cells and
  // its balances formulas, read as their last results.
  const Grid& april = sheets[1].rows;
  ASSERT_GE(april.size(), 7u);
  EXPECT_EQ(std::get<QString>(april[6][0]), QStringLiteral("  02/04/2024   "));
  const Grid& june = sheets[3].rows;
  ASSERT_GE(june.size(), 7u);
  EXPECT_TRUE(std::holds_alternative<QDateTime>(june[6][0]));
  EXPECT_EQ(txt(june[6][0]), QStringLiteral("2024-06-04 00:00:00"));
  ASSERT_TRUE(std::holds_alternative<double>(june[6][5]));
  EXPECT_NEAR(std::get<double>(june[6][5]), 12047.24, 1e-6);
}

TEST(XlsReader, SheetsWithoutARecordedUsedRangeReadAlike) {
  // Without the used range an exporter should record, another reader gives up
  // on every sheet but the last; here each sheet still reaches all its cells.
  const QByteArray whole = fixture(QStringLiteral("monthly_statement.xls"));
  const std::vector<Sheet> sheets = read_xls(whole);
  const std::vector<Sheet> bare = read_xls(without_records(whole, QByteArray("\x00\x02\x0E\x00", 4), 4));
  ASSERT_EQ(bare.size(), sheets.size());
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    EXPECT_TRUE(bare[i].unreadable.isEmpty()) << bare[i].unreadable.toStdString();
    EXPECT_EQ(dump(bare[i].rows), dump(sheets[i].rows)) << i;
  }
}

TEST(XlsReader, AStreamInSectorsOutOfOrderReadsAsOneInOrder) {
  const QByteArray whole = fixture(QStringLiteral("monthly_statement.xls"));
  const QByteArray scattered = with_stream_sectors_reversed(whole);
  ASSERT_NE(scattered, whole);
  const std::vector<Sheet> sheets = read_xls(whole);
  const std::vector<Sheet> read = read_xls(scattered);
  ASSERT_EQ(names(read), names(sheets));
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    EXPECT_TRUE(read[i].unreadable.isEmpty()) << read[i].unreadable.toStdString();
    EXPECT_EQ(dump(read[i].rows), dump(sheets[i].rows)) << i;
  }
}

TEST(XlsReader, ASheetThatCannotBeReadLeavesTheOthers) {
  // May's entry in the list of sheets points past the end of the workbook.
  QByteArray bytes = fixture(QStringLiteral("monthly_statement.xls"));
  const qsizetype name = bytes.indexOf(QByteArray("\x08\x00May 2024", 10));
  ASSERT_GT(name, 6);
  qToLittleEndian<quint32>(0x7FFFFFF0u, bytes.data() + name - 6);
  const std::vector<Sheet> sheets = read_xls(bytes);
  ASSERT_EQ(sheets.size(), 4u);
  EXPECT_EQ(sheets[2].name, QStringLiteral("May 2024"));
  EXPECT_FALSE(sheets[2].unreadable.isEmpty());
  EXPECT_TRUE(sheets[2].rows.empty());
  for (std::size_t i : {0u, 1u, 3u}) EXPECT_TRUE(sheets[i].unreadable.isEmpty()) << i;
  EXPECT_EQ(unreadable_text(sheets[2]),
            QStringLiteral("Sheet \"May 2024\" of this workbook could not be read: ") + sheets[2].unreadable + u'.');
}

TEST(XlsReader, BareWorksheetStreamsAsSimpleExportersWriteThem) {
  struct Case {
    const char* what;
    QByteArray stream;
    const char* grid;
  };
  const Case cases[] = {
      // Excel 5 records, no container: a text as bytes, a number, an error.
      {"Excel 5 style",
       record(0x0809, words({0, 0x10, 0, 0})) + record(0x0204, words({0, 0, 0, 4}) + "Date") +
           record(0x0204, words({1, 0, 0, 10}) + "  01/04/24") + record(0x0203, words({1, 1, 0}) + number(1250.5)) +
           record(0x0205, words({1, 2, 0}) + QByteArray("\x2A\x01", 2)) + record(0x000A, {}),
       "Date;;|01/04/24;1250.5;#N/A"},
      // Excel 2 records: three bytes of attributes where a cell format stands.
      {"Excel 2",
       record(0x0009, words({2, 0x10})) + record(0x0004, words({0, 1}) + QByteArray(3, '\0') + "\x03" "Amt") +
           record(0x0002, words({1, 1}) + QByteArray(3, '\0') + words({42})) +
           record(0x0003, words({2, 0}) + QByteArray(3, '\0') + number(0.25)) + record(0x000A, {}),
       ";Amt|;42|0.25;"},
  };
  for (const Case& c : cases) {
    const std::vector<Sheet> sheets = read_xls(c.stream);
    ASSERT_EQ(sheets.size(), 1u) << c.what;
    EXPECT_EQ(sheets[0].name, QStringLiteral("Sheet1")) << c.what;
    EXPECT_EQ(dump(sheets[0].rows), QString::fromUtf8(c.grid)) << c.what;
  }
}

TEST(XlsReader, WhatIsNoReadableWorkbookSaysWhy) {
  const QByteArray globals = record(0x0809, words({0x0600, 0x0005, 0, 0}));
  try {
    read_xls(globals + record(0x002F, words({0, 1, 1})) + record(0x000A, {}));
    ADD_FAILURE() << "a workbook with a password was read";
  } catch (const zel::ValueError& e) {
    EXPECT_TRUE(e.message().startsWith(QStringLiteral("This .xls file is protected with a password")))
        << e.text().toStdString();
  }
  for (const QByteArray& bytes : {QByteArray("PK\3\4 an xlsx in disguise"), QByteArray("\x09\x08\xff\x7f", 4),
                                  fixture(QStringLiteral("monthly_statement.xls")).left(700)})
    EXPECT_THROW(read_xls(bytes), zel::ValueError) << bytes.left(8).toHex().constData();
}
