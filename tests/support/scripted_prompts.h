#pragma once
#include <deque>
#include <functional>
#include <variant>

#include "app/services/prompts.h"

// Prompts answered from a script. Each call takes the next answer, which must
// be of the call's kind; a prompt with no answer queued, or of another kind,
// fails the test with its title and text. Installs itself for its lifetime and
// fails the test when answers are left over.
class ScriptedPrompts final : public app::services::Prompts {
 public:
  // What a test sees of each prompt, in order.
  struct Seen {
    QString kind;  // "message", "text", "exec", "open_files", "save_file", "folder"
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;  // message text, prompt label or dialog's class name
    QWidget* parent = nullptr;
    // The button Return presses in a message box.
    QMessageBox::StandardButton default_button = QMessageBox::NoButton;
  };
  using DialogAnswer = std::function<int(QDialog*)>;
  struct Cancel {};
  using Answer = std::variant<QMessageBox::StandardButton, QString, Cancel, DialogAnswer, QStringList>;

  ScriptedPrompts();
  ~ScriptedPrompts() override;

  // Message box: the button pressed. Text prompt: a QString, or Cancel{}.
  // Dialog: a function that may work the dialog and returns its result code.
  // File pickers: the chosen path(s) as QString or QStringList, or Cancel{}.
  ScriptedPrompts& then(Answer answer);

  const std::vector<Seen>& seen() const { return seen_; }
  std::size_t left() const { return answers_.size(); }

  // Runs `meanwhile` while the next prompt is open, before it is answered
  // (another window taking the keys, say).
  ScriptedPrompts& while_open(std::function<void()> meanwhile);

 protected:
  QMessageBox::StandardButton ask_message(QWidget* parent, const app::services::Message& m) override;
  std::optional<QString> ask_text(QWidget* parent, const app::services::TextPrompt& p) override;
  int run_dialog(QDialog* dialog) override;
  QStringList ask_open_files(QWidget* parent, const app::services::FilePrompt& p) override;
  QString ask_save_file(QWidget* parent, const app::services::FilePrompt& p) override;
  QString ask_folder(QWidget* parent, const app::services::FilePrompt& p) override;

 private:
  std::optional<Answer> next(const Seen& seen);
  std::deque<Answer> answers_;
  std::vector<Seen> seen_;
  std::function<void()> meanwhile_;
};
