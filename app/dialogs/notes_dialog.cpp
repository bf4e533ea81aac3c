/*
 * Shows a title and the given notes in a scrollable read-only box, with one button that closes the
 * dialog.
 */
#include "app/dialogs/notes_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "app/widgets/buttons.h"

namespace app::dialogs {

NotesDialog::NotesDialog(const QString& title, const QStringList& lines, QWidget* parent) : QDialog(parent) {
  setWindowTitle(title);
  setMinimumSize(560, 320);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(20, 16, 20, 16);

  auto* head = new QLabel(title, this);
  head->setObjectName(QStringLiteral("H2"));
  // Plain text keeps markup characters in the title visible instead of having them interpreted.
  head->setTextFormat(Qt::PlainText);
  v->addWidget(head);

  // A blank line separates the notes, since one note may itself wrap over several lines.
  QString text = lines.join(QStringLiteral("\n\n"));
  if (text.isEmpty()) text = QStringLiteral("No notes.");
  auto* box = new QPlainTextEdit(text, this);
  box->setReadOnly(true);
  v->addWidget(box, 1);

  auto* row = new QHBoxLayout;
  row->addStretch(1);
  auto* close = widgets::button(QStringLiteral("Close"), {}, this);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  row->addWidget(close);
  v->addLayout(row);
}

}  // namespace app::dialogs
