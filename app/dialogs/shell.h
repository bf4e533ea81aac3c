#pragma once
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>
#include <initializer_list>

// What the accounting dialogs share: one frame (title, optional sub line, the
// dialog's own body, a footer bar for status and buttons), the small section
// heading, and the box in which a Tally parent group is picked or typed.
namespace app::dialogs {

// The standard Tally groups every group box offers, besides the company's own.
extern const QStringList COMMON_GROUPS;

struct Shell {
  QVBoxLayout* body;
  QHBoxLayout* foot;
};

// Lays `dlg` out as a body (title, then the sub line when `sub` is not empty)
// above a footer bar; both layouts are handed back empty of the caller's items.
// `dlg` must have no layout yet.
Shell _modal_shell(QDialog* dlg, const QString& title, const QString& sub = QString());

// The upper-case heading that separates groups of fields in a body.
QLabel* _section(const QString& text);

// An editable box of `groups` and COMMON_GROUPS, each name once, sorted
// ignoring case, showing `current` (which need not be one of them).
QComboBox* group_combo(const QStringList& groups, const QString& current);

// Buttons of a dialog take Return on their own once they have had the focus;
// where the dialog has no default button, Return must press none of them.
void no_auto_default(std::initializer_list<QPushButton*> buttons);

}  // namespace app::dialogs
