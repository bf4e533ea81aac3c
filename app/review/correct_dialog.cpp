#include "app/review/correct_dialog.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QSettings>
#include <QVBoxLayout>
#include <algorithm>

#include "app/review/source_strip.h"
#include "app/services/prompts.h"
#include "app/services/screen_room.h"
#include "app/theme/theme.h"
#include "app/widgets/box_moves.h"
#include "app/widgets/buttons.h"
#include "app/widgets/screen_fit.h"
#include "zel/errors.h"
#include "zel/sheet_import/sheet_rows.h"

namespace app::review {

namespace {

const char* const GEOMETRY_KEY = "correct_dialog_geometry";
constexpr int PAGE_AT_LEAST = 80;
// Lower than this, the page and the fields stand side by side: one above the
// other, the page would shrink to a strip and the fields scroll out of sight.
constexpr int SIDE_BY_SIDE_BELOW = 560;
constexpr int FIELDS_BESIDE_WIDTH = 340;
// Two balances agree when they differ by less than this.
const zel::Decimal AGREE_BELOW = zel::Decimal::from_text(u"0.02");

QSettings window_settings() { return QSettings(QStringLiteral("Marrowfinch"), QStringLiteral("Korvane")); }

QLabel* muted(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(QStringLiteral("Muted"));
  l->setTextFormat(Qt::PlainText);
  return l;
}

QString span(const QString& colour, const QString& text) {
  return QStringLiteral("<span style='color:%1'>%2</span>").arg(colour, text);
}

// The printed cells as read, narration left out (it has its own field) and
// so are the program's own markers (the first reading of a corrected line)
// and the reader's confidences in the narration, which were never printed.
QString as_read(const nlohmann::ordered_json& raw, bool sheet) {
  QStringList cells;
  if (raw.is_object())
    for (const auto& [key, value] : raw.items()) {
      if (key == "narration" || key == "narr_conf" || key == "narr_least_conf" || key.starts_with('_')) continue;
      const QString text = value.is_string() ? QString::fromStdString(value.get<std::string>())
                                             : (value.is_null() ? QString() : QString::fromStdString(value.dump()));
      if (text.isEmpty()) continue;
      cells << QString::fromStdString(key) + QStringLiteral(": ") + text;
    }
  return (sheet ? QStringLiteral("As read from the file: ") : QStringLiteral("As read from the PDF: ")) +
         (cells.isEmpty() ? QStringLiteral("-") : cells.join(QStringLiteral(" \u00b7 ")));
}

QDate read_date(const QString& text) {
  static const QRegularExpression form(QStringLiteral("^(\\d{1,2})-(\\d{1,2})-(\\d{4})$"));
  const auto m = form.match(text.trimmed());
  const QDate d = m.hasMatch() ? QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt()) : QDate();
  if (!d.isValid())
    throw zel::ValueError(QStringLiteral("the date must be a real date written dd-mm-yyyy"));
  return d;
}

}  // namespace

QString western(const zel::Decimal& d) { return d.fixed(2, true); }

QString line_name(const zel::models::StatementTxn& t) {
  // A spreadsheet line is found by its row in the file.
  if (t.source == u"sheet") {
    const auto row = t.raw.get("row");
    const int number = row && row->is_number_integer() ? row->get<int>() : t.page;
    return QStringLiteral("Row %1").arg(number);
  }
  // A statement that numbers its lines is read by the bank's numbers.
  if (const std::optional<QString> serial = t.raw.text("serial")) {
    QString number = serial->trimmed();
    if (number.endsWith(u'.')) number.chop(1);
    bool whole = false;
    number.toInt(&whole);
    if (whole) return QStringLiteral("Line ") + number;
  }
  // Else by what the bank prints on it: the reading's own count of the lines
  // is not the user's (an opening row, a line lost or added moves it).
  return QStringLiteral("Line of %1 \u00b7 \u20b9%2").arg(t.date.toString(QStringLiteral("dd-MM-yyyy")), western(t.amount()));
}

QString field_amount(const zel::Decimal& d) { return d.fixed(2); }

