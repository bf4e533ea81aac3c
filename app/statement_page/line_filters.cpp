/*
 * Builds the filter panel, reads what was typed or chosen in it and turns that into one change of
 * the register's filter. Enter in a box, a calendar's callback and the apply button lead to
 * apply_filters, which parses through _money_in and _date_in and hands the result to _filter;
 * clear_filters ends in the same call with neutral values. The filter in force is kept in _proxy,
 * and _adv_desc describes it from there. _filter_panel has to run before apply_filters, which uses
 * the boxes without testing that they exist.
 */
#include <QBoxLayout>
#include <QButtonGroup>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

#include "app/rows/money.h"
#include "app/rows/rows.h"
#include "app/services/preferences.h"
#include "app/statement_page/line_filters_quick.h"
#include "app/statement_page/line_table.h"
#include "app/theme/theme.h"
#include "app/widgets/buttons.h"
#include "app/widgets/calendars.h"
#include "app/widgets/date_box.h"
#include "app/widgets/flow_layout.h"
#include "zel/errors.h"

// The filter panel under the register bar: amount and date boxes, status,
// ledger and progress choices, the quick ranges and a message line. Nothing
// there filters until the panel is applied.
namespace app::statement_page {

namespace {

using Item = std::pair<const char*, const char*>;  // shown text, filter key

// _money_in refuses an amount with more fraction digits than this; exactly 28 still pass.
constexpr int MAX_FRACTION_DIGITS = 28;

// The keys are compared as text with _proxy->status and looked up in _chip_btns, so a key changed
// here has to change there too. The neutral choice stays first, because clear_filters goes back to
// index 0.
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

// The key travels as the item's data, which data_or reads back, so a shown text can change without
// touching the filter. Qt makes the first item added the current one, so a new box starts on its
// neutral choice.
template <std::size_t N>
QComboBox* choice_box(const Item (&items)[N], int min_width) {
  auto* box = new QComboBox;
  for (const auto& [text, key] : items) box->addItem(QString::fromUtf8(text), QString::fromLatin1(key));
  box->setMinimumWidth(min_width);
  return box;
}

// A box with no current item has no valid data and gives the fallback.
QString data_or(const QComboBox* box, const QString& fallback) {
  const QVariant data = box->currentData();
  return data.isValid() ? data.toString() : fallback;
}

QLabel* plain(const QString& text) { return new QLabel(text); }

QString dmy(const QDate& d) { return d.toString(QStringLiteral("dd-MM-yyyy")); }

// A decimal written with "," between groups of three digits and the fraction
// digits it was typed with: 2500.50 -> 2,500.50.
QString grouped_decimal(const zel::Decimal& d) { return d.fixed(std::max(0, -d.exponent()), true); }

// The fallback also covers settings that are not an object and a value that is not text.
QString config_text(const nlohmann::ordered_json& map, const char* key, const QString& fallback) {
  if (!map.is_object()) return fallback;
  const auto it = map.find(key);
  return it != map.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : fallback;
}

}  // namespace

// The frame is returned hidden and without a parent, so the caller has to place it in a layout or
// give it one. The boxes stay reachable through the _f_ members, which the other methods read.
QFrame* LineTable::_filter_panel() {
  auto* frame = new QFrame;
  frame->setObjectName(QStringLiteral("FilterPanel"));
  _f_vbox = new QVBoxLayout(frame);  // margins and spacing: _tighten_filters

  // Boxes keep their width while there is room and give some of it up in a
  // window too narrow for a whole row.
  const auto edit = [this](const QString& placeholder, int width, int least) {
    auto* box = new QLineEdit;
    box->setPlaceholderText(placeholder);
    box->setMinimumWidth(least);
    box->setMaximumWidth(width);
    connect(box, &QLineEdit::returnPressed, this, [this] { apply_filters(); });
    return box;
  };
  _f_min = edit(QString::fromUtf8("Min ₹"), 110, 84);
  _f_max = edit(QString::fromUtf8("Max ₹"), 110, 84);
  _f_exact = edit(QString::fromUtf8("Exact ₹"), 110, 84);
  const auto date = [this] {
    auto* box = new widgets::DateBox;
    box->setPlaceholderText(QStringLiteral("dd-mm-yyyy"));
    connect(box, &QLineEdit::returnPressed, this, [this] { apply_filters(); });
    return box;
  };
  _f_from = date();
  _f_to = date();
  widgets::add_calendar(_f_from, [this] { apply_filters(); });
  widgets::add_calendar(_f_to, [this] { apply_filters(); });
  // Typing a bound of one's own ends a quick range's exclusive upper bound.
  for (QLineEdit* box : {_f_min, _f_max}) connect(box, &QLineEdit::textEdited, this, [this] { _strict = false; });

  _f_ledger = choice_box(LEDGER_ITEMS, 160);
  _f_prog = choice_box(PROGRESS_ITEMS, 170);
  _f_status = choice_box(STATUS_ITEMS, 160);
  _f_status->setToolTip(QStringLiteral("One status only - the tabs above group them (To post / In Tally / Needs attention)"));

  // The amounts and the dates, side by side or the dates on a line of their own.
  const auto group = [](std::initializer_list<QWidget*> parts) {
    auto* box = new QWidget;
    // Maximum stops a group from growing past its own size, so the labels stay next to their boxes
    // and spare width is left outside the group.
    box->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    for (QWidget* part : parts) row->addWidget(part);
    return box;
  };
  _f_row1 = new widgets::FlowLayout(nullptr, 30, 8);
  _f_row1->addWidget(group({plain(QStringLiteral("Amount")), _f_min, plain(QStringLiteral("to")), _f_max,
                            plain(QStringLiteral("or exactly")), _f_exact}));
  _f_row1->addWidget(group({plain(QStringLiteral("Date")), _f_from, plain(QStringLiteral("to")), _f_to}));
  _f_vbox->addLayout(_f_row1);

  // The choices, then the buttons at the right end of the row or of a line of their own.
  _f_row2 = new widgets::FlowLayout(nullptr, 8, 8);
  _f_row2->addWidget(_f_status);
  _f_row2->addWidget(_f_ledger);
  _f_row2->addWidget(_f_prog);
  auto* buttons = new QWidget;
  buttons->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  auto* buttons_row = new QHBoxLayout(buttons);
  buttons_row->setContentsMargins(0, 0, 0, 0);
  buttons_row->setSpacing(8);
  buttons_row->addStretch(1);
  QPushButton* clear = widgets::button(QStringLiteral("Clear filters"), {.link = true});
  connect(clear, &QPushButton::clicked, this, [this] { clear_filters(); });
  buttons_row->addWidget(clear);
  QPushButton* apply = widgets::button(QStringLiteral("Apply filters"), {.primary = true});
  connect(apply, &QPushButton::clicked, this, [this] { apply_filters(); });
  buttons_row->addWidget(apply);
  _f_row2->addWidget(buttons);
  _f_vbox->addLayout(_f_row2);

  _f_quick_w = new QWidget;
  // The chips carry room of their own above and below.
  _f_quick_row = new widgets::FlowLayout(_f_quick_w, 6, 0);
  _f_quick_row->setContentsMargins(0, 0, 0, 0);
  _f_vbox->addWidget(_f_quick_w);
  _qwide = false;

  _f_msg = new QLabel;
  _f_msg->setObjectName(QStringLiteral("Muted"));
  // Rich text lets a message carry links, whose target goes to _show_rest when clicked.
  _f_msg->setTextFormat(Qt::RichText);
  connect(_f_msg, &QLabel::linkActivated, this, [this](const QString& link) { _show_rest(link); });
  _f_msg->setStyleSheet(QStringLiteral("color:") + theme::DEBIT + u';');
  _f_msg->hide();
  _f_vbox->addWidget(_f_msg);

  _strict = false;
  _build_quick();  // then spaces the panel for the window's height
  frame->hide();
  return frame;
}

// Empty text means no bound and gives none, while text that is no usable amount throws ValueError.
// Commas go wherever they stand, so "₹ 1,00,000" and "100,000" both give 100000; trimming comes
// last because taking off the rupee sign can leave a space in front.
std::optional<zel::Decimal> LineTable::_money_in(const QString& text) {
  QString s = text;
  s = s.remove(u',').remove(QChar(0x20B9)).trimmed();
  if (s.isEmpty()) return std::nullopt;
  const std::optional<zel::Decimal> value = zel::Decimal::parse(s);
  if (!value) throw zel::ValueError(QStringLiteral("not an amount: ") + text);
  // A minus sign on zero is let through; -5 is refused.
  if (value->is_negative() && !value->is_zero()) throw zel::ValueError(QStringLiteral("negative amount: ") + text);
  if (*value > zel::Decimal(MAX_TYPED_AMOUNT)) throw zel::ValueError(QStringLiteral("amount too large: ") + text);
  // A swapped bound is written back with all its fraction digits.
  if (value->exponent() < -MAX_FRACTION_DIGITS)
    throw zel::ValueError(QStringLiteral("too many decimals: ") + text);
  return value;
}

// Empty text gives none, an open end of the range. The pattern's \2 asks for the same separator
// twice, so 01-04/2026 is refused.
std::optional<QDate> LineTable::_date_in(const QString& text) {
  const QString s = text.trimmed();
  if (s.isEmpty()) return std::nullopt;
  // Day and month of one or two digits; a four-digit year with "-", "/" or
  // "."; a two-digit year with "-" or "/" only.
  static const QRegularExpression form(QStringLiteral(R"(^(\d{1,2})([-/.])(\d{1,2})\2(\d{4}|\d{2})$)"));
  const QRegularExpressionMatch m = form.match(s);
  if (m.hasMatch()) {
    const QString sep = m.captured(2);
    const QString year_text = m.captured(4);
    int year = year_text.toInt();
    const bool short_year = year_text.size() == 2;
    // 1/4/26 goes on to become 1 April 2026, while 1.4.26 matches the pattern but falls through to
    // the error below, as does an impossible day such as 31-02-2026.
    if (!(short_year && sep == u".")) {
      // Two-digit years run from 1969 to 2068: 69 becomes 1969 and 68 becomes 2068.
      if (short_year) year += year >= 69 ? 1900 : 2000;
      const QDate d(year, m.captured(3).toInt(), m.captured(1).toInt());
      if (d.isValid()) return d;
    }
  }
  throw zel::ValueError(QStringLiteral("not a date: ") + text);
}

// The label renders rich text, so the message is escaped to show its characters as they are.
void LineTable::_fmsg_err(const QString& message) {
  _f_msg->setStyleSheet(QStringLiteral("color:") + theme::DEBIT + u';');
  _f_msg->setText(message.toHtmlEscaped());
  _f_msg->show();
}

void LineTable::apply_filters() {
  std::optional<zel::Decimal> amin, amax, exact;
  std::optional<QDate> dfrom, dto;
  // Every box is parsed before the filter is touched, so a wrong entry shows its message and
  // leaves the filter in force as it was. The separate try blocks let the message say which kind
  // of box is wrong.
  try {
    amin = _money_in(_f_min->text());
    amax = _money_in(_f_max->text());
  } catch (const zel::ValueError&) {
    _fmsg_err(QStringLiteral("Amounts: numbers only, e.g. 1,000 or 2500.50"));
    return;
  }
  try {
    exact = _money_in(_f_exact->text());
  } catch (const zel::ValueError&) {
    _fmsg_err(QStringLiteral("Exact amount: numbers only"));
    return;
  }
  try {
    dfrom = _date_in(_f_from->text());
    dto = _date_in(_f_to->text());
  } catch (const zel::ValueError&) {
    _fmsg_err(QStringLiteral("Dates: dd-mm-yyyy, e.g. 01-04-2026"));
    return;
  }
  // Bounds typed the wrong way round are exchanged and shown so: 5000 to 1000 becomes 1,000 to
  // 5,000. Both must be present, as a single bound has no order.
  if (amin && amax && *amin > *amax) {
    std::swap(amin, amax);
    _f_min->setText(grouped_decimal(*amin));
    _f_max->setText(grouped_decimal(*amax));
  }
  // Only the filter gets the dates in order; the boxes keep them as typed.
  if (dfrom && dto && *dfrom > *dto) std::swap(dfrom, dto);
  _f_msg->hide();

  // "Any status" undoes a single status chosen here, not a chip group.
  const QString st = data_or(_f_status, QStringLiteral("all"));
  // With "Any status" chosen, a group such as a tab sets is kept, while a single status in force
  // goes back to "all". A single status chosen here replaces either one, and its chip is checked
  // when it has one.
  if (st != u"all" || !rows::group(_proxy->status)) {
    if (const auto it = _chip_btns.find(st); it != _chip_btns.end()) it->second->setChecked(true);
    _proxy->status = st;
  }
  // The status was already written to the proxy above, so this call carries the rest of the panel.
  // The strict flag counts only while there is an upper bound.
  _filter({.amin = amin,
           .amax = amax,
           .amax_strict = _strict && amax.has_value(),
           .exact = exact,
           .dfrom = dfrom,
           .dto = dto,
           .ledger = data_or(_f_ledger, QStringLiteral("any")),
           .prog = data_or(_f_prog, QStringLiteral("any"))});
}

// Gives one phrase for each condition in force, and an empty list when there is none. It reads the
// proxy rather than the boxes, so text typed but not yet applied is not described.
QStringList LineTable::_adv_desc() {
  QStringList out;
  const rows::Filter& p = *_proxy;
  if (p.exact) out << QString::fromUtf8("amount ₹") + rows::money(p.exact);
  if (p.amin || p.amax)
    out << QStringLiteral("amount ") + rows::money(p.amin) + QString::fromUtf8(" – ") +
               (p.amax ? rows::money(p.amax) : QStringLiteral("any"));
  if (p.dfrom || p.dto) {
    const QString none = QString::fromUtf8("…");
    out << QStringLiteral("dates ") + (p.dfrom ? dmy(*p.dfrom) : none) + QStringLiteral(" to ") +
               (p.dto ? dmy(*p.dto) : none);
  }
  if (p.ledger != u"any") out << (p.ledger == u"set" ? QStringLiteral("ledger assigned") : QStringLiteral("no ledger yet"));
  if (p.prog != u"any") {
    // The key itself is shown when PROGRESS has no label for it.
    QString label = p.prog;
    for (const auto& [key, text] : rows::Rows::PROGRESS)
      if (key == p.prog) label = text;
    out << (p.prog == u"notdone" ? QStringLiteral("not posted") : label.toLower());
  }
  // A status group is left out; a single status takes its wording from the box, or its key when
  // the box shows no text.
  if (p.status != u"all" && !rows::group(p.status)) {
    const QString text = _f_status->currentText();
    out << QStringLiteral("status ") + (text.isEmpty() ? p.status : text).toLower();
  }
  return out;
}

void LineTable::clear_search() {
  if (!_search || _search->text().isEmpty()) return;
  _search->clear();
}

// Sets the controls back first and then sends one change that also covers the direction and the
// search text, which apply_filters does not pass on. The controls tested for null may not have
// been built yet.
void LineTable::clear_filters() {
  if (_search) _search->clear();
  if (_dirs)
    for (auto* b : _dirs->buttons())
      if (b->property("key").toString() == u"all") b->setChecked(true);
  if (const auto all = _chip_btns.find(QStringLiteral("all")); all != _chip_btns.end() && all->second) all->second->setChecked(true);
  for (QLineEdit* box : {_f_min, _f_max, _f_exact, _f_from, _f_to})
    if (box) box->clear();
  if (_f_ledger) _f_ledger->setCurrentIndex(0);
  if (_f_status) _f_status->setCurrentIndex(0);
  const QString prog =
      config_text(_prefs.settings, "start_view", QStringLiteral("todo")) == u"todo" ? QStringLiteral("notdone") : QStringLiteral("any");
  if (_f_prog) {
    // findData gives -1 for an unknown key, which would leave the box blank, so the first choice
    // is taken instead.
    const int at = _f_prog->findData(prog);
    _f_prog->setCurrentIndex(at < 0 ? 0 : at);
  }
  _strict = false;
  rows::FilterChange change;
  change.status = QStringLiteral("all");
  change.dir = QStringLiteral("all");
  change.text = QString();
  change.amin = rows::NO_AMOUNT;
  change.amax = rows::NO_AMOUNT;
  change.amax_strict = false;
  change.exact = rows::NO_AMOUNT;
  change.dfrom = rows::NO_DATE;
  change.dto = rows::NO_DATE;
  change.ledger = QStringLiteral("any");
  change.prog = prog;
  _filter(change);
}

}  // namespace app::statement_page
