#pragma once
#include <QDialog>
#include <QModelIndex>
#include <QPushButton>
#include <QString>
#include <QTableWidget>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace app::dialogs {

// A severity of the pre-post check: its label and its colours, kept as token
// names so a report takes the colours of the theme active when it is built.
struct Severity {
  QString key;
  QString label;
  QString fg_token;
  QString bg_token;
};
// "error", "warning", "info", in this order.
extern const std::vector<Severity> SEV;

// One finding of the pre-post check.
struct CheckItem {
  QString sev;  // a key of SEV
  QString line;
  QString kind;
  QString msg;
  QString action;
  std::optional<int> idx;  // the statement line it concerns; none for the whole statement
};

// The pre-post check and error report: one row per finding. Blocked lines are
// not posted; warnings are shown, never skipped in silence. Result 0 rejected,
// 1 continue with the post, 2 go to the line in `goto_idx`.
class CheckReportDialog : public QDialog {
 public:
  static constexpr int GOTO_LINE = 2;

  // With `n_post` the footer offers Cancel and "Continue – post N line(s)";
  // without it, only Close. `export_` adds "Export to Excel".
  CheckReportDialog(std::vector<CheckItem> items, const QString& title, const QString& sub,
                    std::optional<int> n_post = std::nullopt, QWidget* parent = nullptr,
                    std::function<void()> export_ = nullptr);

  // The table as tab-separated lines, a heading line first.
  QString text() const;
  // Puts text() on the clipboard.
  void copy() const;
  void _goto(const QModelIndex& index);

  std::vector<CheckItem> items;
  std::optional<int> goto_idx;
  QTableWidget* table = nullptr;
  QPushButton* ok = nullptr;  // only with n_post
};

}  // namespace app::dialogs
