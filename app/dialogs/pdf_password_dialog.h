#pragma once
#include <QDialog>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

class QLabel;
class QLineEdit;

namespace app::dialogs {

// Asks for a protected PDF's document password and tries each one typed on
// the file before accepting it, so only a password that opens the file gets
// through. Nothing here keeps or shows a password beyond the dialog's life.
class PdfPasswordDialog : public QDialog {
 public:
  // (opens, message for the user) of one typed password.
  using Check = std::function<std::pair<bool, QString>(const QString&)>;

  PdfPasswordDialog(const QString& filename, Check check, QWidget* parent = nullptr);

  // The unlock button: tries the typed password.
  void try_unlock();
  // Shows `text` under the entry.
  void _err(const QString& text);

  Check check;
  // The accepted password; none until one passed the check.
  std::optional<QString> password;
  QLineEdit* edit = nullptr;
  QLabel* msg = nullptr;
};

}  // namespace app::dialogs
