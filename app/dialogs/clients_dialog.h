#pragma once
#include <QDialog>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>

class QComboBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;

namespace app::dialogs {

// Where the user adds, edits and removes clients, sees a client's recent
// statements, opens one again and chooses the client to work on. Every change
// goes into the settings map it was given, at once; the caller saves the file
// whatever the result. Accepted by "Work on this client" and by opening a
// recent statement that is still there.
class ClientsDialog : public QDialog {
 public:
  ClientsDialog(nlohmann::ordered_json& settings, const QStringList& companies, QWidget* parent = nullptr);

  QStringList _ids() const;
  void _fill(const QString& select = QString());
  std::optional<QString> _cid() const;
  void _show();
  void _pick();
  void _add();
  void _remove();
  void _save();
  void _use();
  void _open(QListWidgetItem* item);

  nlohmann::ordered_json& settings;
  QStringList companies;
  std::optional<QString> open_path;
  QListWidget* list = nullptr;
  QLineEdit* name = nullptr;
  QComboBox* company = nullptr;
  QLineEdit* folder = nullptr;
  QListWidget* recent = nullptr;

  // The text of one recent statement's row.
  static QString recent_text(const nlohmann::ordered_json& record);
};

}  // namespace app::dialogs
