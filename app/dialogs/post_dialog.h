#pragma once
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QPushButton>
#include <utility>
#include <vector>

#include "app/rows/rows.h"
#include "zel/pipeline/session.h"

namespace app::dialogs {

// The last stop before anything is written to Tally: what the post will do,
// the group of each ledger it will create, whether lines still on the suspense
// ledger go too, and the backup confirmation that enables the post button.
// With no voucher ready it only sets bank dates, and offers no voucher.
// Return presses no button: posting takes a click.
class PostDialog : public QDialog {
 public:
  // Reads the session's matching result (always present here) and the
  // register's suspense ledgers; writes nothing until apply_choices.
  PostDialog(zel::pipeline::Session& session, const rows::Rows& rows_model, QWidget* parent = nullptr);

  // Writes the chosen groups and the suspense decision into the session's rows.
  void apply_choices();
  QFrame* _stat(const QString& label, const QString& value, const QString& sub);

  zel::pipeline::Session& session;
  std::vector<zel::models::Match*> suspense_lines;
  std::vector<std::pair<QString, QComboBox*>> group_boxes;  // in the order of the session's new ledgers
  // Nothing to post but the matched lines' bank dates.
  bool dates_only = false;
  QCheckBox* include_suspense = nullptr;
  QCheckBox* backup = nullptr;
  QPushButton* ok = nullptr;
};

}  // namespace app::dialogs
