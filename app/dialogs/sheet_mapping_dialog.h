#pragma once
#include <QDialog>
#include <QString>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>

#include "zel/sheet_import/sheet_rows.h"

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace app::dialogs {

// Lets the user say which worksheet, heading row and columns an Excel / CSV
// statement has, previews the sheet and reads the statement with that choice
// on request. Reads the file on the window thread; writes nothing.
class SheetMappingDialog : public QDialog {
 public:
  // The caption of each field's column box, in field order.
  static const std::map<QString, QString> LABELS;
  // The worksheet box's first item for a workbook of several sheets: every
  // sheet that holds the table, read as one statement.
  static const QString ALL_SHEETS;

  // `mapping`: the saved column mapping to start from; none for the reader's
  // own choice, or for one of `remembered` (file name -> mapping) whose
  // headings this sheet has.
  SheetMappingDialog(const QString& path, const std::optional<nlohmann::ordered_json>& mapping = std::nullopt,
                     QWidget* parent = nullptr,
                     const nlohmann::ordered_json& remembered = nlohmann::ordered_json::object());

  // {"header_row", "cols", "headings"[, "sheet"]} of what the dialog shows
  // now; no "sheet" when every sheet is read.
  nlohmann::ordered_json mapping() const;
  // Reads the statement with the current mapping and reports what it gives.
  void check();

  void _load(const std::optional<nlohmann::ordered_json>& mapping = std::nullopt);
  void _mark_heading();
  // Column letters of column k (0: A, 26: AA).
  static QString _col(int k);
  void _fill_columns();

  QString path;
  QComboBox* sheet = nullptr;
  QSpinBox* hrow = nullptr;
  std::map<QString, QComboBox*> combos;
  QTableWidget* preview = nullptr;
  QLabel* result = nullptr;
  // Says whose columns were filled in when they came from a file with the same headings.
  QLabel* remembered_note = nullptr;
  QPushButton* ok = nullptr;
  zel::sheet_import::Grid rows;
  std::map<QString, int> _auto;
  nlohmann::ordered_json _remembered;

 private:
  void set_result(const QString& text, bool importable);
  // The worksheet box stands on ALL_SHEETS.
  bool _all_sheets() const;
  bool _offers_all = false;
  // The status once a column changed: what is still needed before Check.
  void _columns_changed();
};

}  // namespace app::dialogs
