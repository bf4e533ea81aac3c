#pragma once
#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

// Decoders of one encoding each: none when the bytes are not in it.
namespace zel::sheet_import {

// UTF-8; a leading byte-order mark is dropped.
std::optional<QString> decode_utf8(const QByteArray& raw);
// UTF-16, byte order from a leading byte-order mark (dropped), little-endian
// without one; without one, text with no ASCII character at all counts as not
// UTF-16. With `refuse_nul`, text holding a NUL counts as not UTF-16.
std::optional<QString> decode_utf16(const QByteArray& raw, bool refuse_nul);
// A file's text, and the lines of the file (from 1, in order) that held bytes
// read as U+FFFD.
struct FileText {
  QString text;
  std::vector<int> stray_byte_lines;
};

// UTF-8 text in which a few bytes are not: each piece that cannot begin or
// continue a character is read as U+FFFD. None when the bytes hold no more
// whole multi-byte characters than stray pieces: the text is then in another
// encoding (a single-byte code page whose letters beyond ASCII stand alone)
// rather than UTF-8 with a slip, and reading it as UTF-8 would spoil more
// characters than it keeps.
std::optional<FileText> decode_mostly_utf8(const QByteArray& raw);
// Windows-1252; fails on the five bytes it leaves undefined.
std::optional<QString> decode_cp1252(const QByteArray& raw);

}  // namespace zel::sheet_import
