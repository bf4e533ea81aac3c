#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

// Strict decoders: none when the bytes are not valid in that encoding.
namespace zel::sheet_import {

// UTF-8; a leading byte-order mark is dropped.
std::optional<QString> decode_utf8(const QByteArray& raw);
// UTF-16, byte order from a leading byte-order mark (dropped), little-endian
// without one; without one, text with no ASCII character at all counts as not
// UTF-16. With `refuse_nul`, text holding a NUL counts as not UTF-16.
std::optional<QString> decode_utf16(const QByteArray& raw, bool refuse_nul);
// Windows-1252; fails on the five bytes it leaves undefined.
std::optional<QString> decode_cp1252(const QByteArray& raw);

}  // namespace zel::sheet_import
