#pragma once
#include <QString>

// The invisible format characters: zero-width spaces and joiners, the word
// joiner and invisible operators, the byte-order mark, the soft hyphen and the
// bidirectional controls (marks, embeddings, overrides and isolates). Banks'
// exports wrap cells in them and word processors leave them in a text layer;
// they draw nothing, so no date, amount or narration holds them, and in a
// narration a bidirectional override would make Tally or the workbook show
// the text in another order than it reads.
namespace zel::format_chars {

// Whether the character is one of them; all lie in the basic plane, so a
// UTF-16 unit can be asked as it is.
constexpr bool is_format(char32_t c) {
  if (c < 0xAD) return false;
  return c == 0xAD || c == 0x061C || c == 0x180E || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2060 && c <= 0x2064) || (c >= 0x2066 && c <= 0x206F) || c == 0xFEFF;
}

// The text without them; the very same text (no copy) when it has none.
QString strip(const QString& text);

}  // namespace zel::format_chars
