#pragma once
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <memory>
#include <optional>

#include "app/review/source_view.h"
#include "app/services/job_runner.h"
#include "zel/decimal/decimal.h"
#include "zel/statement/models.h"

// The panel under the register that shows the selected line as printed: a
// caption (page, how it was read, confidence, its first problems), a button to
// correct it, and a short page view opened on it.
namespace app::review {

class SourceStrip : public QFrame {
  Q_OBJECT

 public:
  explicit SourceStrip(QWidget* parent = nullptr);

  // Shows the line, or hides the strip for none. A page not yet rendered is
  // rendered by a job while the strip says so; the line shown by then wins.
  // shape: how the reader set the line's page to read it (see page_images.h).
  void show_txn(std::shared_ptr<zel::models::StatementTxn> txn, const QString& pdf,
                const std::optional<QString>& password, const PageShape& shape = {});

  QLabel* cap() const { return cap_; }
  QPushButton* fix() const { return fix_; }
  QLabel* img() const { return img_; }
  SourceView* view() const { return view_; }
  QFrame* tools() const { return tools_; }
  const std::shared_ptr<zel::models::StatementTxn>& txn() const { return txn_; }

 signals:
  void correct(std::shared_ptr<zel::models::StatementTxn> txn);

 private:
  QLabel* cap_;
  QPushButton* fix_;
  QLabel* img_;
  SourceView* view_;
  QFrame* tools_;
  std::shared_ptr<zel::models::StatementTxn> txn_;
  app::services::JobRunner* jobs_;
};

// An amount typed in the correction dialogs: "," and "₹" dropped, blanks
// trimmed, empty is 0; anything else must be a decimal number (ValueError).
zel::Decimal _amt(const std::optional<QString>& text);

}  // namespace app::review