CorrectDialog::CorrectDialog(std::shared_ptr<zel::models::StatementTxn> txn, std::optional<zel::Decimal> prev_balance,
                             const QString& pdf, const std::optional<QString>& password, QWidget* parent,
                             const PageShape& shape)
    : QDialog(parent), txn_(std::move(txn)), prev_(std::move(prev_balance)) {
  const auto& t = *txn_;
  const QString name = line_name(t);
  setWindowTitle(QStringLiteral("Correct ") + name.at(0).toLower() + name.mid(1));
  setMinimumWidth(760);
  setSizeGripEnabled(true);
  // On a small screen the page and the fields scroll; Save and Cancel stay in reach.
  const auto [outer, body, layout] = widgets::scrolling_frame(this, QMargins(22, 18, 22, 8));

  sheet_ = zel::sheet_import::reads_as_sheet(pdf);
  auto* heading = new QLabel(sheet_ ? name + QStringLiteral(" of the file")
                                    : QStringLiteral("%1 \u00b7 page %2").arg(name).arg(t.page),
                             this);
  heading->setObjectName(QStringLiteral("H2"));
  heading->setTextFormat(Qt::PlainText);
  layout->addWidget(heading);

  // The page and the fields stand one above the other, or side by side in a
  // window too low for both (arrange).
  auto* page_box = new QWidget(this);
  auto* page_column = new QVBoxLayout(page_box);
  page_column->setContentsMargins(0, 0, 0, 0);
  page_column->setSpacing(10);
  fields_box_ = new QWidget(this);
  auto* fields_column = new QVBoxLayout(fields_box_);
  fields_column->setContentsMargins(0, 0, 0, 0);
  fields_column->setSpacing(10);
  split_ = new QBoxLayout(QBoxLayout::TopToBottom);
  split_->setSpacing(10);
  split_->addWidget(page_box, 1);
  split_->addWidget(fields_box_);
  layout->addLayout(split_, 1);

  view_ = new SourceView(this, true);
  // On a laptop at 125 or 150 % the fields still fit under the page, which scrolls.
  view_->setMinimumHeight(PAGE_AT_LEAST);
  // It asks for no height of its own: the body's wrapped texts would otherwise
  // size it by the page's wish and push the fields out of sight.
  view_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
  has_view_ = view_->show_txn(pdf, t, password, shape);
  view_->setVisible(has_view_);
  page_box->setVisible(has_view_);
  if (has_view_) {
    page_column->addWidget(view_, 1);
    QHBoxLayout* tools = view_tools(view_);
    hint_ = muted(
        QStringLiteral("Click a word: fills the box you are in \u00b7 Shift+drag: several words \u00b7 Ctrl+wheel: zoom"),
        this);
    hint_->setWordWrap(true);
    // It takes the row's room after the buttons: one line where it can, not three.
    hint_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    hint_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    tools->addWidget(hint_, 4);
    page_column->addLayout(tools);
    tools_ = tools;
    page_column_ = page_column;
    connect(view_, &SourceView::wordPicked, this, &CorrectDialog::_picked);
  }

  read_ = muted(as_read(t.raw.json(), sheet_), this);
  read_->setWordWrap(true);
  fields_column->addWidget(read_);
  fields_column_ = fields_column;
  body_ = layout;

  date_ = new QLineEdit(this);
  narr_ = new QLineEdit(this);
  debit_ = new QLineEdit(this);
  credit_ = new QLineEdit(this);
  bal_ = new QLineEdit(this);
  grid_ = new QGridLayout;
  grid_->setHorizontalSpacing(10);
  // A caption stands close over its box; the room between two boxes is the caption's own (place_fields).
  grid_->setVerticalSpacing(4);
  labelled_ = {{muted(QStringLiteral("Date (dd-mm-yyyy)"), this), date_},
               {muted(QStringLiteral("Withdrawal (out)"), this), debit_},
               {muted(QStringLiteral("Deposit (in)"), this), credit_},
               {muted(QStringLiteral("Balance"), this), bal_},
               {muted(QStringLiteral("Narration"), this), narr_}};
  for (QLineEdit* f : {debit_, credit_, bal_}) f->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  fields_column->addLayout(grid_);
  fields_column->addStretch(1);
  place_fields();
  // Without the page, room to spare stays below the fields, not between them.
  if (!has_view_) layout->addStretch(1);

  date_->setText(t.date.toString(QStringLiteral("dd-MM-yyyy")));
  narr_->setText(t.narration);
  debit_->setText(t.debit.is_zero() ? QString() : field_amount(t.debit));
  credit_->setText(t.credit.is_zero() ? QString() : field_amount(t.credit));
  bal_->setText(t.balance ? field_amount(*t.balance) : QString());
  for (QLineEdit* f : {debit_, credit_, bal_, date_}) connect(f, &QLineEdit::textChanged, this, [this] { _check(); });
  for (QLineEdit* f : {date_, narr_, debit_, credit_, bal_})
    connect(f, &QLineEdit::textEdited, this, [this] {
      typed_ = true;
      edited_ = true;
      _check();
    });

  // The balance check is what Save is judged by: it stays beside the buttons
  // when the body scrolls on a small screen, in their row, which leaves the
  // body the room of a line more.
  msg_ = new QLabel(this);
  msg_->setWordWrap(true);
  msg_->setTextFormat(Qt::RichText);
  msg_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(22, 8, 22, 18);
  buttons->setSpacing(10);
  buttons->addWidget(msg_, 1);
  QPushButton* cancel = widgets::button(QStringLiteral("Cancel"), {}, this);
  ok_ = widgets::button(QStringLiteral("Save correction"), {.primary = true}, this);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  // Return saves what was typed; it never lands on Cancel, nor on a page button.
  for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);
  ok_->setDefault(true);
  buttons->addWidget(cancel);
  buttons->addWidget(ok_);
  outer->addLayout(buttons);

  target_ = narr_;
  fields_ = {date_, debit_, credit_, bal_, narr_};
  focus_link_ = connect(qApp, &QApplication::focusChanged, this, &CorrectDialog::_focus_moved);

  const QVariant geometry = window_settings().value(QString::fromLatin1(GEOMETRY_KEY));
  if (geometry.isValid())
    restoreGeometry(geometry.toByteArray());
  else
    resize(900, 640);
  _check();
  _fit_fields();
}

