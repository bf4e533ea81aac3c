#pragma once
// The heading vocabulary by which a printed column heading is recognised: the
// built-in rules, the words an OCR-misread heading may be repaired to, the
// headings a user teaches through `header_aliases`, and the master exact and
// phrase maps of the header-aliases lists.
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <vector>

#include "zel/errors.h"
#include "zel/statement/header_aliases.h"

namespace zel::extractor {

// A configured heading value that is neither a text nor a list.
class TypeError : public zel::Error {
 public:
  using Error::Error;
  QString kind() const override { return QStringLiteral("TypeError"); }
};

// A heading rule: the field a label names when the pattern is found in it.
struct HeaderRule {
  QString field;
  QRegularExpression pattern;
};

// Built-in rules; the first one found in a label decides, so their order
// matters (schedule fields before bank fields, value date before date, ...).
extern const std::vector<HeaderRule> HEADER_RULES;

// Lower-case heading words a misread heading word may be repaired to.
extern const QStringList HDR_VOCAB;

// The rules taught through `header_aliases` for the current read, each matching
// one whole label. Written only by set_header_aliases.
const std::vector<HeaderRule>& EXTRA_RULES();

// Replaces EXTRA_RULES from a map of field -> heading text or list of heading
// texts (null or an empty map: no rules). Unknown fields and blank texts are
// skipped; a value that is neither a text nor a list throws TypeError, keeping
// the rules built before it.
void set_header_aliases(const nlohmann::ordered_json& aliases);

// Changes whenever set_header_aliases runs, so that what was learned under
// the old rules is not used under the new ones.
std::uint64_t extra_rules_version();

// Line breaks and runs of _ : | * become blanks; white space collapsed and
// trimmed; case kept.
QString _norm_label(const QString& label);

// The header-aliases service's exact and phrase maps, fetched once per process.
struct MasterVocab {
  header_aliases::HeadingMap exact;
  header_aliases::HeadingMap phrases;
};
const MasterVocab& _master();

}  // namespace zel::extractor
