/*
 * Builds the filter panel, turns what is typed there into a filter, and describes the filter in
 * force. apply_filters reads the boxes through _money_in and _date_in, which throw on bad input,
 * and hands the result to _filter only once every box has been read. _adv_desc works the other
 * way, turning the values held by the proxy into short phrases. The _strict flag, shared with the
 * quick ranges, says whether the upper amount is exclusive.
 */
#include <QBoxLayout>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

#include "app/main/main_window.h"
#include "app/main/statement_page_parts.h"
#include "app/rows/money.h"
#include "app/rows/rows.h"
#include "app/theme/theme.h"
#include "app/widgets/buttons.h"
#include "app/widgets/calendars.h"
#include "zel/errors.h"

// The filter panel under the register bar: amount and date boxes, status,
// ledger and progress choices, the quick ranges and a message line. Nothing
// there filters until the panel is applied.
namespace app::main {

namespace {

using Item = std::pair<const char*, const char*>;  // shown text, filter key

// The key travels as the item's data and is what apply_filters puts into the filter, so the shown
// text can change freely while the key cannot. The first entry is the one a new box starts on,
// which is why the unrestricted choice leads each list.
constexpr Item STATUS_ITEMS[] = {
    {"Any status", "all"},       {"Needs ledger", "needs"}, {"Ready to post", "ready"},
    {"Review", "review"},        {"Probable match", "probable"}, {"Matched", "matched"},
    {"Reconciled", "reconciled"}, {"Missing lines", "missing"}, {"Skipped", "skipped"},
};
constexpr Item LEDGER_ITEMS[] = {{"Any ledger", "any"}, {"Ledger assigned", "set"}, {"No ledger yet", "unset"}};
constexpr Item PROGRESS_ITEMS[] = {
    {"Any progress", "any"},         {"Missing lines", "missing"},     {"Unmapped", "unmapped"},
    {"Mapped, not posted", "mapped"}, {"Not posted (all)", "notdone"}, {"Posted by Korvane", "posted"},
    {"Already in Tally", "intally"},
};

template <std::size_t N>
QComboBox* choice_box(const Item (&items)[N], int min_width) {
  auto* box = new QComboBox;
  for (const auto& [text, key] : items) box->addItem(QString::fromUtf8(text), QString::fromLatin1(key));
  box->setMinimumWidth(min_width);
  return box;
}

// A box with no current item gives an invalid QVariant; the fallback then stands for no
// restriction.
QString data_or(const QComboBox* box, const QString& fallback) {
  const QVariant data = box->currentData();
  return data.isValid() ? data.toString() : fallback;
}

QLabel* plain(const QString& text) { return new QLabel(text); }

QString dmy(const QDate& d) { return d.toString(QStringLiteral("dd-MM-yyyy")); }

// A decimal written with "," between groups of three digits and the fraction
// digits it was typed with: 2500.50 -> 2,500.50.
QString grouped_decimal(const zel::Decimal& d) { return d.fixed(std::max(0, -d.exponent()), true); }

}  // namespace

QFrame* MainWindow::_filter_panel() {
  auto* frame = new QFrame;
  frame->setObjectName(QStringLiteral("FilterPanel"));
  f_vbox = new QVBoxLayout(frame);
  f_vbox->setContentsMargins(16, 4, 16, 12);
  f_vbox->setSpacing(8);
  auto* row1 = new QHBoxLayout;
  row1->setSpacing(8);

  // Pressing Enter in any of these boxes applies the whole panel, not just that box.
  const auto edit = [this](const QString& placeholder, int width = 110) {
    auto* box = new QLineEdit;
    box->setPlaceholderText(placeholder);
    box->setFixedWidth(width);
    connect(box, &QLineEdit::returnPressed, this, [this] { apply_filters(); });
    return box;
  };
  f_min = edit(QString::fromUtf8("Min ₹"));
  f_max = edit(QString::fromUtf8("Max ₹"));
  f_exact = edit(QString::fromUtf8("Exact ₹"));
  f_from = edit(QStringLiteral("dd-mm-yyyy"), 136);
  f_to = edit(QStringLiteral("dd-mm-yyyy"), 136);
  widgets::add_calendar(f_from, [this] { apply_filters(); });
  widgets::add_calendar(f_to, [this] { apply_filters(); });
  // Typing a bound of one's own ends a quick range's exclusive upper bound.
  for (QLineEdit* box : {f_min, f_max}) connect(box, &QLineEdit::textEdited, this, [this] { _strict = false; });

  f_ledger = choice_box(LEDGER_ITEMS, 160);
  f_prog = choice_box(PROGRESS_ITEMS, 170);
  f_status = choice_box(STATUS_ITEMS, 160);
  f_status->setToolTip(QStringLiteral("One status only - the tabs above group them (To post / In Tally / Needs attention)"));

  row1->addWidget(plain(QStringLiteral("Amount")));
  row1->addWidget(f_min);
  row1->addWidget(plain(QStringLiteral("to")));
  row1->addWidget(f_max);
  row1->addWidget(plain(QStringLiteral("or exactly")));
  row1->addWidget(f_exact);
  row1->addSpacing(14);
  row1->addWidget(plain(QStringLiteral("Date")));
  row1->addWidget(f_from);
  row1->addWidget(plain(QStringLiteral("to")));
  row1->addWidget(f_to);
  row1->addStretch(1);
  f_vbox->addLayout(row1);

  f_row2 = new QHBoxLayout;
  f_row2->setSpacing(8);
  f_row2->addWidget(f_status);
  f_row2->addWidget(f_ledger);
  f_row2->addWidget(f_prog);
  f_row2->addStretch(1);
  QPushButton* clear = widgets::button(QStringLiteral("Clear filters"), {.link = true});
  connect(clear, &QPushButton::clicked, this, [this] { clear_filters(); });
  f_row2->addWidget(clear);
  QPushButton* apply = widgets::button(QStringLiteral("Apply filters"), {.primary = true});
  connect(apply, &QPushButton::clicked, this, [this] { apply_filters(); });
  f_row2->addWidget(apply);
  f_vbox->addLayout(f_row2);

  f_quick_w = new QWidget;
  f_quick_row = new QHBoxLayout(f_quick_w);
  f_quick_row->setContentsMargins(0, 0, 0, 0);
  f_quick_row->setSpacing(6);
  f_vbox->addWidget(f_quick_w);
  _qwide = false;

  f_msg = new QLabel;
  f_msg->setObjectName(QStringLiteral("Muted"));
  // Rich text is needed for the links that linkActivated passes to _show_rest; plain messages must
  // therefore be escaped, as _fmsg_err does.
  f_msg->setTextFormat(Qt::RichText);
  connect(f_msg, &QLabel::linkActivated, this, [this](const QString& link) { _show_rest(link); });
  f_msg->setStyleSheet(QStringLiteral("color:") + theme::DEBIT + u';');
  f_msg->hide();
  f_vbox->addWidget(f_msg);

  _strict = false;
  _build_quick();
  frame->hide();
  return frame;
}

// Commas are dropped wherever they stand, so Indian and western grouping both work: "₹
// 1,00,000.50" becomes 100000.50. An empty box gives nullopt, meaning no bound, while anything
// unreadable, negative or above MAX_TYPED_AMOUNT throws ValueError for apply_filters to report.
// The limit itself is accepted.
std::optional<zel::Decimal> MainWindow::_money_in(const QString& text) {
  QString s = text;
  // Trimming comes last because removing the rupee sign can leave a space in front of the digits.
  s = s.remove(u',').remove(QChar(0x20B9)).trimmed();
  if (s.isEmpty()) return std::nullopt;
  const std::optional<zel::Decimal> value = zel::Decimal::parse(s);
  if (!value) throw zel::ValueError(QStringLiteral("not an amount: ") + text);
  // A typed "-0" passes, since it is still zero.
  if (value->is_negative() && !value->is_zero()) throw zel::ValueError(QStringLiteral("negative amount: ") + text);
  if (*value > zel::Decimal(MAX_TYPED_AMOUNT)) throw zel::ValueError(QStringLiteral("amount too large: ") + text);
  return value;
}

std::optional<QDate> MainWindow::_date_in(const QString& text) {
  const QString s = text.trimmed();
  if (s.isEmpty()) return std::nullopt;
  // Day and month of one or two digits; a four-digit year with "-", "/" or
  // "."; a two-digit year with "-" or "/" only.
  static const QRegularExpression form(QStringLiteral(R"(^(\d{1,2})([-/.])(\d{1,2})\2(\d{4}|\d{2})$)"));
  // The pattern's \2 demands the same separator twice, so "1-4-2026" matches and "1-4/2026" does
  // not.
  const QRegularExpressionMatch m = form.match(s);
  if (m.hasMatch()) {
    const QString sep = m.captured(2);
    const QString year_text = m.captured(4);
    int year = year_text.toInt();
    const bool short_year = year_text.size() == 2;
    if (!(short_year && sep == u".")) {
      // Two-digit years run from 1969 to 2068: 69 becomes 1969, 68 becomes 2068 and 26 becomes
      // 2026.
      if (short_year) year += year >= 69 ? 1900 : 2000;
      const QDate d(year, m.captured(3).toInt(), m.captured(1).toInt());
      // The pattern checks only the shape; a day that does not exist, such as 31-02-2026, fails
      // here and falls through to the throw.
      if (d.isValid()) return d;
    }
  }
  throw zel::ValueError(QStringLiteral("not a date: ") + text);
}

void MainWindow::_fmsg_err(const QString& message) {
  f_msg->setStyleSheet(QStringLiteral("color:") + theme::DEBIT + u';');
  f_msg->setText(message.toHtmlEscaped());
  f_msg->show();
}

// The boxes are read in three groups so that each failure gets its own message. A failure returns
// before the proxy or _filter is touched, so the earlier filter stays in force.
void MainWindow::apply_filters() {
  std::optional<zel::Decimal> amin, amax, exact;
  std::optional<QDate> dfrom, dto;
  try {
    amin = _money_in(f_min->text());
    amax = _money_in(f_max->text());
  } catch (const zel::ValueError&) {
    _fmsg_err(QStringLiteral("Amounts: numbers only, e.g. 1,000 or 2500.50"));
    return;
  }
  try {
    exact = _money_in(f_exact->text());
  } catch (const zel::ValueError&) {
    _fmsg_err(QStringLiteral("Exact amount: numbers only"));
    return;
  }
  try {
    dfrom = _date_in(f_from->text());
    dto = _date_in(f_to->text());
  } catch (const zel::ValueError&) {
    _fmsg_err(QStringLiteral("Dates: dd-mm-yyyy, e.g. 01-04-2026"));
    return;
  }
  // Bounds typed in reverse are exchanged rather than refused: 2500.50 to 1000 becomes 1,000 to
  // 2,500.50, and the boxes are rewritten to match. The commas do no harm, as _money_in removes
  // them on the next reading.
  if (amin && amax && *amin > *amax) {
    std::swap(amin, amax);
    f_min->setText(grouped_decimal(*amin));
    f_max->setText(grouped_decimal(*amax));
  }
  if (dfrom && dto && *dfrom > *dto) std::swap(dfrom, dto);
  f_msg->hide();

  // "Any status" undoes a single status chosen here, not a chip group.
  const QString st = data_or(f_status, QStringLiteral("all"));
  // With "all" chosen and the proxy on a chip group, this block is skipped and the group stays.
  // With "all" chosen over a single status, or with any single status chosen, the proxy takes the
  // new key, and its chip is checked if it has one.
  if (st != u"all" || !rows::group(proxy->status)) {
    if (const auto it = chip_btns.find(st); it != chip_btns.end()) it->second->setChecked(true);
    proxy->status = st;
  }
  // The status is not among these fields, so it has to be on the proxy before this call. The upper
  // bound is exclusive only if a quick range left _strict set and a maximum is really present.
  _filter({.amin = amin,
           .amax = amax,
           .amax_strict = _strict && amax.has_value(),
           .exact = exact,
           .dfrom = dfrom,
           .dto = dto,
           .ledger = data_or(f_ledger, QStringLiteral("any")),
           .prog = data_or(f_prog, QStringLiteral("any"))});
}

// Reads the filter in force, not the amount and date boxes, so edits there that were not applied
// do not show. An unrestricted filter gives an empty list.
QStringList MainWindow::_adv_desc() {
  QStringList out;
  const rows::Filter& p = *proxy;
  if (p.exact) out << QString::fromUtf8("amount ₹") + rows::money(p.exact);
  if (p.amin || p.amax)
    out << QStringLiteral("amount ") + rows::money(p.amin) + QString::fromUtf8(" – ") +
               (p.amax ? rows::money(p.amax) : QStringLiteral("any"));
  if (p.dfrom || p.dto) {
    // An open end is shown as an ellipsis, so a start date alone reads "dates 01-04-2026 to …".
    const QString none = QString::fromUtf8("…");
    out << QStringLiteral("dates ") + (p.dfrom ? dmy(*p.dfrom) : none) + QStringLiteral(" to ") +
               (p.dto ? dmy(*p.dto) : none);
  }
  if (p.ledger != u"any") out << (p.ledger == u"set" ? QStringLiteral("ledger assigned") : QStringLiteral("no ledger yet"));
  if (p.prog != u"any") {
    // The key itself serves as the label if PROGRESS has no entry for it.
    QString label = p.prog;
    for (const auto& [key, text] : rows::Rows::PROGRESS)
      if (key == p.prog) label = text;
    out << (p.prog == u"notdone" ? QStringLiteral("not posted") : label.toLower());
  }
  // Chip groups are left out; only a single status is described here.
  if (p.status != u"all" && !rows::group(p.status)) {
    const QString text = f_status->currentText();
    out << QStringLiteral("status ") + (text.isEmpty() ? p.status : text).toLower();
  }
  return out;
}

}  // namespace app::main
