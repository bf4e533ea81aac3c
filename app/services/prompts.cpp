#include "app/services/prompts.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QInputDialog>

#include "app/theme/icons.h"
#include "app/services/screen_room.h"
#include "app/services/key_guard.h"

namespace app::services {

namespace {

// A closed modal leaves some window managers with the keyboard on the window
// but not its activation: keys still reach the grid while the window's
// shortcuts (Ctrl+O, Ctrl+F) do nothing. The window is activated again.
void give_back(QWidget* parent) {
  QWidget* top = parent ? parent->window() : nullptr;
  if (top && top->isVisible()) top->activateWindow();
}

class RealPrompts final : public Prompts {
 public:
  QMessageBox::StandardButton message(QWidget* parent, const Message& m) override {
    QMessageBox box(m.icon, m.title, m.text, m.buttons, parent);
    // The window's own badge, not the desktop theme's picture.
    if (const QPixmap icon = theme::message_icon(m.icon); !icon.isNull()) box.setIconPixmap(icon);
    box.setTextFormat(m.format);
    if (m.default_button != QMessageBox::NoButton) box.setDefaultButton(m.default_button);
    if (!m.details.isEmpty()) box.setDetailedText(m.details);
    for (const auto& [which, label] : m.labels)
      if (QAbstractButton* b = box.button(which)) b->setText(label);
    const KeyGuard typed_ahead(&box);
    const auto answer = static_cast<QMessageBox::StandardButton>(box.exec());
    give_back(parent);
    return answer;
  }

  std::optional<QString> text(QWidget* parent, const TextPrompt& p) override {
    bool ok = false;
    const QString entered = QInputDialog::getText(parent, p.title, p.label, p.echo, p.initial, &ok);
    if (!ok) return std::nullopt;
    return entered;
  }

  int exec(QDialog* dialog) override {
    fit_to_screen(dialog);
    const int result = dialog->exec();
    give_back(dialog->parentWidget());
    return result;
  }

  QStringList open_files(QWidget* parent, const FilePrompt& p) override {
    return QFileDialog::getOpenFileNames(parent, p.title, p.folder, p.filter);
  }
  QString save_file(QWidget* parent, const FilePrompt& p) override {
    return QFileDialog::getSaveFileName(parent, p.title, p.folder, p.filter);
  }
  QString folder(QWidget* parent, const FilePrompt& p) override {
    return QFileDialog::getExistingDirectory(parent, p.title, p.folder);
  }
};

Prompts* installed = nullptr;

}  // namespace

void Prompts::info(QWidget* parent, const QString& title, const QString& text) {
  message(parent, {.icon = QMessageBox::Information, .title = title, .text = text});
}

void Prompts::warning(QWidget* parent, const QString& title, const QString& text) {
  message(parent, {.icon = QMessageBox::Warning, .title = title, .text = text});
}

void Prompts::critical(QWidget* parent, const QString& title, const QString& text) {
  message(parent, {.icon = QMessageBox::Critical, .title = title, .text = text});
}

bool Prompts::ask_yes_no(QWidget* parent, const QString& title, const QString& text,
                         QMessageBox::StandardButton default_button) {
  return message(parent, {.icon = QMessageBox::Question,
                          .title = title,
                          .text = text,
                          .buttons = QMessageBox::Yes | QMessageBox::No,
                          .default_button = default_button}) == QMessageBox::Yes;
}

Prompts& prompts() {
  static RealPrompts real;
  return installed ? *installed : real;
}

void set_prompts(Prompts* replacement) { installed = replacement; }

}  // namespace app::services
