#pragma once
#include <QDialog>
#include <QStringList>
#include <map>
#include <utility>
#include <vector>

namespace app::dialogs {

// What a posting run comes to, counted in statement lines. A line is in one
// of posted, held, unconfirmed or failed; `problems` are the messages of the
// run (Tally's replies, a stop), which count no line.
struct PostResult {
  qsizetype posted = 0;
  QStringList held;          // one text per line held back (already in Tally)
  QStringList unconfirmed;   // one text per line Tally may or may not hold
  QString unconfirmed_cause;  // why those are not confirmed, and what becomes of them
  QStringList failed;        // one text per line not posted
  QStringList problems;
  std::map<QString, int> left;  // the register's progress counts ("unmapped", "mapped", "missing")
  std::vector<std::pair<QString, QString>> actions;  // the first three make the sub line
};

// After a post: what went into Tally, what was held back, what Tally may or
// may not have taken, what failed, and what is left to do in the statement.
// Built complete; nothing is read back.
class PostResultDialog : public QDialog {
 public:
  explicit PostResultDialog(const PostResult& result, QWidget* parent = nullptr);
};

}  // namespace app::dialogs
