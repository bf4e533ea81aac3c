/*
 * Builds the side bar, decides when it is open, and switches pages from its buttons. build_sidebar
 * creates the widgets and fills the lists of buttons and labels that side_apply later walks to
 * show or hide their text. Pointer events reach side_event, which records the wanted state in
 * _side_want and starts a timer; when that ends, side_apply combines the wish with the
 * side_autohide setting and redraws the bar. set_side_autohide changes the setting itself and
 * applies it at once.
 */
#include <QBoxLayout>
#include <QButtonGroup>
#include <QCursor>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

#include "app/installation/deployment.h"
#include "app/main/main_window.h"
#include "app/tally_session/tally_session.h"
#include "app/theme/icons.h"
#include "app/theme/theme.h"
#include "zel/system/version.h"

// The side bar floats over a rail at the window's left edge: pinned open on a
// wide rail, or (auto-hide) closed to icons on a narrow rail and opened over
// the page while the pointer is on it, so the page never changes width.
namespace app::main {

namespace {

// Each crossing of the bar's edge cancels the timer before it. A pointer that enters and leaves
// within 80 ms never reaches the 120 ms opening, and one that strays out for 200 ms and returns
// never reaches the 350 ms closing.
constexpr int OPEN_DELAY_MS = 120;
constexpr int CLOSE_DELAY_MS = 350;

// Keyed by page id, not by position: build_sidebar puts a header just above the button with that
// id, wherever NAV_ORDER places it.
const std::map<int, QString>& group_headers() {
  static const std::map<int, QString> headers = {
      {0, QStringLiteral("WORKSPACE")}, {1, QStringLiteral("ACCOUNTING")}, {2, QStringLiteral("APPLICATION")}};
  return headers;
}

// Auto-hide is the default: a missing or null setting counts as on, and only a stored value that
// truth() rejects pins the bar.
bool autohide(const services::Settings& settings) {
  const auto it = settings.find("side_autohide");
  return it == settings.end() || it->is_null() || zel::config::truth(*it);
}

QLabel* named_label(const QString& text, const char* name) {
  auto* label = new QLabel(text);
  label->setObjectName(QLatin1String(name));
  return label;
}

}  // namespace

QFrame* MainWindow::build_sidebar() {
  auto* bar = new QFrame;
  bar->setObjectName(QStringLiteral("SideBar"));
  auto* layout = new QVBoxLayout(bar);
  layout->setContentsMargins(0, 14, 0, 12);
  layout->setSpacing(1);

  auto* brand_row = new QHBoxLayout;
  brand_row->setContentsMargins(16, 0, 12, 6);
  brand_row->setSpacing(10);
  auto* logo = named_label(QStringLiteral("K"), "Logo");
  logo->setFixedSize(30, 30);
  logo->setAlignment(Qt::AlignCenter);
  brand_row->addWidget(logo);
  auto* brand_text = new QVBoxLayout;
  brand_text->setSpacing(0);
  auto* brand = named_label(QStringLiteral("Korvane"), "Brand");
  auto* brand_sub = named_label(QStringLiteral("Bank reconciliation for Tally"), "BrandSub");
  brand_sub->setWordWrap(true);  // wider fonts than the interface font would cut it off
  brand_text->addWidget(brand);
  brand_text->addWidget(brand_sub);
  brand_row->addLayout(brand_text, 1);
  layout->addLayout(brand_row);

  _frame.side_labels = {brand, brand_sub};
  _frame.side_buttons.clear();
  _frame.navs = new QButtonGroup(this);

  const auto icon_button = [](const QString& text, const QString& icon) {
    auto* button = new QPushButton(text);
    button->setCursor(Qt::PointingHandCursor);
    button->setIcon(theme::_nav_icon(icon, theme::NAV_TEXT));
    button->setIconSize(QSize(16, 16));
    return button;
  };
  for (const int i : NAV_ORDER) {
    const NavItem& item = *nav_item(i);
    if (const auto header = group_headers().find(i); header != group_headers().end()) {
      auto* label = named_label(header->second, "NavGroup");
      _frame.side_labels.append(label);
      layout->addWidget(label);
    }
    const QString text = QStringLiteral("  ") + item.title;
    auto* button = icon_button(text, item.icon);
    // The full text is kept beside the button because side_apply blanks the button's own text when
    // the bar closes and needs this copy to restore it.
    _frame.side_buttons.emplace_back(button, text);
    button->setCheckable(true);
    button->setToolTip(QStringLiteral("%1 (Ctrl+%2)").arg(item.title).arg(i + 1));
    _frame.navs->addButton(button, i);
    layout->addWidget(button);
    if (i == 1) {
      // This button stays out of the navs group and is not checkable, so a click on it leaves the
      // marked page as it is.
      auto* clients = icon_button(QStringLiteral("  Clients"), QStringLiteral("people"));
      clients->setToolTip(QStringLiteral("Clients: Tally company, bank ledger, folder, rules and recent statements"));
      connect(clients, &QPushButton::clicked, this, [this] { tally_session().manage_clients(); });
      _frame.side_buttons.emplace_back(clients, QStringLiteral("  Clients"));
      layout->addWidget(clients);
    }
  }
  _frame.navs->button(0)->setChecked(true);
  // idClicked comes from clicks only, so the setChecked in nav cannot lead back into nav.
  connect(_frame.navs, &QButtonGroup::idClicked, this, [this](int id) { nav(id); });
  layout->addStretch(1);

  // Created without text and kept out of side_buttons, since its caption depends on the mode as
  // well as on open or closed; side_apply writes it.
  _frame.side_pin = icon_button(QString(), QStringLiteral("pin"));
  connect(_frame.side_pin, &QPushButton::clicked, this, [this] { set_side_autohide(!autohide(_preferences.settings), true); });
  layout->addWidget(_frame.side_pin);

  layout->addSpacing(6);
  _frame.side_foot = named_label(QString(), "SideFoot");
  _frame.side_foot->setContentsMargins(16, 0, 8, 0);
  _frame.side_foot->setWordWrap(true);
  _frame.side_foot->setTextFormat(Qt::RichText);
  layout->addWidget(_frame.side_foot);
  layout->addSpacing(8);
  auto* by_line = named_label(QStringLiteral("A product of ") + deployment::company(), "SideFoot");
  by_line->setTextFormat(Qt::PlainText);
  by_line->setContentsMargins(16, 0, 8, 0);
  by_line->setWordWrap(true);
  by_line->setToolTip(deployment::company() + QStringLiteral("\n") + deployment::support_phone() +
                      QStringLiteral(" · ") + deployment::support_email());
  layout->addWidget(by_line);
  _frame.side_labels.append(_frame.side_foot);
  _frame.side_labels.append(by_line);
  return bar;
}

// The setting is stored before side_apply runs, because side_apply reads it back through autohide.
// With `save` false the new mode is applied but not written out by this call.
void MainWindow::set_side_autohide(bool on, bool save) {
  _preferences.settings["side_autohide"] = on;
  _frame.side_rail->setFixedWidth(on ? SIDE_RAIL : SIDE_FULL);
  _frame.side_pin->setToolTip(on ? QStringLiteral("Keep the side bar open (pin)")
                          : QStringLiteral("Auto-hide the side bar - it opens when the mouse is on it"));
  _side_want = !on;
  side_apply();
  if (save) _preferences.save();
}

// With `follow_pointer`, a pointer resting on the visible bar turns the wish to open on, even
// after a Leave. The wish is never turned off here.
void MainWindow::side_apply(bool follow_pointer) {
  if (follow_pointer && !_side_want && _frame.side->isVisible() &&
      _frame.side->rect().contains(_frame.side->mapFromGlobal(QCursor::pos())))
    _side_want = true;
  const bool pinned = !autohide(_preferences.settings);
  const bool open = _side_want || pinned;
  for (const auto& [button, text] : _frame.side_buttons) button->setText(open ? text : QString());
  for (QWidget* label : _frame.side_labels) label->setVisible(open);
  _frame.side_pin->setText(!open ? QString() : pinned ? QStringLiteral("  Auto-hide side bar") : QStringLiteral("  Keep open"));
  const QRect rail = _frame.side_rail->geometry();
  // The fixed width limits what setGeometry can do, so it changes first. The rail's geometry is in
  // its parent's coordinates, so the bar has to share that parent to cover the rail.
  _frame.side->setFixedWidth(open ? SIDE_FULL : SIDE_RAIL);
  _frame.side->setGeometry(rail.x(), rail.y(), open ? SIDE_FULL : SIDE_RAIL, rail.height());
  _frame.side->show();
  _frame.side->raise();
}

void MainWindow::side_event(QObject* obj, QEvent* ev) {
  if (!_frame.side) return;
  const QEvent::Type type = ev->type();
  if (obj == _frame.side_rail && (type == QEvent::Resize || type == QEvent::Move || type == QEvent::Show)) {
    // After this turn, when the rail has its final size and place.
    QTimer::singleShot(0, this, [this] { side_apply(); });
    return;
  }
  if (obj == this && type == QEvent::WindowBlocked && autohide(_preferences.settings)) {
    // A dialog opened over the window under the pointer takes it without
    // the bar ever being left: the bar closes, not to lie over the dialog.
    services::app_clock().cancel(_side_timer);
    _side_timer = 0;
    _side_want = false;
    side_apply(false);
    return;
  }
  if (obj != _frame.side || !autohide(_preferences.settings) || (type != QEvent::Enter && type != QEvent::Leave)) return;
  // The wish changes at once but normally shows when the timer ends; a side_apply run for another
  // reason, such as a rail resize, shows it sooner.
  _side_want = type == QEvent::Enter;
  services::app_clock().cancel(_side_timer);
  _side_timer = services::app_clock().single_shot(_side_want ? OPEN_DELAY_MS : CLOSE_DELAY_MS, this, [this] {
    _side_timer = 0;
    side_apply();
  });
}

// Each lookup is tested on its own, so an id without a button, page or item skips just that step.
// reload_page runs for every id, after the page has been put in front.
void MainWindow::nav(int i) {
  if (QAbstractButton* button = _frame.navs->button(i)) button->setChecked(true);
  if (QWidget* page = page_widget(i)) _frame.stack->setCurrentWidget(page);
  if (const NavItem* item = nav_item(i)) _frame.page_title->setText(item->title);
  reload_page(i);
}

void MainWindow::update_side_foot() {
  const qsizetype count = static_cast<qsizetype>(zel::config::load_learned(_preferences.cfg).size());
  _frame.side_foot->setText(QStringLiteral("Saved rules: <b>%1</b><br>Korvane version <b>%2</b>")
                         .arg(count)
                         .arg(QString::fromUtf8(zel::version::VERSION).toHtmlEscaped()));
}

}  // namespace app::main
