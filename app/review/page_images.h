#pragma once
#include <QImage>
#include <QPixmap>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "zel/statement/models.h"

// What the review screens need of a statement PDF, all in the pixels of the
// page picture rendered at CROP_DPI from the page's top-left corner: the page
// picture, one printed row cut out of it, and the page's words with their boxes.
// A page the reader turned to read it (straightened, or turned upright when
// scanned upside down: see Statement::page_turns), or flattened (a photographed
// page whose rows bend: see Statement::page_bends), is asked for with its
// `shape`: its picture and words are then those of the page so set, where the
// boxes of its lines fall on them.
namespace app::review {

inline constexpr int CROP_DPI = 220;
// PDF points to picture pixels.
inline constexpr double POINTS_TO_PIXELS = static_cast<double>(CROP_DPI) / 72.0;

// How far the reader turned the page (1-based) to read it; 0 for a page read
// as the file holds it.
double page_turn(const zel::models::Statement& st, int page);

// How the reader set a page to read it: turned by `turn` degrees (see
// page_turn), then flattened by `bend` (in points) when it was. A number
// alone is a page only turned.
struct PageShape {
  double turn = 0;
  std::optional<zel::models::PageBend> bend;

  PageShape(double turn = 0, std::optional<zel::models::PageBend> bend = std::nullopt)  // NOLINT: a turn is a shape
      : turn(turn), bend(std::move(bend)) {}
  bool operator==(const PageShape&) const = default;
};

// How the reader set the page (1-based) to read it.
PageShape page_shape(const zel::models::Statement& st, int page);

// An RGB888 picture of a whole page, shared by the cache and every caller.
using PagePicture = std::shared_ptr<const QImage>;

struct PageWord {
  double x0 = 0;
  double top = 0;
  double x1 = 0;
  double bottom = 0;
  QString text;
  bool operator==(const PageWord&) const = default;
};

// Page `page` (1-based) of the PDF; throws the renderer's error when it cannot
// be rendered. Kept in a small cache of recently used pages. Window thread.
PagePicture page_image(const QString& pdf, int page, const std::optional<QString>& password,
                       const PageShape& shape = {});

// The page rendered afresh, on any thread (a scanned page takes a while):
// nothing is cached. Throws the renderer's error.
PagePicture render_page(const QString& pdf, int page, const std::optional<QString>& password,
                        const PageShape& shape = {});
// The cached picture of the page; none when it is not kept. Window thread.
PagePicture cached_page(const QString& pdf, int page, const PageShape& shape = {});
// Keeps a picture `render_page` made, as `page_image` keeps its own. Window thread.
void keep_page(const QString& pdf, int page, PagePicture picture, const PageShape& shape = {});

// Forgets the page pictures (the window calls it when it takes over a newly
// read statement); the page words stay.
void clear_cache();

// The printed row of txn across the page with a little space above and below,
// scaled to `width` when it is not 0; none when there is nothing to show.
std::optional<QPixmap> source_pixmap(const QString& pdf, const zel::models::StatementTxn& txn,
                                     const std::optional<QString>& password, int width = 0,
                                     const PageShape& shape = {});

// The words of page `page` (1-based): from the text layer, or by OCR of the
// page picture when the text layer has none. Empty when they cannot be read.
// Kept in a small cache. Window thread.
std::vector<PageWord> page_words(const QString& pdf, int page, const std::optional<QString>& password,
                                 const PageShape& shape = {});

// The page's words read afresh, on any thread (OCR takes seconds): the text
// layer, else OCR of `picture` (asked for only then; set as `shape` says).
// None when they cannot be read.
std::optional<std::vector<PageWord>> read_page_words(const QString& pdf, int page,
                                                     const std::optional<QString>& password,
                                                     const std::function<PagePicture()>& picture,
                                                     const PageShape& shape = {});
// Whether the page's words are kept; keeps words `read_page_words` found. Window thread.
bool has_page_words(const QString& pdf, int page, const PageShape& shape = {});
void keep_page_words(const QString& pdf, int page, std::vector<PageWord> found, const PageShape& shape = {});

}  // namespace app::review
