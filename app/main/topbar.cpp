#include <QBoxLayout>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <array>
#include <numeric>

#include "app/main/demo_tally.h"
#include "app/main/main_window.h"
#include "app/main/window_tables.h"
#include "app/tally_session/tally_session.h"
#include "app/theme/theme.h"
#include "app/widgets/name_box.h"

// The top bar lays out the page's title, the Tally session's boxes (Client ›
// Company › Bank ledger) and connection pill, and the light/dark button.
namespace app::main {

namespace {

// Each box asks for its whole name; short of room it keeps this many letters
// of it, fewer where the bar is narrow still. A shorter name is kept whole.
constexpr int NAME_LETTERS = 16;
constexpr int NAME_LETTERS_NARROW = 10;

// The theme button's words: the theme a press turns to.
QString theme_words() {
  return theme::MODE == QLatin1String("light") ? QStringLiteral("\u263E Dark") : QStringLiteral("\u2600 Light");
}

// The width `widget` would ask for showing `text` in place of its own.
int width_with(const QWidget* widget, const QString& own, const QString& text) {
  const QFontMetrics metrics = widget->fontMetrics();
  return widget->sizeHint().width() - metrics.horizontalAdvance(own) + metrics.horizontalAdvance(text);
}

// Fits the bar again when its room or what it holds changes: a resize, or a
// chip or box asking for another width.
class TopBarWatch : public QObject {
 public:
  TopBarWatch(QWidget* bar, MainWindow& window) : QObject(bar), window_(window) { bar->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest) window_.fit_top_bar();
    return false;
  }

 private:
  MainWindow& window_;
};

}  // namespace

QFrame* MainWindow::build_topbar() {
  auto* bar = new QFrame;
  bar->setObjectName(QStringLiteral("TopBar"));
  _frame.top_bar = bar;
  auto* layout = new QHBoxLayout(bar);
  layout->setContentsMargins(20, 8, 16, 8);
  layout->setSpacing(10);

  _frame.page_title = new QLabel(QStringLiteral("Statement"));
  _frame.page_title->setObjectName(QStringLiteral("PageTitle"));
  // As wide as the widest page's name: the boxes after it stay in their
  // places from page to page.
  _frame.page_title->ensurePolished();
  int widest = 0;
  for (const NavItem& item : NAV_ITEMS)
    widest = std::max(widest, _frame.page_title->fontMetrics().horizontalAdvance(item.title));
  _frame.page_title->setMinimumWidth(widest);
  layout->addWidget(_frame.page_title);
  layout->addSpacing(18);

  const tally_session::TallySession& tally = tally_session();
  const std::pair<QString, QComboBox*> entries[] = {
      {QStringLiteral("Client"), tally.client_box()},
      {QStringLiteral("Company"), tally.company_box()},
      {QStringLiteral("Bank ledger"), tally.ledger_box()}};
  for (int k = 0; k < 3; ++k) {
    if (k > 0) {
      auto* separator = new QLabel(QStringLiteral("\u203A"));
      separator->setObjectName(QStringLiteral("CrumbSep"));
      layout->addWidget(separator);
    }
    auto* caption = new QLabel(entries[k].first);
    caption->setObjectName(QStringLiteral("TopBarLabel"));
    _frame.ctx_labels.append(caption);
    layout->addWidget(caption);
    // Each box asks for its whole name; short of room it keeps at least a
    // narrow bar's letters of it (the fit gives it more where there is room).
    entries[k].second->setMinimumContentsLength(NAME_LETTERS_NARROW);
    layout->addWidget(entries[k].second);
  }
  layout->addStretch(1);

  QPushButton* conn = tally.conn_pill();
  if (QLabel* demo = demo_tally::mark_if_running()) {
    _frame.demo_mark = demo;
    // The mark sits close to the chip it speaks of.
    auto* chip = new QHBoxLayout;
    chip->setSpacing(3);
    chip->addWidget(demo);
    chip->addWidget(conn);
    layout->addLayout(chip);
  } else {
    layout->addWidget(conn);
  }

  _frame.theme_btn = new QPushButton;
  _frame.theme_btn->setObjectName(QStringLiteral("ThemeBtn"));
  _frame.theme_btn->setCursor(Qt::PointingHandCursor);
  _frame.theme_btn->setToolTip(QStringLiteral("Light / dark theme (Ctrl+Shift+L)"));
  connect(_frame.theme_btn, &QPushButton::clicked, this, [this] {
    set_theme(theme::MODE == QLatin1String("dark") ? QStringLiteral("light") : QStringLiteral("dark"));
  });
  layout->addWidget(_frame.theme_btn);

  theme_label();
  new TopBarWatch(bar, *this);
  return bar;
}

