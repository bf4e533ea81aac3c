#pragma once
#include <QString>

namespace zel::tally {

// Decodes HTML character references by the HTML5 rules, exactly as Python's
// html.unescape: named references (with and without ";" where HTML allows),
// decimal and hexadecimal references, with the same replacements for codes
// that HTML forbids.
QString html_unescape(const QString& text);

}  // namespace zel::tally
