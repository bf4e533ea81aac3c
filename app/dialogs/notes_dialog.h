#pragma once
#include <QDialog>
#include <QStringList>

namespace app::dialogs {

// A list of notes shown read-only (a statement's reading warnings and the
// problems found while processing it). Closed by "Close"; nothing is read back.
class NotesDialog : public QDialog {
 public:
  NotesDialog(const QString& title, const QStringList& lines, QWidget* parent = nullptr);
};

}  // namespace app::dialogs
