#pragma once
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

// Every modal question the window asks goes through here: message boxes, text
// prompts, file pickers and our own dialogs. The real implementation shows
// them; tests install a scripted one, so no test ever waits in a modal loop.
namespace app::services {

struct Message {
  QMessageBox::Icon icon = QMessageBox::Information;
  QString title;
  QString text;
  QMessageBox::StandardButtons buttons = QMessageBox::Ok;
  QMessageBox::StandardButton default_button = QMessageBox::NoButton;
  QString details = {};  // the box's expandable detailed text
  Qt::TextFormat format = Qt::PlainText;
  // Buttons that carry their own text instead of the standard one (the
  // standard button keeps its role).
  std::vector<std::pair<QMessageBox::StandardButton, QString>> labels = {};
};

struct TextPrompt {
  QString title;
  QString label;
  QLineEdit::EchoMode echo = QLineEdit::Normal;
  QString initial = {};
};

struct FilePrompt {
  QString title;
  QString folder;  // where the picker opens (or the proposed file for a save)
  QString filter = {};
};

class Prompts {
 public:
  virtual ~Prompts() = default;
  // The button the user pressed (Escape or closing the box gives the escape
  // button's answer, as a message box does).
  QMessageBox::StandardButton message(QWidget* parent, const Message& m);
  // The entered text, or none when the prompt was cancelled.
  std::optional<QString> text(QWidget* parent, const TextPrompt& p);
  // Runs one of our dialogs modally and returns its result code.
  int exec(QDialog* dialog);
  // The chosen files or folder; empty when cancelled.
  QStringList open_files(QWidget* parent, const FilePrompt& p);
  QString save_file(QWidget* parent, const FilePrompt& p);
  QString folder(QWidget* parent, const FilePrompt& p);

  // Shorthands for the common boxes.
  void info(QWidget* parent, const QString& title, const QString& text);
  void warning(QWidget* parent, const QString& title, const QString& text);
  void critical(QWidget* parent, const QString& title, const QString& text);
  bool ask_yes_no(QWidget* parent, const QString& title, const QString& text,
                  QMessageBox::StandardButton default_button = QMessageBox::No);

 protected:
  // Each asks once, as its public counterpart says; the window that asked
  // then gets its keys back, however the question was answered.
  virtual QMessageBox::StandardButton ask_message(QWidget* parent, const Message& m) = 0;
  virtual std::optional<QString> ask_text(QWidget* parent, const TextPrompt& p) = 0;
  virtual int run_dialog(QDialog* dialog) = 0;
  virtual QStringList ask_open_files(QWidget* parent, const FilePrompt& p) = 0;
  virtual QString ask_save_file(QWidget* parent, const FilePrompt& p) = 0;
  virtual QString ask_folder(QWidget* parent, const FilePrompt& p) = 0;
};

// The process's prompts: real ones unless a test installed others.
Prompts& prompts();
// Installs `replacement` (owned by the caller); nullptr restores the real ones.
void set_prompts(Prompts* replacement);

}  // namespace app::services
