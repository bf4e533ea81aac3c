#pragma once
#include <QDialog>
#include <QStringList>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace app::dialogs {

// After a post: what went into Tally, what was held back, what failed, and
// what is left to do in the statement. Built complete; nothing is read back.
class PostResultDialog : public QDialog {
 public:
  // `posted` and `unseen` are only counted; `left` is the register's progress
  // counts ("unmapped", "mapped" and "missing" are read, missing keys count 0);
  // the first three `actions` make the sub line.
  PostResultDialog(qsizetype posted, const QStringList& held, const QStringList& failed,
                   const std::map<QString, int>& left, const std::vector<std::pair<QString, QString>>& actions,
                   QWidget* parent = nullptr, std::optional<qsizetype> unseen = std::nullopt,
                   const QString& company = QString());
};

}  // namespace app::dialogs
