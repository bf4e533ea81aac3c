/*
 * Shows a statement's validation findings in a dialog, under a heading that sums up the reading.
 * The constructor sorts the findings by severity, then line, then page, and stores each one's line
 * number in its list item. A double-click reads that number back, signals it and closes the
 * dialog. The entry function at the end links the signal to the caller's callback and runs the
 * dialog through the prompts service.
 */
#include "app/review/issues_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

#include "app/review/reading_counts.h"
#include "app/rows/counted.h"
#include "app/services/prompts.h"
#include "app/theme/theme.h"
#include "app/widgets/buttons.h"
#include "zel/sheet_import/sheet_rows.h"

namespace app::review {

namespace {

struct SeverityLook {
  QString mark;
  // Sort rank: the lowest comes first in the list.
  int order;
  QColor colour;
};

// Qt's dark red and dark yellow cannot be read on the dark theme's list, which
// takes the theme's own error, warning and muted colours instead.
SeverityLook look(const QString& severity) {
  const bool dark = theme::MODE == QLatin1String("dark");
  if (severity == QLatin1String("error"))
    return {QStringLiteral("\u25cf"), 0, dark ? QColor(theme::DEBIT) : QColor(Qt::darkRed)};
  if (severity == QLatin1String("warning"))
    return {QStringLiteral("\u25b2"), 1, dark ? QColor(theme::AMBER) : QColor(Qt::darkYellow)};
  // Any severity other than error or warning lands here and sorts last.
  return {QStringLiteral("\u00b7"), 2, dark ? QColor(theme::MUTED) : QColor(Qt::gray)};
}

// A summary value as plain text; 0 when the key is missing.
QString summary_value(const nlohmann::ordered_json& quality, const char* key) {
  if (!quality.is_object() || !quality.contains(key)) return QStringLiteral("0");
  const auto& v = quality[key];
  // Text is taken directly because dump() would put quotation marks around it.
  if (v.is_string()) return QString::fromStdString(v.get<std::string>());
  if (v.is_null()) return QStringLiteral("0");
  return QString::fromStdString(v.dump());
}

// "1 error", "3 warnings": a count of the validation's, as it stored it.
QString counted_value(const nlohmann::ordered_json& quality, const char* key, QStringView one) {
  const QString value = summary_value(quality, key);
  bool whole = false;
  const long long n = value.toLongLong(&whole);
  // A whole number goes through the shared counting helper. Other text is kept as it stands with a
  // plain plural, so a stored "1.5" under "error" gives "1.5 errors".
  return whole ? rows::counted(n, one) : value + u' ' + one.toString() + u's';
}

QString place(const zel::validate::Issue& issue, bool sheet) {
  if (issue.row != 0) return QStringLiteral("Line %1").arg(issue.row);
  if (issue.page != 0) return (sheet ? QStringLiteral("Row %1") : QStringLiteral("Page %1")).arg(issue.page);
  return QStringLiteral("Statement");
}

}  // namespace

IssuesDialog::IssuesDialog(const zel::models::Statement& st, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Validation"));
  setMinimumSize(640, 420);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 16, 20, 16);

  const auto& q = st.quality;
  const int unread = unread_pages(st);
  // With unread pages the percentage is worded as covering only the lines read, so that a high
  // figure does not hide the pages that gave none.
  const QString confidence = unread == 0 ? QStringLiteral("confidence %1%").arg(summary_value(q, "confidence"))
                                         : QStringLiteral("confidence %1% of the lines read \u00b7 %2 not read")
                                               .arg(summary_value(q, "confidence"), rows::counted(unread, u"page"));
  const ReadingCounts reading = reading_counts(st);
  // All five values are filled in by one arg() call, so text already put in is not searched again
  // for place markers.
  auto* heading = new QLabel(QStringLiteral("%1 \u00b7 %2 to review \u00b7 %3 \u00b7 %4, %5")
                                 .arg(rows::counted(reading.read, u"line"), QString::number(reading.review), confidence,
                                      counted_value(q, "errors", u"error"), counted_value(q, "warnings", u"warning")),
                             this);
  heading->setWordWrap(true);
  heading->setObjectName(QStringLiteral("H2"));
  // Without this, QLabel would guess the format and could treat text from the summary as markup.
  heading->setTextFormat(Qt::PlainText);
  layout->addWidget(heading);

  list_ = new QListWidget(this);
  layout->addWidget(list_, 1);
  // Pointers are sorted instead of the issues, because the statement is const and its own order
  // must stay. They stay valid as nothing changes st.issues during the constructor.
  std::vector<const zel::validate::Issue*> issues;
  for (const auto& issue : st.issues) issues.push_back(&issue);
  std::stable_sort(issues.begin(), issues.end(), [](const auto* a, const auto* b) {
    return std::tuple(look(a->severity).order, a->row, a->page) < std::tuple(look(b->severity).order, b->row, b->page);
  });
  const bool sheet = zel::sheet_import::reads_as_sheet(st.file);
  for (const auto* issue : issues) {
    const SeverityLook l = look(issue->severity);
    auto* item = new QListWidgetItem(l.mark + QStringLiteral("  ") + place(*issue, sheet) + QStringLiteral(": ") + issue->message,
                                     list_);
    // go_to reads this number back; 0 marks a finding that has no line to go to.
    item->setData(Qt::UserRole, issue->row);
    item->setForeground(QColor(l.colour));
  }
  // This item carries no row data, which reads back as 0, so double-clicking it does nothing.
  if (issues.empty()) new QListWidgetItem(QStringLiteral("No problems found."), list_);
  connect(list_, &QListWidget::itemDoubleClicked, this, &IssuesDialog::go_to);

  auto* hint = new QLabel(QStringLiteral("Double-click a line issue to go to it."), this);
  hint->setObjectName(QStringLiteral("Muted"));
  layout->addWidget(hint);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  QPushButton* close = widgets::button(QStringLiteral("Close"), {}, this);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  buttons->addWidget(close);
  layout->addLayout(buttons);
}

void IssuesDialog::go_to(QListWidgetItem* item) {
  const int row = item ? item->data(Qt::UserRole).toInt() : 0;
  if (row == 0) return;
  // The signal goes out before accept(), so the receiver runs while the dialog is still open.
  emit goto_line(row);
  accept();
}

int unread_pages(const zel::models::Statement& st) {
  // Counts findings with the code "page", so the result is only as current as the last run of the
  // checks.
  return static_cast<int>(std::count_if(st.issues.begin(), st.issues.end(),
                                        [](const zel::validate::Issue& i) { return i.code == u"page"; }));
}

void show_issues(const zel::models::Statement& st, QWidget* parent, const std::function<void(int)>& go_to) {
  IssuesDialog dialog(st, parent);
  // The callback is captured by reference, which holds because the dialog is local and its
  // connection ends with it, before go_to goes out of scope.
  QObject::connect(&dialog, &IssuesDialog::goto_line, &dialog, [&go_to](int idx) {
    // Calling an empty std::function would throw, so a caller may pass none.
    if (go_to) go_to(idx);
  });
  services::prompts().exec(&dialog);
}

}  // namespace app::review