void MainWindow::fit_top_bar() {
  QFrame* bar = _frame.top_bar;
  QLayout* layout = bar ? bar->layout() : nullptr;
  if (!layout || !_frame.theme_btn) return;
  const tally_session::TallySession& tally = tally_session();
  const std::array<widgets::NameBox*, 3> boxes = {static_cast<widgets::NameBox*>(tally.client_box()),
                                                  static_cast<widgets::NameBox*>(tally.company_box()),
                                                  static_cast<widgets::NameBox*>(tally.ledger_box())};
  const QString shown = _frame.theme_btn->text();
  const QString words = theme_words();
  // What each step gives up, in pixels, measured with the words of the moment.
  const int steps[] = {
      width_with(_frame.theme_btn, shown, words) - width_with(_frame.theme_btn, shown, words.left(1)),
      _frame.demo_mark ? width_with(_frame.demo_mark, _frame.demo_mark->text(), demo_tally::mark_words()) -
                             width_with(_frame.demo_mark, _frame.demo_mark->text(), demo_tally::mark_short_words())
                       : 0,
  };
  // The least width of the bar's other parts with every word, from the
  // layout's least width now less the names'. The layout was brought up to
  // date before this is called (a layout request reaches the layout before
  // this watch); invalidating it here would post the next request and keep
  // the window busy for ever.
  int others = layout->minimumSize().width();
  for (const widgets::NameBox* box : boxes) others -= layout->itemAt(layout->indexOf(box))->minimumSize().width();
  for (int step = 0; step < std::min(_frame.top_bar_level, 2); ++step) others += steps[step];
  const auto letters = [](int level) { return level >= 3 ? NAME_LETTERS_NARROW : NAME_LETTERS; };
  const auto least_names = [&boxes](int kept) {
    return std::accumulate(boxes.begin(), boxes.end(), 0,
                           [kept](int sum, const widgets::NameBox* box) { return sum + box->least_width(kept); });
  };
  int level = 0;
  while (level < 3 && others + least_names(letters(level)) > bar->width()) {
    if (level < 2) others -= steps[level];
    ++level;
  }
  if (level != _frame.top_bar_level) {
    _frame.top_bar_level = level;
    theme_label();
    if (_frame.demo_mark)
      _frame.demo_mark->setText(level >= 2 ? demo_tally::mark_short_words() : demo_tally::mark_words());
  }
  // The names share what is left: the longest give up letters first, so a
  // short name is not cut while a long one could give.
  const int room = bar->width() - others;
  const int kept = letters(level);
  const auto widths = [&boxes, kept](int most) {
    std::array<int, 3> out{};
    for (std::size_t k = 0; k < boxes.size(); ++k)
      out[k] = std::max(boxes[k]->least_width(kept), std::min(boxes[k]->sizeHint().width(), most));
    return out;
  };
  const auto total = [](const std::array<int, 3>& w) { return w[0] + w[1] + w[2]; };
  int low = 0;
  int high = 0;
  for (const widgets::NameBox* box : boxes) high = std::max(high, box->sizeHint().width());
  while (low < high) {
    const int most = (low + high + 1) / 2;
    if (total(widths(most)) <= room) low = most;
    else high = most - 1;
  }
  const std::array<int, 3> given = widths(low);
  for (std::size_t k = 0; k < boxes.size(); ++k) boxes[k]->setMinimumWidth(given[k]);
}

void MainWindow::theme_label() {
  const QString words = theme_words();
  // A narrow bar keeps the symbol; the words are in the tooltip.
  _frame.theme_btn->setText(_frame.top_bar_level >= 1 ? words.left(1) : words);
  // The Settings page's theme box, once the page has one.
  auto* box = _frame.page_settings ? _frame.page_settings->findChild<QComboBox*>(QStringLiteral("theme_cb")) : nullptr;
  if (!box) return;
  const QSignalBlocker quiet(box);
  const int at = box->findData(theme::MODE);
  box->setCurrentIndex(at >= 0 ? at : 0);
}

}  // namespace app::main
