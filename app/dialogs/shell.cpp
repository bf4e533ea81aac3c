/*
 * Shared parts for the dialogs: a frame with a heading, a body and a footer, section captions, a
 * box for picking a ledger group, and a way to keep Return from pressing buttons. A dialog calls
 * _modal_shell first and then adds its own widgets to the two layouts it gets back.
 */
#include "app/dialogs/shell.h"

#include <QFrame>
#include <QSet>
#include <algorithm>

#include "app/widgets/screen_fit.h"

namespace app::dialogs {

// The order here does not reach the user, since group_combo sorts the names.
const QStringList COMMON_GROUPS = {
    QStringLiteral("Sundry Debtors"),    QStringLiteral("Sundry Creditors"),
    QStringLiteral("Indirect Expenses"), QStringLiteral("Direct Expenses"),
    QStringLiteral("Indirect Incomes"),  QStringLiteral("Direct Incomes"),
    QStringLiteral("Duties & Taxes"),    QStringLiteral("Capital Account"),
    QStringLiteral("Loans (Liability)"), QStringLiteral("Loans & Advances (Asset)"),
    QStringLiteral("Current Liabilities"), QStringLiteral("Current Assets"),
    QStringLiteral("Cash-in-Hand"),      QStringLiteral("Bank Accounts"),
    QStringLiteral("Suspense A/c"),      QStringLiteral("Purchase Accounts"),
    QStringLiteral("Sales Accounts"),    QStringLiteral("Fixed Assets"),
};

Shell _modal_shell(QDialog* dlg, const QString& title, const QString& sub) {
  // On a small screen the body scrolls; the footer's buttons stay in reach.
  const auto [outer, body_widget, body] = widgets::scrolling_frame(dlg, QMargins(24, 20, 24, 16));
  auto* head = new QLabel(title, body_widget);
  head->setObjectName(QStringLiteral("DlgTitle"));
  head->setTextFormat(Qt::PlainText);
  body->addWidget(head);
  if (!sub.isEmpty()) {
    auto* line = new QLabel(sub, body_widget);
    line->setObjectName(QStringLiteral("Muted"));
    line->setTextFormat(Qt::PlainText);
    line->setWordWrap(true);
    body->addWidget(line);
  }

  // Goes into the outer layout, not the body, so it does not scroll. It starts empty; callers add
  // their buttons and stretches.
  auto* foot_frame = new QFrame(dlg);
  foot_frame->setObjectName(QStringLiteral("DlgFoot"));
  auto* foot = new QHBoxLayout(foot_frame);
  foot->setContentsMargins(24, 12, 24, 12);
  foot->setSpacing(8);
  outer->addWidget(foot_frame);
  return {body, foot};
}

// Has no parent until the caller adds it to a layout.
QLabel* _section(const QString& text) {
  auto* label = new QLabel(text.toUpper());
  label->setObjectName(QStringLiteral("DlgSection"));
  label->setTextFormat(Qt::PlainText);
  return label;
}

QComboBox* group_combo(const QStringList& groups, const QString& current) {
  auto* box = new QComboBox;
  box->setEditable(true);
  QStringList names;
  QSet<QString> seen;
  // The caller's groups come first and exact repeats are dropped. Names differing only in case
  // both stay, and the stable sort keeps the caller's one ahead.
  for (const QString& name : groups + COMMON_GROUPS) {
    if (seen.contains(name)) continue;
    seen.insert(name);
    names.append(name);
  }
  // Code-point order of the lower-case forms, so "&" and "(" sort as Tally users expect.
  std::stable_sort(names.begin(), names.end(),
                   [](const QString& a, const QString& b) { return a.toLower() < b.toLower(); });
  box->addItems(names);
  // Must follow addItems, which puts the first name in the empty box. `current` need not be in the
  // list, and the selected index does not follow it, so read the choice from the text.
  box->setEditText(current);
  return box;
}

// A dialog makes its push buttons auto-default, so Return could press one even if none was set as
// default; both flags are cleared. The pointers must not be null.
void no_auto_default(std::initializer_list<QPushButton*> buttons) {
  for (QPushButton* b : buttons) {
    b->setAutoDefault(false);
    b->setDefault(false);
  }
}

}  // namespace app::dialogs
