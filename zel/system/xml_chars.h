#pragma once
#include <QString>

// The characters an XML document can hold. Text from outside (a statement's
// narration, a name typed or read) may carry any character; XML 1.0 allows
// tab, line feed, carriage return and the rest from U+0020 on, but not
// U+FFFE, U+FFFF or half of a surrogate pair, and a document holding one is
// refused whole by a reader that checks.
namespace zel::xml_chars {

// What happens to the control characters below U+0020 other than tab, line
// feed and carriage return: left out, or kept for a writer that writes them in
// an escape of its own (the workbook's "_x0007_"). NUL is always left out: the
// writers take C strings, and a NUL would end the text there.
enum class Controls { Drop, Keep };

// The text without the characters XML cannot hold; the very same text (no
// copy) when it has none.
QString clean(const QString& text, Controls controls = Controls::Drop);

}  // namespace zel::xml_chars