void CorrectDialog::add_field(const QString& label, QLineEdit* box) {
  labelled_.push_back({muted(label, this), box});
  place_fields();
}

void CorrectDialog::place_fields() {
  for (const auto& [label, box] : labelled_) {
    grid_->removeWidget(label);
    grid_->removeWidget(box);
  }
  // Beside the page two to a row: date and balance, the two amounts, then the
  // rest a row each. Under it the four first in one row, the rest after.
  const auto at = [this](std::size_t i, int row, int column, int span) {
    labelled_[i].first->setContentsMargins(0, row > 0 ? 6 : 0, 0, 0);
    grid_->addWidget(labelled_[i].first, 2 * row, column, 1, span);
    grid_->addWidget(labelled_[i].second, 2 * row + 1, column, 1, span);
  };
  const bool extra = labelled_.size() > 5;
  if (side_by_side_) {
    at(0, 0, 0, 1);
    at(3, 0, 1, 1);
    at(1, 1, 0, 1);
    at(2, 1, 1, 1);
    for (std::size_t i = 4; i < labelled_.size(); ++i) at(i, static_cast<int>(i) - 2, 0, 2);
  } else {
    for (std::size_t i = 0; i < 4; ++i) at(i, 0, static_cast<int>(i), 1);
    // A fifth box beside the narration takes the last column.
    at(4, 1, 0, extra ? 3 : 4);
    for (std::size_t i = 5; i < labelled_.size(); ++i) at(i, 1, 3, 1);
  }
  for (int column = 0; column < 4; ++column) grid_->setColumnStretch(column, side_by_side_ && column > 1 ? 0 : 1);
}

