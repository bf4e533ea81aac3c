#pragma once
#include <QDialog>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QLabel;
class QLineEdit;
class QPushButton;

namespace app::services {
class JobRunner;
}

namespace app::dialogs {

// Asks for a protected PDF's document password and tries each one typed on
// the file before accepting it, so only a password that opens the file gets
// through. A try opens the file, which a damaged one can make take long: it
// runs as a job of the dialog's own, and Cancel (or Escape) ends it. Nothing
// here keeps or shows a password beyond the dialog's life.
class PdfPasswordDialog : public QDialog {
 public:
  // (opens, message for the user) of one typed password; it ends soon once
  // `stop` is set. Runs on the job's thread.
  using Check = std::function<std::pair<bool, QString>(const QString& password, const std::atomic<bool>* stop)>;

  PdfPasswordDialog(const QString& filename, Check check, QWidget* parent = nullptr);
  ~PdfPasswordDialog() override;

  // The unlock button: starts a try of the typed password. Its end accepts
  // the dialog or says why not.
  void try_unlock();
  // Cancel and Escape: a try under way is told to end, and its end is not taken.
  void reject() override;
  // Shows `text` under the entry.
  void _err(const QString& text);

  Check check;
  // The accepted password; none until one passed the check.
  std::optional<QString> password;
  QLineEdit* edit = nullptr;
  QLabel* msg = nullptr;
  QPushButton* unlock = nullptr;

 private:
  void set_trying(bool on);

  services::JobRunner* jobs_ = nullptr;
  // Set while a try runs; its end is asked for through it.
  std::shared_ptr<std::atomic<bool>> trying_;
};

}  // namespace app::dialogs
