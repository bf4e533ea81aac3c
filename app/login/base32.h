#pragma once
// Base32 as RFC 4648 writes it (alphabet A-Z, 2-7, "=" padding), for one-time
// nonces and long reset codes.

#include <QByteArray>
#include <optional>

namespace app::login::base32 {

// The Base32 text of `bytes`, padded with "=" to a multiple of 8 characters.
QByteArray encode(const QByteArray& bytes);

// The bytes of a padded Base32 text (upper case only); none when a character
// lies outside the alphabet, the length is not a multiple of 8, or the padding
// leaves an impossible last group.
std::optional<QByteArray> decode(const QByteArray& text);

}  // namespace app::login::base32