void CorrectDialog::arrange() {
  const bool side = has_view_ && height() < SIDE_BY_SIDE_BELOW;
  if (side == side_by_side_) return;
  side_by_side_ = side;
  split_->setDirection(side ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  fields_box_->setMinimumWidth(side ? FIELDS_BESIDE_WIDTH : 0);
  fields_box_->setMaximumWidth(side ? FIELDS_BESIDE_WIDTH : QWIDGETSIZE_MAX);
  // Beside the page the fields are narrow: the words over them, which can run
  // to several lines there, span the page and the fields instead.
  if (side)
    widgets::move_into(body_, read_, 1);  // under the heading
  else
    widgets::move_into(fields_column_, read_, 0);
  // Beside the fields the page is narrow: the hint takes a line of its own under the page's buttons.
  if (hint_) {
    widgets::move_into(side ? static_cast<QBoxLayout*>(page_column_) : tools_, hint_, -1);
    hint_->setAlignment((side ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    if (!side) tools_->setStretchFactor(hint_, 4);
  }
  place_fields();
}

void CorrectDialog::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  arrange();
}

void CorrectDialog::_fit_fields() {
  // The size kept is a page's: without one the dialog is only as tall as its fields.
  if (!has_view_) resize(width(), sizeHint().height());
}

void CorrectDialog::_grow_for_message() {
  // Without the page the dialog is as tall as its fields: a check that takes
  // a line more grows it, rather than scrolling the fields out of sight.
  if (has_view_ || !layout()) return;
  layout()->activate();
  const int room = isVisible() ? services::room_on_screen(this).height() : QWIDGETSIZE_MAX;
  const int wanted = std::min(sizeHint().height(), room);
  if (wanted > height()) resize(width(), wanted);
}

CorrectDialog::~CorrectDialog() = default;

LineValues CorrectDialog::values() const {
  LineValues v;
  v.date = read_date(date_->text());
  v.debit = _amt(debit_->text());
  v.credit = _amt(credit_->text());
  if (!bal_->text().trimmed().isEmpty()) v.balance = _amt(bal_->text());
  if (v.debit.sign() < 0 || v.credit.sign() < 0) throw zel::ValueError(QStringLiteral("amounts cannot be negative"));
  if (v.debit.is_zero() == v.credit.is_zero())
    throw zel::ValueError(QStringLiteral("enter either a withdrawal or a deposit"));
  v.narration = narr_->text().trimmed();
  return v;
}

void CorrectDialog::_check() {
  _show_check();
  _grow_for_message();
}

void CorrectDialog::_show_check() {
  LineValues v;
  try {
    v = values();
  } catch (const std::exception& e) {
    ok_->setEnabled(false);
    // A line still to be typed in is not wrong yet.
    if (!typed_) {
      msg_->clear();
      return;
    }
    const QString text = QString::fromUtf8(e.what());
    msg_->setText(span(theme::DEBIT, text.isEmpty() ? QStringLiteral("Check the values") : text.toHtmlEscaped()));
    return;
  }
  ok_->setEnabled(true);
  if (!prev_ || !v.balance) {
    msg_->setText(span(theme::MUTED, QStringLiteral("No previous balance to check against.")));
    return;
  }
  const zel::Decimal expected = *prev_ + v.credit - v.debit;
  const zel::Decimal diff = *v.balance - expected;
  const QString sum = QStringLiteral("%1 + %2 \u2212 %3 = %4")
                          .arg(western(*prev_), western(v.credit), western(v.debit), western(expected));
  if (diff.abs() < AGREE_BELOW) {
    msg_->setText(span(theme::CREDIT, QStringLiteral("\u2713 Balance agrees: ") + sum));
    return;
  }
  msg_->setText(span(theme::AMBER, QStringLiteral("Balance still differs: %1, balance shown %2 (difference %3). You "
                                                  "can still save; the line stays in Review.")
                                       .arg(sum, western(*v.balance), western(diff))));
}

void CorrectDialog::_focus_moved(QWidget*, QWidget* now) {
  for (QLineEdit* f : fields_)
    if (f == now) target_ = f;
}

void CorrectDialog::_picked(const QString& text) {
  if (text.isEmpty()) return;
  typed_ = true;
  edited_ = true;
  if (target_ == debit_ || target_ == credit_ || target_ == bal_) {
    QString kept;
    for (const QChar c : text)
      if (c.isDigit() || c == u'.' || c == u'-') kept += c;
    if (!kept.isEmpty()) target_->setText(kept);
  } else if (target_ == date_) {
    QString d = text;
    d.replace(u'/', u'-').replace(u'.', u'-');
    date_->setText(d);
  } else {
    if (narr_->hasSelectedText() && narr_->selectedText() == narr_->text())
      narr_->setText(text);
    else
      narr_->setText((narr_->text() + u' ' + text).trimmed());
  }
  target_->setFocus();
}

void CorrectDialog::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (has_view_) view_->to_line();
}

void CorrectDialog::keyPressEvent(QKeyEvent* e) {
  const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
  if (enter && (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && !ok_->isEnabled()) {
    // A dialog that opened with nothing wrong in it yet says now what is missing.
    typed_ = true;
    _check();
    e->accept();
    return;
  }
  QDialog::keyPressEvent(e);
}

void CorrectDialog::reject() {
  if (edited_ &&
      !services::prompts().ask_yes_no(this, QStringLiteral("Discard this %1?").arg(holds_),
                                      QStringLiteral("What you typed in this %1 is not saved. Discard it?").arg(holds_),
                                      QMessageBox::No))
    return;
  QDialog::reject();
}

void CorrectDialog::done(int result) {
  disconnect(focus_link_);
  window_settings().setValue(QString::fromLatin1(GEOMETRY_KEY), saveGeometry());
  QDialog::done(result);
}

std::optional<LineValues> ask_correction(std::shared_ptr<zel::models::StatementTxn> txn,
                                         std::optional<zel::Decimal> prev_balance, const QString& pdf,
                                         const std::optional<QString>& password, QWidget* parent,
                                         const PageShape& shape) {
  CorrectDialog dialog(std::move(txn), std::move(prev_balance), pdf, password, parent, shape);
  if (services::prompts().exec(&dialog) != QDialog::Accepted) return std::nullopt;
  try {
    return dialog.values();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<zel::Decimal> balance_before(const zel::models::Statement& st, const zel::models::StatementTxn* txn) {
  std::optional<zel::Decimal> last;
  for (const auto& t : st.txns) {
    if (t.get() == txn) break;
    if (t && t->balance) last = t->balance;
  }
  return last ? last : st.opening_balance;
}

}  // namespace app::review
