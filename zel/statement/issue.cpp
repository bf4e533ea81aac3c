/*
 * Turns a finding into text through record_text, field by field in the order the struct declares
 * them; a member added there needs a line here to show.
 */
#include "zel/statement/issue.h"

#include "zel/statement/record_text.h"

namespace zel::validate {

QString to_string(const Issue& issue) {
  namespace rt = zel::record_text;
  return rt::record("Issue", {{"code", rt::value(issue.code)},
                              {"severity", rt::value(issue.severity)},
                              {"message", rt::value(issue.message)},
                              {"row", rt::value(issue.row)},
                              {"page", rt::value(issue.page)}});
}

}  // namespace zel::validate
