/*
 * Both directions push bits through one integer buffer, where `bits` counts those not yet written;
 * the mask on each output drops older bits still lying above them.
 */
#include "app/login/base32.h"

namespace app::login::base32 {

namespace {

constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

int value_of(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= '2' && c <= '7') return c - '2' + 26;
  return -1;
}

}  // namespace

QByteArray encode(const QByteArray& bytes) {
  QByteArray out;
  quint64 buffer = 0;
  int bits = 0;
  for (const char byte : bytes) {
    buffer = (buffer << 8) | static_cast<unsigned char>(byte);
    bits += 8;
    while (bits >= 5) {
      bits -= 5;
      out.append(ALPHABET[(buffer >> bits) & 31]);
    }
  }
  // The last 1 to 4 bits are filled with zeros on the right: the byte 0x66 gives 01100 = M, then
  // 110 becomes 11000 = Y, and six "=" complete the group.
  if (bits > 0) out.append(ALPHABET[(buffer << (5 - bits)) & 31]);
  while (out.size() % 8) out.append('=');
  return out;
}

std::optional<QByteArray> decode(const QByteArray& text) {
  if (text.size() % 8) return std::nullopt;
  qsizetype end = text.size();
  while (end > 0 && text[end - 1] == '=') --end;
  // Only these paddings end a whole number of bytes: 5, 4, 3, 2 or 1 bytes in the last group.
  const qsizetype padding = text.size() - end;
  if (padding != 0 && padding != 1 && padding != 3 && padding != 4 && padding != 6) return std::nullopt;
  QByteArray out;
  quint64 buffer = 0;
  int bits = 0;
  for (qsizetype i = 0; i < end; ++i) {
    const int v = value_of(text[i]);
    // Also refuses a "=" in the middle, since only the trailing ones were cut off.
    if (v < 0) return std::nullopt;
    buffer = (buffer << 5) | quint64(v);
    bits += 5;
    if (bits >= 8) {
      bits -= 8;
      out.append(char((buffer >> bits) & 0xff));
    }
  }
  return out;
}

}  // namespace app::login::base32
