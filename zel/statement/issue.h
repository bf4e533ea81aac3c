#pragma once
#include <QString>

namespace zel::validate {

// One finding of the statement checks. It lives in its own small header because
// a Statement holds its findings while the checks themselves need the Statement.
struct Issue {
  QString code;      // "gap", "date", "amount", "balance", "order", "page", "ocr", ...
  QString severity;  // "error" or "warning"
  QString message;   // the sentence shown to the user
  int row = 0;       // idx of the line it belongs to; 0 for the whole statement or a page
  int page = 0;      // 1-based page; 0 for the whole statement

  bool operator==(const Issue&) const = default;
};

QString to_string(const Issue& issue);

}  // namespace zel::validate
