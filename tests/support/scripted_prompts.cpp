/*
 * Holds a queue of answers and gives them, front first, to the prompts the program opens, so a
 * test gets through message boxes, dialogs and file pickers without a user. The overrides differ
 * in the Seen they build and the kinds of answer they accept; next() does the shared work of
 * recording the prompt, running the waiting function and taking an answer. A missing or unsuitable
 * answer adds a test failure rather than throwing, and the caller gets a cancelled result, so the
 * code under test carries on.
 */
#include "tests/support/scripted_prompts.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

std::string describe(const ScriptedPrompts::Seen& s) {
  return (s.kind + " \"" + s.title + "\": " + s.text).toStdString();
}

}  // namespace

ScriptedPrompts::ScriptedPrompts() { app::services::set_prompts(this); }

ScriptedPrompts::~ScriptedPrompts() {
  // Null takes the place of the pointer the constructor gave, which would dangle once this object
  // is gone.
  app::services::set_prompts(nullptr);
  EXPECT_TRUE(answers_.empty()) << answers_.size() << " scripted answer(s) never asked for";
}

ScriptedPrompts& ScriptedPrompts::then(Answer answer) {
  answers_.push_back(std::move(answer));
  return *this;
}

ScriptedPrompts& ScriptedPrompts::while_open(std::function<void()> meanwhile) {
  meanwhile_ = std::move(meanwhile);
  return *this;
}

std::optional<ScriptedPrompts::Answer> ScriptedPrompts::next(const Seen& seen) {
  seen_.push_back(seen);
  // The member is emptied before the call, so the function runs for one prompt only and may itself
  // set another with while_open(). It runs before the queue is looked at, so it may also queue
  // this prompt's answer with then().
  if (meanwhile_) std::exchange(meanwhile_, {})();
  if (answers_.empty()) {
    ADD_FAILURE() << "unexpected prompt: " << describe(seen);
    return std::nullopt;
  }
  Answer answer = std::move(answers_.front());
  answers_.pop_front();
  return answer;
}

QMessageBox::StandardButton ScriptedPrompts::ask_message(QWidget* parent, const app::services::Message& m) {
  const auto answer = next({"message", m.icon, m.title, m.text, parent, m.default_button});
  if (answer) {
    if (const auto* button = std::get_if<QMessageBox::StandardButton>(&*answer)) return *button;
    ADD_FAILURE() << "a message box was answered with something else: " << describe(seen_.back());
  }
  // Reached with no answer or one of the wrong kind: the caller sees a cancelled box after the
  // failure is noted.
  return QMessageBox::Cancel;
}

std::optional<QString> ScriptedPrompts::ask_text(QWidget* parent, const app::services::TextPrompt& p) {
  const auto answer = next({"text", QMessageBox::NoIcon, p.title, p.label, parent});
  if (answer) {
    if (const auto* entered = std::get_if<QString>(&*answer)) return *entered;
    if (std::holds_alternative<Cancel>(*answer)) return std::nullopt;
    ADD_FAILURE() << "a text prompt was answered with something else: " << describe(seen_.back());
  }
  return std::nullopt;
}

int ScriptedPrompts::run_dialog(QDialog* dialog) {
  const auto answer = next({"exec", QMessageBox::NoIcon, dialog->windowTitle(),
                            QString::fromLatin1(dialog->metaObject()->className()), dialog->parentWidget()});
  if (answer) {
    if (const auto* work = std::get_if<DialogAnswer>(&*answer)) {
      const int code = (*work)(dialog);
      // The dialog's own exec() is not run here, so its result is set by hand to make result()
      // agree with the code returned.
      dialog->setResult(code);
      return code;
    }
    ADD_FAILURE() << "a dialog was answered with something else: " << describe(seen_.back());
  }
  return QDialog::Rejected;
}

QStringList ScriptedPrompts::ask_open_files(QWidget* parent, const app::services::FilePrompt& p) {
  const auto answer = next({"open_files", QMessageBox::NoIcon, p.title, p.folder, parent});
  if (!answer || std::holds_alternative<Cancel>(*answer)) return {};
  if (const auto* many = std::get_if<QStringList>(&*answer)) return *many;
  // A single path is taken as a list of one, so a test need not wrap it.
  if (const auto* one = std::get_if<QString>(&*answer)) return {*one};
  ADD_FAILURE() << "a file picker was answered with something else: " << describe(seen_.back());
  return {};
}

QString ScriptedPrompts::ask_save_file(QWidget* parent, const app::services::FilePrompt& p) {
  const auto answer = next({"save_file", QMessageBox::NoIcon, p.title, p.folder, parent});
  if (!answer || std::holds_alternative<Cancel>(*answer)) return {};
  if (const auto* one = std::get_if<QString>(&*answer)) return *one;
  ADD_FAILURE() << "a save picker was answered with something else: " << describe(seen_.back());
  return {};
}

QString ScriptedPrompts::ask_folder(QWidget* parent, const app::services::FilePrompt& p) {
  const auto answer = next({"folder", QMessageBox::NoIcon, p.title, p.folder, parent});
  if (!answer || std::holds_alternative<Cancel>(*answer)) return {};
  if (const auto* one = std::get_if<QString>(&*answer)) return *one;
  ADD_FAILURE() << "a folder picker was answered with something else: " << describe(seen_.back());
  return {};
}
