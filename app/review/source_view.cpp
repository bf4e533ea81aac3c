/*
 * Draws one page image in a graphics scene with a highlight over the line's row, and turns clicks
 * on the page into words. show_txn loads the picture, records which page it is and computes row_;
 * to_line then fits and centres on that row, and can be called again whenever the view's width
 * changes. In pick mode a press and its release together decide between a click, a band and a pan,
 * and the first two send the result of words_in through wordPicked. Scene units are pixels of the
 * page image.
 */
#include "app/review/source_view.h"

#include <QApplication>
#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QMouseEvent>
#include <QPushButton>
#include <QRubberBand>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "app/review/page_images.h"
#include "app/theme/theme.h"
#include "app/widgets/buttons.h"

namespace app::review {

namespace {

constexpr double WHEEL_STEP = 1.15;
constexpr double MIN_SCALE = 0.05;
constexpr double MAX_SCALE = 6;
constexpr int CLICK_DISTANCE = 5;
constexpr int BAND_MIN_WIDTH = 4;
constexpr double WORD_BAND = 12;

// Restores the cursor however the word lookup ends.
struct WaitCursor {
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

SourceView::SourceView(QWidget* parent, bool pick) : QGraphicsView(parent), pick_(pick) {
  setScene(new QGraphicsScene(this));
  setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
  setDragMode(QGraphicsView::ScrollHandDrag);
  setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
  setFrameShape(QFrame::StyledPanel);
  if (pick_) viewport()->setCursor(Qt::PointingHandCursor);
}

// The old page is cleared first, so each return of false leaves an empty scene.
bool SourceView::show_txn(const QString& pdf, const zel::models::StatementTxn& txn,
                          const std::optional<QString>& password, const PageShape& shape) {
  scene()->clear();
  resetTransform();
  if (pdf.isEmpty() || txn.page == 0 || !txn.bbox) return false;
  PagePicture picture;
  try {
    picture = page_image(pdf, txn.page, password, shape);
  } catch (const std::exception&) {
    return false;
  }
  // words_in later looks up the words with these same four values, so they must describe the
  // picture on show.
  pdf_ = pdf;
  page_ = txn.page;
  shape_ = shape;
  pw_ = password;
  scene()->addPixmap(QPixmap::fromImage(*picture));
  scene()->setSceneRect(0, 0, picture->width(), picture->height());
  const double s = POINTS_TO_PIXELS;
  const auto& b = *txn.bbox;
  // The box is in points and the scene in pixels, hence the factor. Two points are added above and
  // below: a line from 100 to 112 gives a band from 98 to 114, 16 points high. It spans the full
  // page width, whatever the box's sides are.
  row_ = QRectF(0, (b.top - 2) * s, picture->width(), (b.bottom - b.top + 4) * s);
  const QColor amber(theme::AMBER);
  QColor fill = amber;
  fill.setAlpha(55);
  scene()->addRect(row_, QPen(amber, 2), QBrush(fill));
  to_line();
  return true;
}

// Fits before centring, as the fit replaces the scale and would move the row away again.
void SourceView::to_line() {
  fit_width();
  centerOn(sceneRect().width() / 2, row_.center().y());
}

void SourceView::fit_width() {
  // Without a page the scene has no width, and the division below would fail.
  if (sceneRect().width() == 0) return;
  // scale multiplies the current transform, so the old zoom must go first. With a viewport 804
  // wide and a page 1600 wide, k is 800 / 1600 = 0.5.
  resetTransform();
  const double k = (viewport()->width() - 4) / sceneRect().width();
  scale(k, k);
}

void SourceView::whole_page() { fitInView(sceneRect(), Qt::KeepAspectRatio); }

void SourceView::zoom(double f) {
  const double k = transform().m11() * f;
  if (MIN_SCALE < k && k < MAX_SCALE) scale(f, f);
}

void SourceView::wheelEvent(QWheelEvent* e) {
  if (e->modifiers() & Qt::ControlModifier) {
    zoom(e->angleDelta().y() > 0 ? WHEEL_STEP : 1 / WHEEL_STEP);
    e->accept();
    return;
  }
  QGraphicsView::wheelEvent(e);
}

void SourceView::mousePressEvent(QMouseEvent* e) {
  press_ = e->position().toPoint();
  // Must be set before the base handler runs, which starts a band or a pan according to the drag
  // mode.
  if (pick_ && (e->modifiers() & Qt::ShiftModifier)) setDragMode(QGraphicsView::RubberBandDrag);
  QGraphicsView::mousePressEvent(e);
}

void SourceView::mouseReleaseEvent(QMouseEvent* e) {
  std::optional<QRect> band;
  // Read before the base handler, which ends the band and clears its rectangle.
  if (dragMode() == QGraphicsView::RubberBandDrag) band = rubberBandRect();
  QGraphicsView::mouseReleaseEvent(e);
  setDragMode(QGraphicsView::ScrollHandDrag);
  // Hand-drag mode puts its own open hand on the viewport, so the pick cursor is set again after
  // each release.
  if (pick_) viewport()->setCursor(Qt::PointingHandCursor);
  if (!pick_ || !press_) return;
  const QPoint release = e->position().toPoint();
  QRectF area;
  // A band no wider than the minimum falls through to the click test, so a slightly shaky
  // Shift+click still picks a word.
  if (band && band->width() > BAND_MIN_WIDTH) {
    area = mapToScene(*band).boundingRect();
  } else if ((release - *press_).manhattanLength() < CLICK_DISTANCE) {
    const QPointF p = mapToScene(release);
    // A point becomes a square of 2 by 2, since a rectangle without area intersects nothing.
    area = QRectF(p.x() - 1, p.y() - 1, 2, 2);
  } else {
    return;  // the page was panned
  }
  emit wordPicked(words_in(area));
}

QString SourceView::words_in(const QRectF& area) {
  std::vector<PageWord> all;
  {
    WaitCursor wait;
    all = page_words(pdf_, page_, pw_, shape_);
  }
  std::vector<PageWord> kept;
  for (const auto& w : all)
    if (QRectF(w.x0, w.top, w.x1 - w.x0, w.bottom - w.top).intersects(area)) kept.push_back(w);
  // Words on one printed line differ a little in height, so tops are rounded to bands of 12
  // pixels: 118 and 124 both give band 10 and are ordered by x0, while 127 gives 11 and comes
  // after them. Comparing bands rather than testing for nearness keeps the order consistent, as
  // the sort requires.
  const auto band = [](const PageWord& w) { return std::nearbyint(w.top / WORD_BAND); };
  std::stable_sort(kept.begin(), kept.end(), [&](const PageWord& a, const PageWord& b) {
    if (band(a) != band(b)) return band(a) < band(b);
    return a.x0 < b.x0;
  });
  QStringList texts;
  for (const auto& w : kept) texts << w.text;
  return texts.join(u' ');
}

// The row is returned without a parent, for the caller to place in a layout. The view is the
// context of each connection, so the buttons do nothing once it is destroyed.
QHBoxLayout* view_tools(SourceView* view) {
  auto* row = new QHBoxLayout;
  row->setSpacing(4);
  const auto add = [&](const QString& text, const QString& tip, auto action) {
    QPushButton* b = widgets::button(text, {.link = true});
    b->setToolTip(tip);
    QObject::connect(b, &QPushButton::clicked, view, action);
    row->addWidget(b);
  };
  // 0.8 and 1.25 are inverses, so one press on each button returns to the same scale.
  add(QStringLiteral("\u2212"), QStringLiteral("Zoom out (Ctrl + wheel)"), [view] { view->zoom(0.8); });
  add(QStringLiteral("+"), QStringLiteral("Zoom in (Ctrl + wheel)"), [view] { view->zoom(1.25); });
  add(QStringLiteral("Fit width"), QString(), [view] { view->fit_width(); });
  add(QStringLiteral("Whole page"), QString(), [view] { view->whole_page(); });
  add(QStringLiteral("Back to line"), QString(), [view] { view->to_line(); });
  row->addStretch(1);
  return row;
}

}  // namespace app::review
