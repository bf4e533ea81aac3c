#pragma once
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QPoint>
#include <QRectF>
#include <QString>
#include <optional>

#include "app/review/page_images.h"
#include "zel/statement/models.h"

// One printed page of the statement, opened on one line: the page fills the
// view's width and the line's band is highlighted. Wheel scrolls, Ctrl+wheel
// zooms, dragging pans; in pick mode a click (or Shift+drag) sends the words
// under it, so a correction field can be filled from the printed page.
namespace app::review {

class SourceView : public QGraphicsView {
  Q_OBJECT

 public:
  explicit SourceView(QWidget* parent = nullptr, bool pick = false);

  // True when the line's page is shown; false (and an empty view) when there
  // is nothing to show. shape: how the reader set the page to read it; it is
  // shown so set (see page_images.h).
  bool show_txn(const QString& pdf, const zel::models::StatementTxn& txn, const std::optional<QString>& password,
                const PageShape& shape = {});
  void to_line();
  void fit_width();
  void whole_page();
  void zoom(double f);
  // The words of the shown page that overlap `area` (scene pixels), in
  // reading order.
  QString words_in(const QRectF& area);

  bool pick_mode() const { return pick_; }
  QString pdf() const { return pdf_; }
  int page() const { return page_; }
  double turn() const { return shape_.turn; }
  const PageShape& shape() const { return shape_; }
  QRectF row() const { return row_; }

 signals:
  void wordPicked(const QString& text);

 protected:
  void wheelEvent(QWheelEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  bool pick_;
  QString pdf_;
  int page_ = 0;
  PageShape shape_;
  std::optional<QString> pw_;
  QRectF row_;
  std::optional<QPoint> press_;
};

// The row of zoom / fit / back-to-line buttons under a view; the caller may
// add its own widgets at the end.
QHBoxLayout* view_tools(SourceView* view);

}  // namespace app::review
