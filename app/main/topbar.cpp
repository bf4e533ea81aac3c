#include <QBoxLayout>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/main/demo_tally.h"
#include "app/main/icons.h"
#include "app/main/main_window.h"
#include "app/theme/theme.h"

// The top bar: the page's title, where the user works (Client › Company ›
// Bank ledger), the Tally connection pill and the light/dark button.
namespace app::main {

namespace {

constexpr int MAX_LISTED = 24;

// The whole list drops down below the box, "Manage clients…" included: not
// the style's list laid over the box, which scrolls behind arrows.
void drop_down_whole(QComboBox* box) {
  box->setMaxVisibleItems(MAX_LISTED);
  box->setStyleSheet(QStringLiteral("combobox-popup: 0;"));
}

}  // namespace

QFrame* MainWindow::_topbar() {
  auto* bar = new QFrame;
  bar->setObjectName(QStringLiteral("TopBar"));
  auto* layout = new QHBoxLayout(bar);
  layout->setContentsMargins(20, 8, 16, 8);
  layout->setSpacing(10);

  page_title = new QLabel(QStringLiteral("Statement"));
  page_title->setObjectName(QStringLiteral("PageTitle"));
  layout->addWidget(page_title);
  layout->addSpacing(18);

  // The boxes name themselves while empty: narrow windows hide their captions.
  const auto context_box = [](const QString& name, const QString& tooltip) {
    auto* box = new QComboBox;
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(8);
    box->setPlaceholderText(name);
    // With a placeholder a box no longer takes its first item by itself.
    QObject::connect(box->model(), &QAbstractItemModel::rowsInserted, box, [box] {
      if (box->currentIndex() < 0) box->setCurrentIndex(0);
    });
    box->setToolTip(tooltip);
    drop_down_whole(box);
    return box;
  };
  client_cb = context_box(QStringLiteral("Client"),
      QStringLiteral("Client you are working on: its Tally company, folder, rules and recent statements"));
  connect(client_cb, &QComboBox::activated, this, [this] { on_client(); });
  company = context_box(QStringLiteral("Company"), QStringLiteral("Company open in Tally"));
  connect(company, &QComboBox::activated, this, [this] { on_company(); });
  ledger = new QComboBox;
  ledger->setEditable(true);
  ledger->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  ledger->setInsertPolicy(QComboBox::NoInsert);
  drop_down_whole(ledger);
  ledger->lineEdit()->setPlaceholderText(QStringLiteral("Bank ledger"));
  ledger->setToolTip(QStringLiteral("The bank account's ledger in Tally"));
  connect(ledger, &QComboBox::activated, this, [this] { on_ledger(); });
  connect(ledger->lineEdit(), &QLineEdit::editingFinished, this, [this] { on_ledger(); });

  const std::pair<QString, QComboBox*> entries[] = {
      {QStringLiteral("Client"), client_cb}, {QStringLiteral("Company"), company}, {QStringLiteral("Bank ledger"), ledger}};
  for (int k = 0; k < 3; ++k) {
    if (k > 0) {
      auto* separator = new QLabel(QStringLiteral("\u203A"));
      separator->setObjectName(QStringLiteral("CrumbSep"));
      layout->addWidget(separator);
    }
    auto* caption = new QLabel(entries[k].first);
    caption->setObjectName(QStringLiteral("TopBarLabel"));
    _ctx_labels.append(caption);
    layout->addWidget(caption);
    entries[k].second->setMinimumContentsLength(8);
    layout->addWidget(entries[k].second, k == 2 ? 2 : 1);
  }
  layout->addStretch(1);

  conn = new QPushButton(QStringLiteral("Connecting to Tally\u2026"));
  conn->setObjectName(QStringLiteral("ConnPill"));
  conn->setCursor(Qt::PointingHandCursor);
  conn->setIcon(dot_icon(theme::AMBER));
  connect(conn, &QPushButton::clicked, this, [this] { _conn_clicked(); });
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

  theme_btn = new QPushButton;
  theme_btn->setObjectName(QStringLiteral("ThemeBtn"));
  theme_btn->setCursor(Qt::PointingHandCursor);
  theme_btn->setToolTip(QStringLiteral("Light / dark theme (Ctrl+Shift+L)"));
  connect(theme_btn, &QPushButton::clicked, this, [this] {
    set_theme(theme::MODE == QLatin1String("dark") ? QStringLiteral("light") : QStringLiteral("dark"));
  });
  layout->addWidget(theme_btn);

  _theme_label();
  return bar;
}

void MainWindow::_theme_label() {
  theme_btn->setText(theme::MODE == QLatin1String("light") ? QStringLiteral("\u263E Dark")
                                                           : QStringLiteral("\u2600 Light"));
  // The Settings page's theme box, once the page has one.
  auto* box = page_settings ? page_settings->findChild<QComboBox*>(QStringLiteral("theme_cb")) : nullptr;
  if (!box) return;
  const QSignalBlocker quiet(box);
  const int at = box->findData(theme::MODE);
  box->setCurrentIndex(at >= 0 ? at : 0);
}

}  // namespace app::main
