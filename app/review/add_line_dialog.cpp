/*
 * Turns the correction dialog into one for entering a line by hand, and works out the balance that
 * line starts from. The base constructor builds and fills the shared boxes; the constructor here
 * then rewords the labels, adds a reference box and lets typed amounts drive the balance. The base
 * class's check calls the overridden values(), which is how a missing narration keeps Save
 * disabled.
 */
#include "app/review/add_line_dialog.h"

#include <QLabel>

#include "app/review/source_strip.h"
#include "app/services/prompts.h"
#include "app/widgets/filled_box.h"
#include "zel/errors.h"

namespace app::review {

AddLineDialog::AddLineDialog(std::shared_ptr<zel::models::StatementTxn> txn, std::optional<zel::Decimal> prev_balance,
                             const QString& pdf, const std::optional<QString>& password, QWidget* parent,
                             const QString& title, const PageShape& shape)
    : CorrectDialog(std::move(txn), std::move(prev_balance), pdf, password, parent, shape) {
  // It opens on a line still to be typed in: nothing in it is wrong yet.
  typed_ = false;
  const auto& t = *txn_;
  setWindowTitle(title);
  const bool gap = t.origin == QLatin1String("gap");
  const QString source = sheet_ ? QStringLiteral("the file") : QStringLiteral("the PDF");
  // The labels are the base dialog's own, found by object name or by their opening words; change
  // that wording in CorrectDialog and the instructions set here no longer appear.
  for (QLabel* label : findChildren<QLabel*>()) {
    if (label->objectName() == QLatin1String("H2"))
      label->setText(t.page != 0 && !sheet_ ? QStringLiteral("%1 \u00b7 page %2").arg(title).arg(t.page) : title);
    else if (label->text().startsWith(QLatin1String("As read from the "))) {
      label->setWordWrap(true);
      label->setText(gap ? QStringLiteral("The running balance shows a %1 of \u20b9%2 here that was not read. Type its "
                                          "date and narration from %3. If two lines are missing, enter the first "
                                          "one - the rest stays as a missing line.")
                               .arg(t.debit.is_zero() ? QStringLiteral("deposit") : QStringLiteral("withdrawal"),
                                    western(t.amount()), source)
                         : QStringLiteral("Enter the line exactly as printed on the statement."));
    }
  }
  if (gap) narr_->clear();
  // What Korvane put in for a line still to be typed (the date of the line
  // beside it, the amount the balance shows missing) is replaced by typing.
  if (gap || t.narration.isEmpty())
    for (QLineEdit* box : {date_, debit_, credit_, bal_}) widgets::fill(box, box->text());
  narr_->setPlaceholderText(QStringLiteral("Narration as printed"));

  ref_ = new QLineEdit(gap ? QString() : t.ref, this);
  ref_->setPlaceholderText(QStringLiteral("optional"));
  add_field(QStringLiteral("Ref / cheque no."), ref_);

  connect(bal_, &QLineEdit::textEdited, this, [this] { bal_auto_ = false; });
  connect(debit_, &QLineEdit::textEdited, this, [this] { _auto_balance(); });
  connect(credit_, &QLineEdit::textEdited, this, [this] { _auto_balance(); });
  // The base class rechecks the narration only on textEdited, which setText does not raise. A word
  // picked from the page arrives by setText, and here it can be what makes the line complete, so
  // textChanged is needed.
  connect(narr_, &QLineEdit::textChanged, this, [this] { _check(); });
  connect(ref_, &QLineEdit::textEdited, this, [this] {
    typed_ = true;
    edited_ = true;
    _check();
  });
  ok_->setText(QStringLiteral("Save line"));
  holds_ = QStringLiteral("line");
  // The base constructor's own check ran CorrectDialog::values(), since virtual calls there do not
  // reach this class; this second run applies the narration rule.
  _check();
  _fit_fields();
  // The line is typed from its date on: the dialog opens there, ready to be typed over.
  date_->setFocus(Qt::OtherFocusReason);
  date_->selectAll();
}

LineValues AddLineDialog::values() const {
  LineValues v = CorrectDialog::values();
  if (v.narration.isEmpty()) throw zel::ValueError(QStringLiteral("type the narration as printed"));
  return v;
}

// With 1000.00 before the line, a withdrawal of 250.00 and a zero deposit fill in 750.00. An
// amount that cannot be read leaves the balance as it was.
void AddLineDialog::_auto_balance() {
  if (!bal_auto_ || !prev_) return;
  zel::Decimal b;
  try {
    b = *prev_ + _amt(credit_->text()) - _amt(debit_->text());
  } catch (const std::exception&) {
    return;
  }
  widgets::fill(bal_, field_amount(b));
}

std::optional<AddedLine> ask_added_line(std::shared_ptr<zel::models::StatementTxn> txn,
                                        std::optional<zel::Decimal> prev_balance, const QString& pdf,
                                        const std::optional<QString>& password, QWidget* parent,
                                        const QString& title, const PageShape& shape) {
  AddLineDialog dialog(std::move(txn), std::move(prev_balance), pdf, password, parent, title, shape);
  if (services::prompts().exec(&dialog) != QDialog::Accepted) return std::nullopt;
  // If values() throws after Save, it ends like a cancelled dialog: the caller sees nullopt for
  // both.
  try {
    return AddedLine{dialog.values(), dialog.ref()->text().trimmed()};
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<zel::Decimal> running_balance_before(const zel::models::Statement& st,
                                                   const zel::models::StatementTxn* stop) {
  std::optional<zel::Decimal> running = st.printed_opening ? st.printed_opening : st.opening_balance;
  for (const auto& t : st.txns) {
    if (!t || t.get() == stop) break;
    // A line's own balance replaces the running sum, so earlier differences do not carry on. From
    // 500.00, a deposit of 200.00 without a balance gives 700.00; a next line showing 650.00 makes
    // it 650.00.
    if (t->balance)
      running = t->balance;
    else if (running)
      running = *running + t->credit - t->debit;
  }
  return running;
}

}  // namespace app::review
