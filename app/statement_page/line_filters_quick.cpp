/*
 * Turns a saved list of rupee break points into a row of clickable amount bands, and lets the user
 * edit that list. A band chip fills the amount boxes and then runs the same filtering as typed
 * amounts. An accepted edit goes to the settings first, and the row is then rebuilt from them, so
 * the settings stay the one source of the bands. After a posting run the register is narrowed to
 * what is not done, and a message counts the lines that only the amount bounds still hide.
 */
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayoutItem>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <cmath>
#include <set>

#include "app/rows/rows.h"
#include "app/services/notices.h"
#include "app/services/preferences.h"
#include "app/services/prompts.h"
#include "app/services/shell.h"
#include "app/statement_page/line_filters_quick.h"
#include "app/statement_page/line_table.h"
#include "app/theme/theme.h"
#include "app/widgets/buttons.h"
#include "app/widgets/flow_layout.h"

// The quick amount ranges of the filter panel, their editor, and the view the
// register switches to after a posting run.
namespace app::statement_page {

namespace {

constexpr std::size_t MAX_BREAKS = 12;
// Quick amount-range break points, whole rupees, ascending.
constexpr std::array<long long, 6> DEFAULT_BREAKS = {100, 500, 1000, 5000, 10000, 50000};

std::vector<long long> default_breaks() { return {DEFAULT_BREAKS.begin(), DEFAULT_BREAKS.end()}; }

// A stored break point as a whole number; none when it is no usable number.
std::optional<long long> stored_break(const nlohmann::ordered_json& v) {
  if (v.is_number_integer()) {
    // Widened before the range check, so a huge unsigned value is refused instead of wrapping to a
    // negative one.
    const long double x = v.is_number_unsigned() ? static_cast<long double>(v.get<unsigned long long>())
                                                 : static_cast<long double>(v.get<long long>());
    if (std::fabs(x) > MAX_TYPED_AMOUNT) return std::nullopt;
    return static_cast<long long>(x);
  }
  if (v.is_number_float()) {
    const double x = v.get<double>();
    // NaN compares false with everything, so the range test alone would let it through.
    if (!std::isfinite(x) || std::fabs(x) > MAX_TYPED_AMOUNT) return std::nullopt;
    return static_cast<long long>(std::trunc(x));
  }
  if (v.is_string()) {
    // Fourteen digits are enough for MAX_TYPED_AMOUNT itself and too few to overflow the
    // conversion below.
    static const QRegularExpression whole(QStringLiteral(R"(^\s*[+-]?\d{1,14}\s*$)"));
    const QString text = QString::fromStdString(v.get<std::string>());
    if (!whole.match(text).hasMatch()) return std::nullopt;
    const long long x = text.trimmed().toLongLong();
    if (std::llabs(x) > MAX_TYPED_AMOUNT) return std::nullopt;
    return x;
  }
  return std::nullopt;
}

// A typed break point cut toward zero; none when it is no finite number in range.
std::optional<long long> typed_break(QString piece) {
  piece = piece.remove(QChar(0x20B9)).trimmed();
  const std::optional<zel::Decimal> d = zel::Decimal::parse(piece);
  if (!d || d->abs() > zel::Decimal(MAX_TYPED_AMOUNT)) return std::nullopt;
  zel::Decimal whole = d->quantize(0);
  // If quantize rounds away from zero, one step is taken back: 99.6 made 100 becomes 99, and -99.6
  // made -100 becomes -99.
  if (whole.abs() > d->abs()) whole = whole - zel::Decimal(d->is_negative() ? -1 : 1);
  return whole.fixed(0).toLongLong();
}

// How many lines the register shows under the proxy's filters without its
// amount bounds: what dropping the amount filter will show.
int rows_without_amounts(const rows::Filter& proxy, rows::Rows* model) {
  // A separate filter over the same model does the counting, so the grid's own proxy is not
  // disturbed. The amount criteria are left out on purpose; any other criterion added to the
  // filter must be copied here too, or the count will include lines hidden for another reason.
  rows::Filter probe;
  probe.status = proxy.status;
  probe.dir = proxy.dir;
  probe.text = proxy.text;
  probe.dfrom = proxy.dfrom;
  probe.dto = proxy.dto;
  probe.ledger = proxy.ledger;
  probe.prog = proxy.prog;
  probe.show_deleted = proxy.show_deleted;
  probe.setSourceModel(model);
  return probe.rowCount();
}

}  // namespace

QString thousands(long long value) {
  QString digits = QString::number(std::llabs(value));
  // Works from the right so earlier insertions don't shift later positions: 1234567 gets commas at
  // 4, then 1. Stopping above 0 keeps 100 from becoming ",100".
  for (int i = digits.size() - 3; i > 0; i -= 3) digits.insert(i, u',');
  return value < 0 ? QStringLiteral("-") + digits : digits;
}

QString short_break(long long value) {
  if (value >= 1000 && value % 1000 == 0) return QString::number(value / 1000) + u'k';
  return thousands(value);
}

QString band_label(std::optional<long long> lo, std::optional<long long> hi) {
  const QString rupee = QString::fromUtf8("₹");
  // Examples: none and 100 give "< ₹100", 1000 and 5000 give "₹1k–5k", 50000 and none give ">
  // ₹50k".
  if (!lo && hi) return QStringLiteral("< ") + rupee + short_break(*hi);
  if (lo && !hi) return QStringLiteral("> ") + rupee + short_break(*lo);
  if (lo && hi) return rupee + short_break(*lo) + QChar(0x2013) + short_break(*hi);
  return {};
}

// Never returns an empty list, which _build_quick relies on for front() and back(). One unreadable
// entry discards the whole saved list for the defaults, while zero and negative entries are merely
// skipped. The set sorts and removes duplicates: 5000, 0, 100, 100 gives 100, 5000.
std::vector<long long> LineTable::_breaks() {
  const auto it = _prefs.settings.find("amount_breaks");
  if (it == _prefs.settings.end() || !it->is_array() || it->empty()) return default_breaks();
  std::set<long long> values;
  for (const auto& v : *it) {
    const std::optional<long long> x = stored_break(v);
    if (!x) return default_breaks();
    if (*x > 0) values.insert(*x);
  }
  if (values.empty()) return default_breaks();
  return {values.begin(), values.end()};
}

void LineTable::_build_quick() {
  // The layout hands over the item but not its widget, so each is disposed of separately. Widgets
  // go by deleteLater because a rebuild can start from the click of the "Edit ranges…" button,
  // which is itself in this row.
  while (QLayoutItem* item = _f_quick_row->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  auto* title = new QLabel(QStringLiteral("Quick"));
  title->setObjectName(QStringLiteral("Muted"));
  _f_quick_row->addWidget(title);

  const std::vector<long long> breaks = _breaks();
  std::vector<std::pair<std::optional<long long>, std::optional<long long>>> bands;
  // The open ends make one band more than there are break points: the six defaults give seven
  // chips.
  bands.emplace_back(std::nullopt, breaks.front());
  for (std::size_t i = 1; i < breaks.size(); ++i) bands.emplace_back(breaks[i - 1], breaks[i]);
  bands.emplace_back(breaks.back(), std::nullopt);
  for (const auto& [lo, hi] : bands) {
    QPushButton* chip = widgets::button(band_label(lo, hi), {.chip = true});
    connect(chip, &QPushButton::clicked, this, [this, lo = lo, hi = hi] { quick_range(lo, hi); });
    _f_quick_row->addWidget(chip);
  }
  QPushButton* custom = widgets::button(QString::fromUtf8("Custom…"), {.chip = true});
  connect(custom, &QPushButton::clicked, this, [this] {
    _f_min->setFocus();
    _f_min->selectAll();
  });
  _f_quick_row->addWidget(custom);
  _f_quick_row->addStretch();
  QPushButton* edit = widgets::button(QString::fromUtf8("Edit ranges…"), {.link = true});
  connect(edit, &QPushButton::clicked, this, [this] { edit_ranges(); });
  _f_quick_row->addWidget(edit);
  _tighten_filters();
}

void LineTable::edit_ranges() {
  QStringList current;
  // Plain digits, not thousands(): the comma separates break points here, so a grouped 1,000 would
  // be read back as 1 and 000.
  for (long long b : _breaks()) current << QString::number(b);
  const std::optional<QString> answer =
      services::prompts().text(&_shell.window_widget(), {.title = QStringLiteral("Quick amount ranges"),
                            .label = QString::fromUtf8("Break points in ₹, separated by commas:"),
                            .initial = current.join(QStringLiteral(", "))});
  if (!answer) return;
  std::set<long long> values;
  for (const QString& piece : answer->split(u',')) {
    if (piece.trimmed().isEmpty()) continue;
    const std::optional<long long> x = typed_break(piece);
    if (!x) {
      _notices.error(QStringLiteral("Enter whole rupee amounts separated by commas, e.g. 100, 500, 1000, 5000"));
      return;
    }
    values.insert(*x);
  }
  // The set is ascending, so its first value is the lowest, and a single zero or negative entry
  // refuses the whole answer. Amounts are already cut by now: 0.5 counts as 0.
  if (values.empty() || *values.begin() <= 0) {
    _notices.error(QStringLiteral("Enter at least one amount above zero."));
    return;
  }
  auto stored = nlohmann::ordered_json::array();
  for (long long x : values) {
    // Past the limit the largest break points are dropped, since the set runs upward.
    if (stored.size() == MAX_BREAKS) break;
    stored.push_back(x);
  }
  _prefs.settings["amount_breaks"] = stored;
  _prefs.save();
  _build_quick();
}

void LineTable::quick_range(std::optional<long long> lo, std::optional<long long> hi) {
  _f_exact->clear();
  _f_min->setText(lo ? thousands(*lo) : QString());
  _f_max->setText(hi ? thousands(*hi) : QString());
  // With the upper bound excluded, a line of exactly 500 stays out of the 100–500 band and is left
  // to the one starting at 500.
  _strict = hi.has_value();
  apply_filters();
}

void LineTable::_after_post() {
  // findData gives -1 for a missing entry; the first entry is then chosen instead of none.
  _f_prog->setCurrentIndex(std::max(0, _f_prog->findData(QStringLiteral("notdone"))));
  // Not cleared with its signals blocked: the box's clear button would stay on an empty box.
  clear_search();
  _filter({.text = QString(), .prog = QStringLiteral("notdone")});
  if (!_proxy->amin && !_proxy->amax && !_proxy->exact) return;
  // The proxy must already be on "notdone", because the probe copies its criteria. With 40 such
  // lines in total and 25 inside the amount range, the message offers 15.
  const int extra = rows_without_amounts(*_proxy, _model) - _proxy->rowCount();
  if (extra <= 0) return;
  const QString range = _proxy->dfrom && _proxy->dto
                            ? QStringLiteral(" between ") + _proxy->dfrom->toString(QStringLiteral("dd-MM-yyyy")) +
                                  QStringLiteral(" and ") + _proxy->dto->toString(QStringLiteral("dd-MM-yyyy"))
                            : QString();
  _f_msg->setStyleSheet(QStringLiteral("color:") + theme::INFO + u';');
  _f_msg->setText(QString::number(extra) + QStringLiteral(" more line(s)") + range +
                 QStringLiteral(" outside the amount range are not posted yet. <a href='rest' style='color:") +
                 theme::INFO + QStringLiteral("'>Show them</a>"));
  _f_msg->show();
  // The Filters button may have hidden the panel, so it is opened along with the message.
  _fpanel->show();
}

// Empties just the amount boxes before filtering again; the progress and date boxes keep what they
// hold.
void LineTable::_show_rest(const QString&) {
  _f_min->clear();
  _f_max->clear();
  _f_exact->clear();
  _strict = false;
  apply_filters();
}

}  // namespace app::statement_page
