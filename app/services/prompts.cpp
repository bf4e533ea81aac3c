/*
 * Asks modal questions in two steps: a protected virtual method puts the question, then the public
 * method activates the asking window again. The second step sits in the base class, so a scripted
 * replacement goes through it as well. The shorthands go through message() and get the same
 * treatment. Which implementation answers is decided on each call of prompts().
 */
#include "app/services/prompts.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QInputDialog>

#include "app/theme/icons.h"
#include "app/services/screen_room.h"
#include "app/services/key_guard.h"

namespace app::services {

namespace {

class RealPrompts final : public Prompts {
 protected:
  QMessageBox::StandardButton ask_message(QWidget* parent, const Message& m) override {
    QMessageBox box(m.icon, m.title, m.text, m.buttons, parent);
    // The window's own badge, not the desktop theme's picture.
    if (const QPixmap icon = theme::message_icon(m.icon); !icon.isNull()) box.setIconPixmap(icon);
    box.setTextFormat(m.format);
    // With NoButton the choice of default button is left to Qt.
    if (m.default_button != QMessageBox::NoButton) box.setDefaultButton(m.default_button);
    if (!m.details.isEmpty()) box.setDetailedText(m.details);
    // button() gives null for a button the box does not have, so a label for one is passed over.
    for (const auto& [which, label] : m.labels)
      if (QAbstractButton* b = box.button(which)) b->setText(label);
    // Declared after the box and just before exec(), so the quiet time starts as the box opens and
    // the guard is gone before the box is destroyed.
    const KeyGuard typed_ahead(&box);
    return static_cast<QMessageBox::StandardButton>(box.exec());
  }

  std::optional<QString> ask_text(QWidget* parent, const TextPrompt& p) override {
    bool ok = false;
    const QString entered = QInputDialog::getText(parent, p.title, p.label, p.echo, p.initial, &ok);
    // The flag, not the text, tells a cancelled prompt from one accepted with an empty entry.
    if (!ok) return std::nullopt;
    return entered;
  }

  int run_dialog(QDialog* dialog) override {
    // The size has to be settled before exec() shows the dialog.
    fit_to_screen(dialog);
    return dialog->exec();
  }

  QStringList ask_open_files(QWidget* parent, const FilePrompt& p) override {
    return QFileDialog::getOpenFileNames(parent, p.title, p.folder, p.filter);
  }
  QString ask_save_file(QWidget* parent, const FilePrompt& p) override {
    return QFileDialog::getSaveFileName(parent, p.title, p.folder, p.filter);
  }
  QString ask_folder(QWidget* parent, const FilePrompt& p) override {
    return QFileDialog::getExistingDirectory(parent, p.title, p.folder);
  }
};

// A closed modal leaves some window managers with the keyboard on the window
// but not its activation (a file picker every time): keys still reach the
// grid while the window's shortcuts (Ctrl+O, Ctrl+F) do nothing until a
// click. The window is activated again.
void give_back(QWidget* parent) {
  // The parent may be any widget inside the window, so its top-level window is the one activated;
  // without a parent nothing is. A window hidden in the meantime is left alone.
  QWidget* top = parent ? parent->window() : nullptr;
  if (top && top->isVisible()) top->activateWindow();
}

Prompts* installed = nullptr;

}  // namespace

QMessageBox::StandardButton Prompts::message(QWidget* parent, const Message& m) {
  const QMessageBox::StandardButton answer = ask_message(parent, m);
  give_back(parent);
  return answer;
}

std::optional<QString> Prompts::text(QWidget* parent, const TextPrompt& p) {
  std::optional<QString> entered = ask_text(parent, p);
  give_back(parent);
  return entered;
}

int Prompts::exec(QDialog* dialog) {
  const int result = run_dialog(dialog);
  // The dialog's parent is read after the dialog has run, so the dialog must still exist when
  // run_dialog() returns.
  give_back(dialog->parentWidget());
  return result;
}

QStringList Prompts::open_files(QWidget* parent, const FilePrompt& p) {
  QStringList chosen = ask_open_files(parent, p);
  give_back(parent);
  return chosen;
}

QString Prompts::save_file(QWidget* parent, const FilePrompt& p) {
  QString chosen = ask_save_file(parent, p);
  give_back(parent);
  return chosen;
}

QString Prompts::folder(QWidget* parent, const FilePrompt& p) {
  QString chosen = ask_folder(parent, p);
  give_back(parent);
  return chosen;
}

void Prompts::info(QWidget* parent, const QString& title, const QString& text) {
  message(parent, {.icon = QMessageBox::Information, .title = title, .text = text});
}

void Prompts::warning(QWidget* parent, const QString& title, const QString& text) {
  message(parent, {.icon = QMessageBox::Warning, .title = title, .text = text});
}

void Prompts::critical(QWidget* parent, const QString& title, const QString& text) {
  message(parent, {.icon = QMessageBox::Critical, .title = title, .text = text});
}

// Any answer other than Yes gives false, so closing the box counts as no.
bool Prompts::ask_yes_no(QWidget* parent, const QString& title, const QString& text,
                         QMessageBox::StandardButton default_button) {
  return message(parent, {.icon = QMessageBox::Question,
                          .title = title,
                          .text = text,
                          .buttons = QMessageBox::Yes | QMessageBox::No,
                          .default_button = default_button}) == QMessageBox::Yes;
}

Prompts& prompts() {
  // Built on the first call and kept for the life of the process. A replacement is held by bare
  // pointer, so its owner must call set_prompts(nullptr) before destroying it.
  static RealPrompts real;
  return installed ? *installed : real;
}

void set_prompts(Prompts* replacement) { installed = replacement; }

}  // namespace app::services
