#pragma once
#include <QDialog>
#include <QListWidget>

#include "zel/statement/models.h"

// Every finding of the statement checks for one statement, with the reading's
// summary above them; double-clicking a line's finding sends the line there.
namespace app::review {

class IssuesDialog : public QDialog {
  Q_OBJECT

 public:
  explicit IssuesDialog(const zel::models::Statement& st, QWidget* parent = nullptr);

  QListWidget* list() const { return list_; }

 signals:
  // The idx of the statement line the user chose.
  void goto_line(int idx);

 private:
  void go_to(QListWidgetItem* item);
  QListWidget* list_;
};

// Pages the checks name as giving no line though they print something: the
// reading's confidence speaks only of the lines read.
int unread_pages(const zel::models::Statement& st);

// Opens the dialog through the window's prompts; go_to runs (before the
// dialog closes) when the user picks a line.
void show_issues(const zel::models::Statement& st, QWidget* parent, const std::function<void(int)>& go_to);

}  // namespace app::review
