/*
 * Builds a table of findings from a list of items, with a count per severity above it and the
 * closing buttons below. SEV supplies the labels and colour tokens for both the counts and the
 * Type column. The dialog keeps its own items and fills the rows in their order, so a
 * double-clicked row leads back to its item and from there to goto_idx. text() and copy() work
 * from the same items, not from the table cells.
 */
#include "app/dialogs/check_report_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>

#include "app/dialogs/shell.h"
#include "app/theme/theme.h"
#include "app/widgets/buttons.h"

namespace app::dialogs {

const std::vector<Severity> SEV = {
    {QStringLiteral("error"), QStringLiteral("Blocked"), QStringLiteral("DEBIT"), QStringLiteral("DANGER_SOFT")},
    {QStringLiteral("warning"), QStringLiteral("Warning"), QStringLiteral("AMBER"), QStringLiteral("AMBER_SOFT")},
    {QStringLiteral("info"), QStringLiteral("Info"), QStringLiteral("INFO"), QStringLiteral("INFO_SOFT")},
};

namespace {

const Severity& severity(const QString& key) {
  for (const Severity& s : SEV)
    if (s.key == key) return s;
  return SEV.front();  // the check only ever uses the three keys; an unknown one reads as blocking
}

// Shared by the table and text(), so both show the same wording, such as "Warning · " followed by
// the kind.
QString type_text(const CheckItem& item) { return severity(item.sev).label + QStringLiteral(" · ") + item.kind; }

}  // namespace

// items_ is moved into items before the body runs, so everything below must read items; items_ no
// longer holds the findings.
CheckReportDialog::CheckReportDialog(std::vector<CheckItem> items_, const QString& title, const QString& sub,
                                     std::optional<int> n_post, QWidget* parent, std::function<void()> export_)
    : QDialog(parent), items(std::move(items_)) {
  setWindowTitle(title);
  setMinimumSize(1040, 480);
  const auto [body, foot] = _modal_shell(this, title, sub);

  auto* chips = new QHBoxLayout;
  chips->setSpacing(8);
  // A severity without findings still gets its chip: two errors and one info give "2 blocked", "0
  // warning" and "1 info".
  for (const Severity& s : SEV) {
    const auto n = std::count_if(items.begin(), items.end(), [&](const CheckItem& i) { return i.sev == s.key; });
    auto* chip = new QLabel(QString::number(n) + QLatin1Char(' ') + s.label.toLower(), this);
    chip->setStyleSheet(QStringLiteral("color:") + theme::token(s.fg_token) + QStringLiteral(";background:") +
                        theme::token(s.bg_token) +
                        QStringLiteral(";border-radius:10px;padding:3px 10px;font-weight:600;"));
    chips->addWidget(chip);
  }
  chips->addStretch(1);
  body->addLayout(chips);

  table = new QTableWidget(static_cast<int>(items.size()), 5, this);
  table->setHorizontalHeaderLabels({QStringLiteral("#"), QStringLiteral("Line"), QStringLiteral("Type"),
                                    QStringLiteral("Message"), QStringLiteral("What to do")});
  table->verticalHeader()->hide();
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setWordWrap(true);
  table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  table->setColumnWidth(0, 40);
  table->setColumnWidth(1, 240);
  table->setColumnWidth(2, 170);
  table->setColumnWidth(4, 280);
  // Message takes the width the other columns leave, so its text is wrapped anew when the dialog
  // is resized.
  table->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
  for (int r = 0; r < static_cast<int>(items.size()); ++r) {
    const CheckItem& item = items[static_cast<size_t>(r)];
    // The order must match the header labels above and the columns in text(); the colour test for
    // column 2 relies on it as well.
    const QString cells[] = {QString::number(r + 1), item.line, type_text(item), item.msg, item.action};
    for (int c = 0; c < 5; ++c) {
      auto* cell = new QTableWidgetItem(cells[c]);
      cell->setToolTip(cells[c]);
      if (c == 2) cell->setForeground(QColor(theme::token(severity(item.sev).fg_token)));
      table->setItem(r, c, cell);
    }
  }
  table->resizeRowsToContents();
  // The rows were measured before the dialog had its width: a wrapped message
  // is measured again whenever its column changes width, so it is never cut.
  connect(table->horizontalHeader(), &QHeaderView::sectionResized, table,
          [table = table] { table->resizeRowsToContents(); });
  connect(table, &QTableWidget::doubleClicked, this, &CheckReportDialog::_goto);
  body->addWidget(table, 1);

  // The hint appears if at least one finding names a statement line; for findings without one a
  // double-click does nothing.
  if (std::any_of(items.begin(), items.end(), [](const CheckItem& i) { return i.idx.has_value(); })) {
    auto* help = new QLabel(QStringLiteral("Double-click a row to show that line in the statement."), this);
    help->setObjectName(QStringLiteral("Help"));
    body->addWidget(help);
  }

  // Return presses nothing here: copying, exporting or posting each take a deliberate click.
  auto* copy_btn = widgets::button(QStringLiteral("Copy details"), {}, this);
  connect(copy_btn, &QPushButton::clicked, this, &CheckReportDialog::copy);
  no_auto_default({copy_btn});
  foot->addWidget(copy_btn);
  if (export_) {
    auto* export_btn = widgets::button(QStringLiteral("Export to Excel"), {}, this);
    // The handler holds its own copy of export_ and does not close the dialog, so the user can
    // still post or cancel after an export.
    connect(export_btn, &QPushButton::clicked, this, [export_] { export_(); });
    no_auto_default({export_btn});
    foot->addWidget(export_btn);
  }
  foot->addStretch(1);
  // n_post tells a plain report from a question before posting: unset gives Close, while 0 still
  // shows the post button, but disabled.
  if (!n_post) {
    auto* close = widgets::button(QStringLiteral("Close"), {.primary = true}, this);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    no_auto_default({close});
    foot->addWidget(close);
  } else {
    auto* cancel = widgets::button(QStringLiteral("Cancel"), {}, this);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    ok = widgets::button(QStringLiteral("Continue – post ") + QString::number(*n_post) + QStringLiteral(" line(s)"),
                         {.primary = true}, this);
    ok->setEnabled(*n_post > 0);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    no_auto_default({cancel, ok});
    foot->addWidget(cancel);
    foot->addWidget(ok);
  }
}

QString CheckReportDialog::text() const {
  QStringList lines = {QStringLiteral("#\tLine\tType\tMessage\tWhat to do")};
  for (size_t r = 0; r < items.size(); ++r) {
    const CheckItem& item = items[r];
    lines.append(QStringList{QString::number(r + 1), item.line, type_text(item), item.msg, item.action}.join(
        QLatin1Char('\t')));
  }
  return lines.join(QLatin1Char('\n'));
}

void CheckReportDialog::copy() const { QApplication::clipboard()->setText(text()); }

// Row and item indexes agree because the rows were filled in order and sorting is not switched on.
// goto_idx is set before done(), so it is ready when the dialog ends with result 2. The test is
// for a present idx, not a non-zero one, so line index 0 works too.
void CheckReportDialog::_goto(const QModelIndex& index) {
  if (!index.isValid() || index.row() >= static_cast<int>(items.size())) return;
  const std::optional<int>& idx = items[static_cast<size_t>(index.row())].idx;
  if (!idx) return;
  goto_idx = idx;
  done(GOTO_LINE);
}

}  // namespace app::dialogs
