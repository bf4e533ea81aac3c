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

namespace {

// The bytes a UTF-8 character led by `b` takes, and the range its second byte
// must fall in, which rules out overlong forms, surrogates and code points
// beyond U+10FFFF; a length of 0 for a byte that leads none.
struct Lead {
  int length;
  unsigned char low, high;
};

Lead lead_of(unsigned char b) {
  if (b >= 0xC2 && b <= 0xDF) return {2, 0x80, 0xBF};
  if (b == 0xE0) return {3, 0xA0, 0xBF};
  if (b == 0xED) return {3, 0x80, 0x9F};
  if (b >= 0xE1 && b <= 0xEF) return {3, 0x80, 0xBF};
  if (b == 0xF0) return {4, 0x90, 0xBF};
  if (b >= 0xF1 && b <= 0xF3) return {4, 0x80, 0xBF};
  if (b == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

// The bytes of the whole character at `at` (a byte beyond ASCII), or, as a
// negative number, those of the stray piece there: the longest start of a
// character that breaks off, as one replacement character stands for.
qsizetype sequence_at(const QByteArray& raw, qsizetype at) {
  const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(raw[i]); };
  const Lead lead = lead_of(byte(at));
  if (lead.length == 0) return -1;
  qsizetype k = 1;
  for (; k < lead.length && at + k < raw.size(); ++k) {
    const unsigned char b = byte(at + k);
    if (k == 1 ? b < lead.low || b > lead.high : b < 0x80 || b > 0xBF) break;
  }
  return k == lead.length ? k : -k;
}

}  // namespace

std::optional<FileText> decode_mostly_utf8(const QByteArray& raw) {
  QByteArray mended;
  mended.reserve(raw.size() + 16);
  FileText out;
  qsizetype whole = 0, stray = 0;
  qsizetype kept_from = 0;
  int line = 1;
  const qsizetype n = raw.size();
  for (qsizetype i = 0; i < n;) {
    const char c = raw[i];
    if (static_cast<unsigned char>(c) < 0x80) {
      if (c == '\n' || (c == '\r' && (i + 1 >= n || raw[i + 1] != '\n'))) ++line;
      ++i;
      continue;
    }
    const qsizetype length = sequence_at(raw, i);
    if (length > 0) {
      ++whole;
      i += length;
      continue;
    }
    ++stray;
    if (out.stray_byte_lines.empty() || out.stray_byte_lines.back() != line) out.stray_byte_lines.push_back(line);
    mended.append(raw.constData() + kept_from, i - kept_from).append("\xEF\xBF\xBD");
    i -= length;
    kept_from = i;
  }
  if (whole <= stray) return std::nullopt;
  mended.append(raw.constData() + kept_from, n - kept_from);
  out.text = decode_utf8(mended).value_or(QString());
  return out;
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
FileText decode_file(const QByteArray& raw) {
  if (auto text = decode_utf8(raw)) return {*text, {}};
  if (auto text = decode_utf16(raw, true)) return {*text, {}};
  if (auto mended = decode_mostly_utf8(raw)) return std::move(*mended);
  if (auto text = decode_cp1252(raw)) return {*text, {}};
  return {QString::fromLatin1(raw), {}};
}

QString decode(const QByteArray& raw) { return decode_file(raw).text; }

}  // namespace zel::sheet_import
