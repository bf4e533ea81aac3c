#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "app/tally_session/tally_session.h"
#include "app/theme/icons.h"
#include "app/theme/theme.h"
#include "app/widgets/buttons.h"
#include "app/widgets/name_box.h"

// The top bar's part of the session: where the user works (Client › Company
// › Bank ledger) and the Tally connection pill.
namespace app::tally_session {

namespace {

constexpr int MAX_LISTED = 24;

// The whole list drops down below the box, "Manage clients…" included: not
// the style's list laid over the box, which scrolls behind arrows.
void drop_down_whole(QComboBox* box) {
  box->setMaxVisibleItems(MAX_LISTED);
  box->setStyleSheet(QStringLiteral("combobox-popup: 0;"));
}

// The boxes name themselves while empty: narrow windows hide their captions.
QComboBox* context_box(const QString& name, const QString& tooltip) {
  auto* box = new widgets::NameBox(false);
  box->setPlaceholderText(name);
  // With a placeholder a box no longer takes its first item by itself.
  QObject::connect(box->model(), &QAbstractItemModel::rowsInserted, box, [box] {
    if (box->currentIndex() < 0) box->setCurrentIndex(0);
  });
  box->setToolTip(tooltip);
  drop_down_whole(box);
  return box;
}

}  // namespace

TallySession::TallySession(document::Document& document, services::Preferences& prefs,
    const services::Notices& notices, services::JobRunner& jobs, services::JobGate& job_gate, services::Shell& shell)
    : _document(document), _prefs(prefs), _notices(notices), _jobs(jobs), _job_gate(job_gate), _shell(shell) {
  client_cb = context_box(QStringLiteral("Client"),
      QStringLiteral("Client you are working on: its Tally company, folder, rules and recent statements"));
  connect(client_cb, &QComboBox::activated, this, [this] { on_client(); });
  company = context_box(QStringLiteral("Company"), QStringLiteral("Company open in Tally"));
  connect(company, &QComboBox::activated, this, [this] { on_company(); });
  ledger = new widgets::NameBox(true);
  ledger->setInsertPolicy(QComboBox::NoInsert);
  drop_down_whole(ledger);
  ledger->lineEdit()->setPlaceholderText(QStringLiteral("Bank ledger"));
  widgets::show_start(ledger);
  ledger->setToolTip(QStringLiteral("The bank account's ledger in Tally"));
  connect(ledger, &QComboBox::activated, this, [this] { on_ledger(); });
  connect(ledger->lineEdit(), &QLineEdit::editingFinished, this, [this] { on_ledger(); });

  conn = new QPushButton(QStringLiteral("Connecting to Tally\u2026"));
  conn->setObjectName(QStringLiteral("ConnPill"));
  conn->setCursor(Qt::PointingHandCursor);
  conn->setIcon(theme::dot_icon(theme::AMBER));
  connect(conn, &QPushButton::clicked, this, [this] { _conn_clicked(); });
}

QString TallySession::company_name() const { return company->currentText(); }

QString TallySession::bank_ledger() const { return ledger->currentText(); }

}  // namespace app::tally_session
