#pragma once
#include <QDate>
#include <QBoxLayout>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "app/review/source_view.h"
#include "zel/decimal/decimal.h"
#include "zel/statement/models.h"

// Edit an uncertain line: the printed row above, the values as read, and a
// live balance check while the user types. It changes nothing by itself; the
// caller reads values() after an accepted run.
namespace app::review {

struct LineValues {
  QDate date;
  QString narration;
  zel::Decimal debit;
  zel::Decimal credit;
  std::optional<zel::Decimal> balance;
};

class CorrectDialog : public QDialog {
  Q_OBJECT

 public:
  // prev_balance: the balance of the last line before this one that has one,
  // else the opening balance; none when the statement has neither. shape:
  // how the reader set the line's page to read it (see page_images.h).
  CorrectDialog(std::shared_ptr<zel::models::StatementTxn> txn, std::optional<zel::Decimal> prev_balance,
                const QString& pdf, const std::optional<QString>& password, QWidget* parent,
                const PageShape& shape = {});
  ~CorrectDialog() override;

  // The five values, or a ValueError carrying the refusal shown to the user.
  virtual LineValues values() const;

  const std::shared_ptr<zel::models::StatementTxn>& txn() const { return txn_; }
  SourceView* view() const { return view_; }
  bool has_view() const { return has_view_; }
  QLineEdit* date() const { return date_; }
  QLineEdit* narr() const { return narr_; }
  QLineEdit* debit() const { return debit_; }
  QLineEdit* credit() const { return credit_; }
  QLineEdit* bal() const { return bal_; }
  QLabel* msg() const { return msg_; }
  QPushButton* ok() const { return ok_; }
  QLineEdit* target() const { return target_; }

  void _check();
  void _picked(const QString& text);
  void done(int result) override;
  // Closing without saving asks first once the user has typed or picked a value.
  void reject() override;

 protected:
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  // Return saves; while the values cannot be saved it says why instead.
  void keyPressEvent(QKeyEvent* e) override;
  // Once every field is in: without a page the dialog takes the height of its fields.
  void _fit_fields();
  // Without a page, grows the dialog when the balance check takes more lines.
  void _grow_for_message();
  // Another labelled box among the fields, after the narration.
  void add_field(const QString& label, QLineEdit* box);
  void _focus_moved(QWidget* old_widget, QWidget* now);

  std::shared_ptr<zel::models::StatementTxn> txn_;
  std::optional<zel::Decimal> prev_;
  SourceView* view_;
  bool has_view_ = false;
  // The statement's file reads as a spreadsheet, whose pages are only the
  // reader's own grouping of its rows.
  bool sheet_ = false;
  QLineEdit* date_;
  QLineEdit* narr_;
  QLineEdit* debit_;
  QLineEdit* credit_;
  QLineEdit* bal_;
  QLabel* msg_;
  QPushButton* ok_;
  QLineEdit* target_;
  std::vector<QLineEdit*> fields_;
  QMetaObject::Connection focus_link_;
  // The user has typed or picked a value: only then is a value that cannot
  // be taken said to be wrong. A line shown as read is judged at once.
  bool typed_ = true;
  // The user changed a value in a box: closing without saving asks first.
  bool edited_ = false;
  // What the dialog holds, for the question before it is dropped: "correction", "line".
  QString holds_ = QStringLiteral("correction");

 private:
  // Puts the page beside the fields or above them, as the dialog's height asks.
  void arrange();
  // The balance check's verdict in the message line, and whether Save may be pressed.
  void _show_check();
  void place_fields();

  QVBoxLayout* body_;
  QBoxLayout* split_;
  // The line as read (the words on what to type, in the add-line dialog).
  QLabel* read_;
  QVBoxLayout* fields_column_;
  QVBoxLayout* page_column_ = nullptr;
  QHBoxLayout* tools_ = nullptr;
  QLabel* hint_ = nullptr;
  QWidget* fields_box_;
  QGridLayout* grid_;
  // Each field's caption and box, in the order they are placed.
  std::vector<std::pair<QLabel*, QLineEdit*>> labelled_;
  bool side_by_side_ = false;
};

// 1,234,567.89: amounts in these dialogs' texts, in groups of three digits
// as the balance check prints them.
QString western(const zel::Decimal& d);
// The line as the user finds it on their statement: "Row 14" of a
// spreadsheet, "Line 12" by the serial number the bank printed, else by its
// date and amount ("Line of 05-04-2024 · ₹1,500.00").
QString line_name(const zel::models::StatementTxn& t);
// 1234.50: an amount as it goes into a field.
QString field_amount(const zel::Decimal& d);

// Runs the correction dialog for a line through the window's prompts; the
// values when the user saved.
std::optional<LineValues> ask_correction(std::shared_ptr<zel::models::StatementTxn> txn,
                                         std::optional<zel::Decimal> prev_balance, const QString& pdf,
                                         const std::optional<QString>& password, QWidget* parent,
                                         const PageShape& shape = {});

// The balance of the last line before txn that has one, else the opening
// balance: the previous balance the correction dialog checks against.
std::optional<zel::Decimal> balance_before(const zel::models::Statement& st, const zel::models::StatementTxn* txn);

}  // namespace app::review
