#include <QBoxLayout>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "app/main/demo_tally.h"
#include "app/main/main_window.h"
#include "app/tally_session/tally_session.h"
#include "app/theme/theme.h"

// The top bar lays out the page's title, the Tally session's boxes (Client ›
// Company › Bank ledger) and connection pill, and the light/dark button.
namespace app::main {

QFrame* MainWindow::build_topbar() {
  auto* bar = new QFrame;
  bar->setObjectName(QStringLiteral("TopBar"));
  auto* layout = new QHBoxLayout(bar);
  layout->setContentsMargins(20, 8, 16, 8);
  layout->setSpacing(10);

  _frame.page_title = new QLabel(QStringLiteral("Statement"));
  _frame.page_title->setObjectName(QStringLiteral("PageTitle"));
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
    // Each box asks for its whole name; short of room they shorten alike.
    entries[k].second->setMinimumContentsLength(16);
    layout->addWidget(entries[k].second);
  }
  layout->addStretch(1);

  QPushButton* conn = tally.conn_pill();
  if (QWidget* demo = demo_tally::mark_if_running()) {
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
  return bar;
}

void MainWindow::theme_label() {
  _frame.theme_btn->setText(theme::MODE == QLatin1String("light") ? QStringLiteral("\u263E Dark")
                                                           : QStringLiteral("\u2600 Light"));
  // The Settings page's theme box, once the page has one.
  auto* box = _frame.page_settings ? _frame.page_settings->findChild<QComboBox*>(QStringLiteral("theme_cb")) : nullptr;
  if (!box) return;
  const QSignalBlocker quiet(box);
  const int at = box->findData(theme::MODE);
  box->setCurrentIndex(at >= 0 ? at : 0);
}

}  // namespace app::main
