#pragma once
#include <QLineEdit>

#include "app/review/correct_dialog.h"

// The correction dialog for lines the reading did not produce: a missing line
// the running balance shows, a new line, or a line the user added before. The
// balance follows the typed amount until the user edits it.
namespace app::review {

class AddLineDialog : public CorrectDialog {
  Q_OBJECT

 public:
  // prev_balance: the running balance just before the line (running_balance_before).
  // shape: as for CorrectDialog.
  AddLineDialog(std::shared_ptr<zel::models::StatementTxn> txn, std::optional<zel::Decimal> prev_balance,
                const QString& pdf, const std::optional<QString>& password, QWidget* parent = nullptr,
                const QString& title = QStringLiteral("Add missing line"), const PageShape& shape = {});

  LineValues values() const override;

  QLineEdit* ref() const { return ref_; }
  bool bal_auto() const { return bal_auto_; }

  void _auto_balance();

 private:
  QLineEdit* ref_;
  bool bal_auto_ = true;
};

// What the add-line dialog gives the caller: the line's values and its reference.
struct AddedLine {
  LineValues values;
  QString ref;
};

// Runs the add-line dialog through the window's prompts; the values when saved.
std::optional<AddedLine> ask_added_line(std::shared_ptr<zel::models::StatementTxn> txn,
                                        std::optional<zel::Decimal> prev_balance, const QString& pdf,
                                        const std::optional<QString>& password, QWidget* parent,
                                        const QString& title, const PageShape& shape = {});

// The running balance just before `stop` (or after the last line when stop is
// not in the statement): from the printed opening balance (else the opening
// balance), taking each line's balance where it has one and otherwise adding
// its deposit and taking off its withdrawal while the balance is known.
std::optional<zel::Decimal> running_balance_before(const zel::models::Statement& st,
                                                   const zel::models::StatementTxn* stop);

}  // namespace app::review
