#include <QStringDecoder>
#include <optional>

#include "zel/sheet_import/text_decode.h"

#include "zel/sheet_import/sheet_rows.h"

namespace zel::sheet_import {

std::optional<QString> decode_utf8(const QByteArray& raw) {
  QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
  QString text = decoder.decode(raw);
  if (decoder.hasError()) return std::nullopt;
  return text;  // the decoder has dropped a leading byte-order mark
}

// Qt's UTF-16 decoder does not refuse unpaired surrogates or a dangling byte,
// so those are checked here. Without a byte-order mark, single-byte text (a
// Windows-1252 export with an even number of bytes) also reads as UTF-16, as
// characters all beyond ASCII; real UTF-16 text always holds some ASCII
// (digits, delimiters, tags), so text without any is refused.
std::optional<QString> decode_utf16(const QByteArray& raw, bool refuse_nul) {
  if (raw.size() % 2 != 0) return std::nullopt;
  auto at = [&](qsizetype i) { return static_cast<unsigned char>(raw[i]); };
  bool big_endian = false;
  qsizetype start = 0;
  if (raw.size() >= 2 && at(0) == 0xFE && at(1) == 0xFF) {
    big_endian = true;
    start = 2;
  } else if (raw.size() >= 2 && at(0) == 0xFF && at(1) == 0xFE) {
    start = 2;
  }
  QString text;
  text.reserve((raw.size() - start) / 2);
  for (qsizetype i = start; i < raw.size(); i += 2) {
    const char16_t unit = big_endian ? char16_t(at(i) << 8 | at(i + 1)) : char16_t(at(i + 1) << 8 | at(i));
    text.append(QChar(unit));
  }
  bool ascii = start > 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    ascii = ascii || c.unicode() < 0x80;
    if (c.isHighSurrogate()) {
      if (i + 1 >= text.size() || !text[i + 1].isLowSurrogate()) return std::nullopt;
      ++i;
    } else if (c.isLowSurrogate() || (refuse_nul && c.unicode() == 0)) {
      return std::nullopt;
    }
  }
  if (!ascii && !text.isEmpty()) return std::nullopt;
  return text;
}

// Windows-1252 leaves 81, 8D, 8F, 90 and 9D undefined: such a byte fails it.
std::optional<QString> decode_cp1252(const QByteArray& raw) {
  static const char16_t high[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
  QString text;
  text.reserve(raw.size());
  for (char ch : raw) {
    const unsigned char b = static_cast<unsigned char>(ch);
    if (b >= 0x80 && b < 0xA0) {
      if (high[b - 0x80] == 0) return std::nullopt;
      text.append(QChar(high[b - 0x80]));
    } else {
      text.append(QChar(b));
    }
  }
  return text;
}

// A NUL in "UTF-16" text means the bytes were something else after all.
QString decode(const QByteArray& raw) {
  if (auto text = decode_utf8(raw)) return *text;
  if (auto text = decode_utf16(raw, true)) return *text;
  if (auto text = decode_cp1252(raw)) return *text;
  return QString::fromLatin1(raw);
}

}  // namespace zel::sheet_import
