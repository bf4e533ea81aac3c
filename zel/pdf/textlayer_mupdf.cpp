// The text-layer reader on MuPDF. This is the only file that calls MuPDF.
//
// MuPDF reports errors with setjmp/longjmp: inside fz_try no C++ object with a
// destructor is created and no C++ exception may leave a callback. The helpers
// below therefore do their MuPDF work in plain C style, copy the error text
// into a buffer, and the callers turn it into our own exceptions.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <map>

#include <QFile>

#include "zel/pdf/textlayer.h"
#include "zel/pdf/raw_page_tree.h"

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

namespace zel::textlayer {

namespace {

constexpr size_t ERR_LEN = 256;
// What MuPDF keeps between pages (fonts, images): enough for a text
// statement's fonts, and small beside a scan's page images, which would
// otherwise stay until the file is closed.
constexpr size_t STORE_BYTES = size_t(8) << 20;

void quiet(void*, const char*) {}

fz_context* new_context() {
  fz_context* ctx = fz_new_context(nullptr, nullptr, STORE_BYTES);
  if (!ctx) throw ReaderError(QStringLiteral("cannot start the PDF reader"));
  fz_set_warning_callback(ctx, quiet, nullptr);
  fz_set_error_callback(ctx, quiet, nullptr);
  return ctx;
}

// The errors MuPDF reports while it runs a page's content: it goes on past
// most of them, so they are counted here, never thrown.
struct ErrorTally {
  int count = 0;
  char first[ERR_LEN] = {0};
};

void tally_error(void* user, const char* message) {
  auto* tally = static_cast<ErrorTally*>(user);
  if (tally->count++ == 0) {
    std::strncpy(tally->first, message, ERR_LEN - 1);
    tally->first[ERR_LEN - 1] = '\0';
  }
}

void copy_error(fz_context* ctx, char* err) {
  std::strncpy(err, fz_caught_message(ctx), ERR_LEN - 1);
  err[ERR_LEN - 1] = '\0';
}

// An encryption dictionary whose stream and string filters are Identity (an
// absent filter is Identity too) leaves page content and strings as they
// stand: such a file reads without its password, which some bank exports
// carry though nobody ever set one.
bool content_in_clear(fz_context* ctx, pdf_document* doc) {
  pdf_obj* encrypt = pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Encrypt));
  if (!pdf_is_dict(ctx, encrypt) || !pdf_name_eq(ctx, pdf_dict_get(ctx, encrypt, PDF_NAME(Filter)), PDF_NAME(Standard)))
    return false;
  // Before version 4 every stream and string is encrypted.
  if (pdf_to_int(ctx, pdf_dict_get(ctx, encrypt, PDF_NAME(V))) < 4) return false;
  for (pdf_obj* filter : {pdf_dict_get(ctx, encrypt, PDF_NAME(StmF)), pdf_dict_get(ctx, encrypt, PDF_NAME(StrF))})
    if (filter && !pdf_name_eq(ctx, filter, PDF_NAME(Identity))) return false;
  return true;
}

// Returns 0 on success, 1 on failure, 2 when the password did not open it.
int open_pdf(fz_context* ctx, const char* path, const char* password, pdf_document** out, char* err) {
  pdf_document* doc = nullptr;
  int rc = 0;
  fz_var(doc);
  fz_var(rc);
  fz_try(ctx) {
    doc = pdf_open_document(ctx, path);
    if (pdf_needs_password(ctx, doc) && !pdf_authenticate_password(ctx, doc, password) &&
        !content_in_clear(ctx, doc))
      rc = 2;
  }
  fz_catch(ctx) {
    copy_error(ctx, err);
    rc = 1;
  }
  if (rc != 0 && doc) pdf_drop_document(ctx, doc);
  *out = rc == 0 ? doc : nullptr;
  return rc;
}

fz_page* load_page(fz_context* ctx, fz_document* doc, int index, char* err) {
  fz_page* page = nullptr;
  fz_var(page);
  fz_try(ctx) page = fz_load_page(ctx, doc, index);
  fz_catch(ctx) {
    copy_error(ctx, err);
    page = nullptr;
  }
  return page;
}

// The page names its resources (on it or a page-tree node above it) but what
// they name is not a dictionary: lost to damage. A page without any has
// nothing to lose.
bool resources_lost(fz_context* ctx, pdf_obj* page) {
  pdf_obj* named = pdf_dict_get_inheritable(ctx, page, PDF_NAME(Resources));
  return named && !pdf_is_dict(ctx, named);
}

// The page's resources when they hold fonts; null otherwise or when the page
// cannot be looked up.
pdf_obj* lendable_resources(fz_context* ctx, pdf_document* doc, int index) {
  pdf_obj* resources = nullptr;
  fz_var(resources);
  fz_try(ctx) {
    resources = pdf_dict_get_inheritable(ctx, pdf_lookup_page_obj(ctx, doc, index), PDF_NAME(Resources));
    if (!pdf_is_dict(ctx, pdf_dict_get(ctx, resources, PDF_NAME(Font)))) resources = nullptr;
  }
  fz_catch(ctx) resources = nullptr;
  return resources;
}

// A page whose resources were lost to damage gets those of the nearest page
// that has fonts, where the two nearest such pages name the very same fonts:
// a program that writes a file so names its fonts alike on all its pages, and
// the text the page kept reads again instead of as codes without a font.
// Where pages name fonts of their own (subsets that number their glyphs each
// their own way), nothing is lent: a borrowed font would read wrong letters,
// not junk. The change stays in the open document.
void borrow_lost_resources(fz_context* ctx, pdf_document* doc, fz_page* page, int index) {
  fz_try(ctx) {
    pdf_obj* obj = reinterpret_cast<pdf_page*>(page)->obj;
    if (resources_lost(ctx, obj)) {
      const int pages = pdf_count_pages(ctx, doc);
      pdf_obj* nearest[2] = {nullptr, nullptr};
      int found = 0;
      for (int step = 1; step < pages && found < 2; ++step)
        for (const int other : {index - step, index + step}) {
          if (other < 0 || other >= pages || found == 2) continue;
          if (pdf_obj* lent = lendable_resources(ctx, doc, other)) nearest[found++] = lent;
        }
      if (found == 2 && pdf_objcmp(ctx, pdf_dict_get(ctx, nearest[0], PDF_NAME(Font)),
                                   pdf_dict_get(ctx, nearest[1], PDF_NAME(Font))) == 0)
        pdf_dict_put(ctx, obj, PDF_NAME(Resources), nearest[0]);
    }
  }
  fz_catch(ctx) {
    // The page reads as it would have without.
  }
}

int count_pages(fz_context* ctx, fz_document* doc, char* err) {
  int n = -1;
  fz_var(n);
  fz_try(ctx) n = fz_count_pages(ctx, doc);
  fz_catch(ctx) {
    copy_error(ctx, err);
    n = -1;
  }
  return n;
}

// Whether the object `ref` names, when it names one the file has, can be read.
// An engine more lenient with a damaged object reads it all the same, and
// what it reads there may lead back into the tree.
bool readable(fz_context* ctx, pdf_document* doc, pdf_obj* ref) {
  if (!pdf_is_indirect(ctx, ref)) return true;
  const int num = pdf_to_num(ctx, ref);
  if (num <= 0 || num >= pdf_xref_len(ctx, doc)) return true;
  bool ok = true;
  fz_var(ok);
  fz_try(ctx) pdf_cache_object(ctx, doc, num);
  fz_catch(ctx) ok = false;
  return ok;
}

// The page tree as it stands in the file, walked from the catalogue: how
// many pages its leaves hold, whatever the tree claims. Returns 0 with the
// count, 1 when the walk failed (the error in err), 2 when a node of the tree
// is reached a second time: a tree that holds itself, which some PDF engines
// follow without end, 3 when the catalogue or a node of the tree cannot be
// read, where such an engine may read a circle. Each node is expanded once, so
// the walk is bounded by the file's objects.
int walk_page_tree(fz_context* ctx, pdf_document* doc, long long* pages, char* err) {
  int rc = 0;
  pdf_obj** stack = nullptr;
  unsigned char* expanded = nullptr;
  fz_var(rc);
  fz_var(stack);
  fz_var(expanded);
  *pages = 0;
  fz_try(ctx) {
    const int objects = pdf_xref_len(ctx, doc);
    expanded = static_cast<unsigned char*>(fz_calloc(ctx, size_t(objects) + 1, 1));
    int capacity = 64, top = 0;
    stack = fz_malloc_array(ctx, capacity, pdf_obj*);
    pdf_obj* catalogue = pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root));
    pdf_obj* root = readable(ctx, doc, catalogue) ? pdf_dict_get(ctx, catalogue, PDF_NAME(Pages)) : nullptr;
    if (!readable(ctx, doc, catalogue) || !readable(ctx, doc, root))
      rc = 3;
    else if (pdf_is_dict(ctx, root))
      stack[top++] = root;
    while (top > 0 && rc == 0) {
      pdf_obj* node = stack[--top];
      pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
      if (pdf_name_eq(ctx, pdf_dict_get(ctx, node, PDF_NAME(Type)), PDF_NAME(Page)) || !pdf_is_array(ctx, kids)) {
        ++*pages;
        continue;
      }
      // A node given inline has no number and cannot be reached twice.
      if (const int num = pdf_to_num(ctx, node); num > 0 && num <= objects) {
        if (expanded[num]) {
          rc = 2;
          break;
        }
        expanded[num] = 1;
      }
      for (int i = pdf_array_len(ctx, kids) - 1; i >= 0; --i) {
        pdf_obj* kid = pdf_array_get(ctx, kids, i);
        if (!readable(ctx, doc, kid)) {
          rc = 3;
          break;
        }
        if (!pdf_is_dict(ctx, kid)) continue;
        if (top == capacity) {
          stack = fz_realloc_array(ctx, stack, capacity * 2, pdf_obj*);
          capacity *= 2;
        }
        stack[top++] = kid;
      }
    }
  }
  fz_always(ctx) {
    fz_free(ctx, stack);
    fz_free(ctx, expanded);
  }
  fz_catch(ctx) {
    copy_error(ctx, err);
    rc = 1;
  }
  return rc;
}

// The walk of the page tree (as walk_page_tree), where a file this engine
// had to repair is also refused when the nodes written in it hold a circle.
int check_page_tree(fz_context* ctx, pdf_document* doc, const QString& path, long long* pages, char* err) {
  const int walked = walk_page_tree(ctx, doc, pages, err);
  if (walked != 0 || !pdf_was_repaired(ctx, doc)) return walked;
  QFile file(path);
  if (file.open(QIODevice::ReadOnly) && raw_kids_hold_a_circle(file.readAll())) return 2;
  return walked;
}

bool bound_page(fz_context* ctx, fz_page* page, fz_rect* out, char* err) {
  bool ok = true;
  fz_var(ok);
  fz_try(ctx)* out = fz_bound_page(ctx, page);
  fz_catch(ctx) {
    copy_error(ctx, err);
    ok = false;
  }
  return ok;
}

fz_stext_options text_options();

fz_stext_page* load_stext(fz_context* ctx, fz_page* page, char* err) {
  fz_stext_page* text = nullptr;
  fz_var(text);
  const fz_stext_options opts = text_options();
  fz_try(ctx) text = fz_new_stext_page_from_page(ctx, page, &opts);
  fz_catch(ctx) {
    copy_error(ctx, err);
    text = nullptr;
  }
  return text;
}

// ---- the drawing device: straight edges and image boxes ----

struct Point {
  float x, y;
};

struct Segment {
  Point a, b;
};

struct Extent {
  float x0, x1, y0, y1;
};

// One outline of a path as drawn, in page space.
struct Outline {
  std::string steps;
  std::vector<float> points;
};

struct PathWalk {
  fz_matrix ctm;
  Point start{0, 0}, current{0, 0};
  std::vector<Segment> segments;  // straight pieces
  std::vector<fz_rect> rects;     // rectangles drawn with rectto
  int curves = 0;
  bool failed = false;
  std::vector<Outline>* outlines = nullptr;  // kept only where the path's letters are wanted
  // Where only where the path's letters stand is wanted: each outline's
  // extent, none for an outline without points.
  std::vector<std::optional<Extent>>* extents = nullptr;
};

Point at(const PathWalk* w, float x, float y) {
  fz_point p = fz_transform_point_xy(x, y, w->ctm);
  return {p.x, p.y};
}

// Adds a step to the outline being drawn (a new one for a move, or for a
// line or curve that no move began); no C++ exception leaves it.
void outline_step(PathWalk* w, char step, std::initializer_list<Point> points) {
  if (w->extents) {
    try {
      if (step == 'm' || w->extents->empty()) w->extents->emplace_back();
    } catch (...) {
      w->failed = true;
      return;
    }
    std::optional<Extent>& e = w->extents->back();
    for (const Point& p : points)
      e = e ? Extent{std::min(e->x0, p.x), std::max(e->x1, p.x), std::min(e->y0, p.y), std::max(e->y1, p.y)}
            : Extent{p.x, p.x, p.y, p.y};
  }
  if (!w->outlines) return;
  try {
    if (step == 'm' || w->outlines->empty()) w->outlines->emplace_back();
    Outline& o = w->outlines->back();
    o.steps.push_back(step);
    for (const Point& p : points) {
      o.points.push_back(p.x);
      o.points.push_back(p.y);
    }
  } catch (...) {
    w->failed = true;
  }
}

void walk_moveto(fz_context*, void* arg, float x, float y) {
  auto* w = static_cast<PathWalk*>(arg);
  w->start = w->current = at(w, x, y);
  outline_step(w, 'm', {w->start});
}

void walk_lineto(fz_context*, void* arg, float x, float y) {
  auto* w = static_cast<PathWalk*>(arg);
  Point p = at(w, x, y);
  try {
    w->segments.push_back({w->current, p});
  } catch (...) {
    w->failed = true;
  }
  w->current = p;
  outline_step(w, 'l', {p});
}

void walk_curveto(fz_context*, void* arg, float x1, float y1, float x2, float y2, float x3, float y3) {
  auto* w = static_cast<PathWalk*>(arg);
  w->curves++;
  w->current = at(w, x3, y3);
  outline_step(w, 'c', {at(w, x1, y1), at(w, x2, y2), w->current});
}

void walk_closepath(fz_context*, void* arg) {
  auto* w = static_cast<PathWalk*>(arg);
  if (w->current.x != w->start.x || w->current.y != w->start.y) {
    try {
      w->segments.push_back({w->current, w->start});
    } catch (...) {
      w->failed = true;
    }
  }
  w->current = w->start;
  outline_step(w, 'h', {});
}

void walk_rectto(fz_context*, void* arg, float x0, float y0, float x1, float y1) {
  auto* w = static_cast<PathWalk*>(arg);
  fz_rect r = fz_transform_rect(fz_make_rect(x0, y0, x1, y1), w->ctm);
  try {
    w->rects.push_back(r);
  } catch (...) {
    w->failed = true;
  }
  w->start = w->current = at(w, x0, y0);
  outline_step(w, 'm', {w->start});
  outline_step(w, 'l', {at(w, x1, y0)});
  outline_step(w, 'l', {at(w, x1, y1)});
  outline_step(w, 'l', {at(w, x0, y1)});
  outline_step(w, 'h', {});
}

const fz_path_walker WALKER = {walk_moveto, walk_lineto, walk_curveto, walk_closepath,
                               nullptr,     nullptr,     nullptr,      walk_rectto};

// An image as drawn, for telling later whether it is pale (see pale_images):
// image, held, where it is drawn in its colours at an alpha above nothing;
// none for a mask, which paints in one colour, told pale as it is drawn.
struct Picture {
  Box box;
  fz_matrix ctm;  // the image's unit square, its first row at the top, as placed on the page
  fz_image* image = nullptr;
  float alpha = 0;
  bool pale = false;
};

void drop_pictures(fz_context* ctx, std::vector<Picture>& pictures) {
  for (Picture& p : pictures) fz_drop_image(ctx, p.image);
  pictures.clear();
}

// Collects straight edges and image boxes; with text set it also passes
// every drawing call on to that device, so one run of the page's content
// serves both the text and the drawing.
struct ShapeDevice {
  fz_device base;
  std::vector<Edge>* edges;
  std::vector<Box>* images;
  std::vector<Box>* pale_images;
  std::vector<Shape>* shapes;
  std::vector<Box>* letter_boxes;  // where the letters shapes would get stand, where shapes is not wanted
  std::vector<Picture>* pictures;
  fz_device* text;
  bool failed;
};

Box box_of(float ax, float ay, float bx, float by) {
  return Box{std::min(ax, bx), std::max(ax, bx), std::min(ay, by), std::max(ay, by)};
}

std::optional<char> piece_orientation(const Segment& s) {
  if (s.a.x == s.b.x) return 'v';
  if (s.a.y == s.b.y) return 'h';
  return std::nullopt;
}

// A letter is at most this many points wide and high: a path's outlines
// spread wider are a drawing, not a letter.
constexpr float LETTER_EXTENT = 40;

Extent extent_of(const Outline& o) {
  Extent e{o.points[0], o.points[0], o.points[1], o.points[1]};
  for (std::size_t i = 2; i + 1 < o.points.size(); i += 2) {
    e.x0 = std::min(e.x0, o.points[i]);
    e.x1 = std::max(e.x1, o.points[i]);
    e.y0 = std::min(e.y0, o.points[i + 1]);
    e.y1 = std::max(e.y1, o.points[i + 1]);
  }
  return e;
}

// Hands take each letter of a path's outlines, by their extents (none for an
// outline without points): outlines that overlap side by side make one
// letter (its holes, its dots); a group larger than a letter is left out.
// take gets the letter's box and the range of its outlines' indices, which
// it may reorder. May throw (bad_alloc).
template <typename Take>
void each_letter(const std::vector<std::optional<Extent>>& extents, Take take) {
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < extents.size(); ++i)
    if (extents[i]) order.push_back(i);
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return extents[a]->x0 < extents[b]->x0; });
  for (std::size_t g = 0; g < order.size();) {
    Extent box = *extents[order[g]];
    std::size_t end = g + 1;
    while (end < order.size() && extents[order[end]]->x0 < box.x1) {
      const Extent& e = *extents[order[end++]];
      box = Extent{box.x0, std::max(box.x1, e.x1), std::min(box.y0, e.y0), std::max(box.y1, e.y1)};
    }
    if (box.x1 - box.x0 <= LETTER_EXTENT && box.y1 - box.y0 <= LETTER_EXTENT)
      take(box, order.begin() + std::ptrdiff_t(g), order.begin() + std::ptrdiff_t(end));
    g = end;
  }
}

// The path's outlines as letters (see each_letter), in the order drawn. May
// throw (bad_alloc).
void add_letters(const std::vector<Outline>& outlines, bool white, bool even_odd, std::vector<Shape>& out) {
  std::vector<std::optional<Extent>> extents(outlines.size());
  for (std::size_t i = 0; i < outlines.size(); ++i)
    if (!outlines[i].points.empty()) extents[i] = extent_of(outlines[i]);
  each_letter(extents, [&](const Extent& box, auto first, auto last) {
    std::sort(first, last);
    Shape shape{Box{box.x0, box.x1, box.y0, box.y1}, {}, {}, white, even_odd};
    for (auto k = first; k != last; ++k) {
      const Outline& o = outlines[*k];
      shape.steps += o.steps;
      for (std::size_t i = 0; i + 1 < o.points.size(); i += 2) {
        shape.points.push_back(o.points[i] - box.x0);
        shape.points.push_back(o.points[i + 1] - box.y0);
      }
    }
    out.push_back(std::move(shape));
  });
}

// How paint shows on white paper.
enum class Paint { shows, white, clear };

Paint paint_of(fz_context* ctx, fz_colorspace* cs, const float* color, float alpha) {
  constexpr float NEAR = 0.05f;
  if (alpha <= NEAR) return Paint::clear;
  if (!cs || !color) return Paint::shows;
  const int n = fz_colorspace_n(ctx, cs);
  const bool subtractive = fz_colorspace_is_subtractive(ctx, cs);
  for (int i = 0; i < n; ++i)
    if (subtractive ? color[i] > NEAR : color[i] < 1 - NEAR) return Paint::shows;
  return n > 0 ? Paint::white : Paint::shows;
}

// How a path is filled, where its letter-sized pieces go to the device's shapes.
struct Fill {
  Paint paint = Paint::shows;
  bool even_odd = false;
};

// A lone line is 'h' when level and 'v' otherwise; a rectangle gives its four
// sides; any other path gives each straight piece, oriented only when it is
// axis-parallel. fill: the path is filled, in paint that does not leave it
// unseen, and its letter-sized pieces go to the device's shapes.
void add_path(fz_context* ctx, ShapeDevice* dev, const fz_path* path, fz_matrix ctm,
              std::optional<Fill> fill = std::nullopt) {
  const bool letters = fill && fill->paint != Paint::clear && (dev->shapes || dev->letter_boxes);
  if (!dev->edges && !letters) return;
  PathWalk walk;
  walk.ctm = ctm;
  std::vector<Outline> outlines;
  std::vector<std::optional<Extent>> extents;
  if (letters && dev->shapes) walk.outlines = &outlines;
  if (letters && !dev->shapes) walk.extents = &extents;
  fz_walk_path(ctx, path, &WALKER, &walk);
  if (walk.failed) {
    dev->failed = true;
    return;
  }
  try {
    if (walk.outlines) add_letters(outlines, fill->paint == Paint::white, fill->even_odd, *dev->shapes);
    if (walk.extents)
      each_letter(extents, [&](const Extent& box, auto, auto) {
        dev->letter_boxes->push_back(Box{box.x0, box.x1, box.y0, box.y1});
      });
    if (!dev->edges) return;
    for (const fz_rect& r : walk.rects) {
      dev->edges->push_back({'h', Box{r.x0, r.x1, r.y0, r.y0}});
      dev->edges->push_back({'h', Box{r.x0, r.x1, r.y1, r.y1}});
      dev->edges->push_back({'v', Box{r.x0, r.x0, r.y0, r.y1}});
      dev->edges->push_back({'v', Box{r.x1, r.x1, r.y0, r.y1}});
    }
    if (walk.rects.empty() && walk.curves == 0 && walk.segments.size() == 1) {
      const Segment& s = walk.segments.front();
      dev->edges->push_back({s.a.y == s.b.y ? 'h' : 'v', box_of(s.a.x, s.a.y, s.b.x, s.b.y)});
      return;
    }
    for (const Segment& s : walk.segments)
      dev->edges->push_back({piece_orientation(s), box_of(s.a.x, s.a.y, s.b.x, s.b.y)});
  } catch (...) {
    dev->failed = true;
  }
}

ShapeDevice* shapes(fz_device* d) { return reinterpret_cast<ShapeDevice*>(d); }

void dev_fill_path(fz_context* ctx, fz_device* d, const fz_path* path, int even_odd, fz_matrix ctm, fz_colorspace* cs,
                   const float* color, float alpha, fz_color_params params) {
  add_path(ctx, shapes(d), path, ctm, Fill{paint_of(ctx, cs, color, alpha), even_odd != 0});
  if (shapes(d)->text) fz_fill_path(ctx, shapes(d)->text, path, even_odd, ctm, cs, color, alpha, params);
}

void dev_stroke_path(fz_context* ctx, fz_device* d, const fz_path* path, const fz_stroke_state* stroke, fz_matrix ctm,
                     fz_colorspace* cs, const float* color, float alpha, fz_color_params params) {
  add_path(ctx, shapes(d), path, ctm);
  if (shapes(d)->text) fz_stroke_path(ctx, shapes(d)->text, path, stroke, ctm, cs, color, alpha, params);
}

// The unit square an image is drawn into, as placed on the page, kept in
// `boxes` when it is asked for.
void add_image_box(ShapeDevice* dev, std::vector<Box>* boxes, fz_matrix ctm) {
  if (!boxes) return;
  fz_rect r = fz_transform_rect(fz_unit_rect, ctm);
  try {
    boxes->push_back(Box{r.x0, r.x1, r.y0, r.y1});
  } catch (...) {
    dev->failed = true;
  }
}

void add_image(ShapeDevice* dev, fz_matrix ctm) { add_image_box(dev, dev->images, ctm); }

// An image is pale when no part of it, as drawn, lays on more ink than this
// share of black: a watermark or a tint behind the print, not print itself.
constexpr float PALE_INK = 0.25f;
// Its tones are judged from a copy this many pixels across at most.
constexpr float PALE_SAMPLE = 64;

// A decoded copy of an image, in grey (a mask, without colours, as its
// levels), about `across` pixels across at most (fewer where the image has
// fewer); null when it cannot be decoded.
fz_pixmap* grey_sample(fz_context* ctx, fz_image* img, float across) {
  fz_pixmap* pix = nullptr;
  fz_pixmap* grey = nullptr;
  fz_var(pix);
  fz_var(grey);
  fz_try(ctx) {
    fz_matrix small = fz_scale(across, across);
    int w = 0, h = 0;
    pix = fz_get_pixmap_from_image(ctx, img, nullptr, &small, &w, &h);
    if (fz_pixmap_colorspace(ctx, pix))
      grey = fz_convert_pixmap(ctx, pix, fz_device_gray(ctx), nullptr, nullptr, fz_default_color_params, 1);
    else
      grey = fz_keep_pixmap(ctx, pix);
  }
  fz_always(ctx) { fz_drop_pixmap(ctx, pix); }
  fz_catch(ctx) {
    fz_drop_pixmap(ctx, grey);
    return nullptr;
  }
  return grey;
}

// The most ink any pixel of the image lays on, from 0 (white) to 1 (black),
// drawn at alpha; 1 when the image cannot be decoded.
float most_ink(fz_context* ctx, fz_image* img, float alpha) {
  fz_pixmap* grey = grey_sample(ctx, img, PALE_SAMPLE);
  if (!grey) return 1;
  const int n = fz_pixmap_components(ctx, grey);
  const bool has_alpha = fz_pixmap_alpha(ctx, grey) != 0;
  const int width = fz_pixmap_width(ctx, grey), height = fz_pixmap_height(ctx, grey);
  const std::ptrdiff_t stride = fz_pixmap_stride(ctx, grey);
  const unsigned char* samples = fz_pixmap_samples(ctx, grey);
  float most = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const unsigned char* px = samples + y * stride + x * n;
      // With alpha the grey is premultiplied: white of that coverage is the alpha itself.
      const int cover = has_alpha ? px[n - 1] : 255;
      most = std::max(most, float(cover - px[0]) / 255.0f);
    }
  fz_drop_pixmap(ctx, grey);
  return most * alpha;
}

void add_pale_image(ShapeDevice* dev, fz_matrix ctm) { add_image_box(dev, dev->pale_images, ctm); }

// Ink above this share of black, as drawn, is print; below it, a tint.
constexpr float PRINT_INK = 0.5f;
// Where a picture prints is judged from a copy this many pixels across at most.
constexpr float PRINT_SAMPLE = 256;

// The pixel of the sample at unit point (u, v).
const unsigned char* pixel_at(fz_context* ctx, fz_pixmap* sample, float u, float v) {
  const int width = fz_pixmap_width(ctx, sample), height = fz_pixmap_height(ctx, sample);
  const int x = std::clamp(int(u * float(width)), 0, width - 1), y = std::clamp(int(v * float(height)), 0, height - 1);
  return fz_pixmap_samples(ctx, sample) + y * fz_pixmap_stride(ctx, sample) + x * fz_pixmap_components(ctx, sample);
}

// A pixel's grey (0 black to 1 white) over white paper and its opacity, at
// unit point (u, v) of the sample.
struct Tone {
  float grey;
  float opacity;
};
Tone tone_at(fz_context* ctx, fz_pixmap* sample, float u, float v) {
  const int n = fz_pixmap_components(ctx, sample);
  const unsigned char* px = pixel_at(ctx, sample, u, v);
  // With alpha the grey is premultiplied: white of that coverage is the alpha itself.
  const float cover = fz_pixmap_alpha(ctx, sample) ? float(px[n - 1]) / 255.0f : 1.0f;
  return Tone{cover > 0 ? float(px[0]) / 255.0f / cover : 1.0f, cover};
}

// A mask's level (0 to 1: how much of what is drawn through it shows) at
// unit point (u, v) of its sample.
float level_at(fz_context* ctx, fz_pixmap* sample, float u, float v) {
  return float(*pixel_at(ctx, sample, u, v)) / 255.0f;
}

// The area (in square points) within span where the picture lays print's
// ink, seen through its soft mask (the mask's lightness its opacity, over
// the same square: a picture with soft edges, a faint watermark); none when
// it cannot be decoded.
std::optional<double> inked_area(fz_context* ctx, const Picture& p, const Box& span) {
  fz_pixmap* image = grey_sample(ctx, p.image, PRINT_SAMPLE);
  if (!image) return std::nullopt;
  fz_pixmap* mask = p.image->mask ? grey_sample(ctx, p.image->mask, PRINT_SAMPLE) : nullptr;
  if (p.image->mask && !mask) {
    fz_drop_pixmap(ctx, image);
    return std::nullopt;
  }
  const int width = fz_pixmap_width(ctx, image), height = fz_pixmap_height(ctx, image);
  const double pixel_area = double(p.box.x1 - p.box.x0) * double(p.box.bottom - p.box.top) / (double(width) * height);
  double inked = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const float u = (float(x) + 0.5f) / float(width), v = (float(y) + 0.5f) / float(height);
      const fz_point at = fz_transform_point_xy(u, v, p.ctm);
      if (at.x < span.x0 || at.x > span.x1 || at.y < span.top || at.y > span.bottom) continue;
      const Tone tone = tone_at(ctx, image, u, v);
      const float opacity = tone.opacity * p.alpha * (mask ? level_at(ctx, mask, u, v) : 1.0f);
      if ((1 - tone.grey) * opacity > PRINT_INK) inked += pixel_area;
    }
  fz_drop_pixmap(ctx, mask);
  fz_drop_pixmap(ctx, image);
  return inked;
}

// The colour in grey, from 0 (black) to 1 (white); black when it cannot be told.
float grey_of(fz_context* ctx, fz_colorspace* cs, const float* color, fz_color_params params) {
  float grey = 0;
  fz_try(ctx) { fz_convert_color(ctx, cs, color, fz_device_gray(ctx), &grey, nullptr, params); }
  fz_catch(ctx) { grey = 0; }
  return grey;
}

// A mask paints in one colour: the image is as pale as that colour.
bool pale_mask(fz_context* ctx, fz_colorspace* cs, const float* color, float alpha, fz_color_params params) {
  return cs && color && (1 - grey_of(ctx, cs, color, params)) * alpha <= PALE_INK;
}

// Keeps the picture, with its image held when given, for pale_images to tell.
void add_picture(fz_context* ctx, ShapeDevice* dev, fz_matrix ctm, fz_image* img, float alpha, bool pale) {
  if (!dev->pictures) return;
  const fz_rect r = fz_transform_rect(fz_unit_rect, ctm);
  try {
    dev->pictures->push_back(Picture{Box{r.x0, r.x1, r.y0, r.y1}, ctm, nullptr, alpha, pale});
  } catch (...) {
    dev->failed = true;
    return;
  }
  if (img) dev->pictures->back().image = fz_keep_image(ctx, img);
}

void dev_fill_image(fz_context* ctx, fz_device* d, fz_image* img, fz_matrix ctm, float alpha, fz_color_params params) {
  add_image(shapes(d), ctm);
  if (shapes(d)->pale_images && alpha > 0 && most_ink(ctx, img, alpha) <= PALE_INK) add_pale_image(shapes(d), ctm);
  add_picture(ctx, shapes(d), ctm, alpha > 0 ? img : nullptr, alpha, false);
  if (shapes(d)->text) fz_fill_image(ctx, shapes(d)->text, img, ctm, alpha, params);
}

void dev_fill_image_mask(fz_context* ctx, fz_device* d, fz_image* img, fz_matrix ctm, fz_colorspace* cs,
                         const float* color, float alpha, fz_color_params params) {
  add_image(shapes(d), ctm);
  if (shapes(d)->pale_images || shapes(d)->pictures) {
    const bool pale = pale_mask(ctx, cs, color, alpha, params);
    if (shapes(d)->pale_images && pale) add_pale_image(shapes(d), ctm);
    add_picture(ctx, shapes(d), ctm, nullptr, alpha, pale);
  }
  if (shapes(d)->text) fz_fill_image_mask(ctx, shapes(d)->text, img, ctm, cs, color, alpha, params);
}

void dev_clip_image_mask(fz_context* ctx, fz_device* d, fz_image* img, fz_matrix ctm, fz_rect scissor) {
  add_image(shapes(d), ctm);
  if (shapes(d)->text) fz_clip_image_mask(ctx, shapes(d)->text, img, ctm, scissor);
}

// ---- the calls only the text device takes, passed on unchanged ----

fz_device* text_of(fz_device* d) { return shapes(d)->text; }

void pass_clip_path(fz_context* ctx, fz_device* d, const fz_path* path, int even_odd, fz_matrix ctm, fz_rect scissor) {
  fz_clip_path(ctx, text_of(d), path, even_odd, ctm, scissor);
}

void pass_clip_stroke_path(fz_context* ctx, fz_device* d, const fz_path* path, const fz_stroke_state* stroke,
                           fz_matrix ctm, fz_rect scissor) {
  fz_clip_stroke_path(ctx, text_of(d), path, stroke, ctm, scissor);
}

void pass_fill_text(fz_context* ctx, fz_device* d, const fz_text* text, fz_matrix ctm, fz_colorspace* cs,
                    const float* color, float alpha, fz_color_params params) {
  fz_fill_text(ctx, text_of(d), text, ctm, cs, color, alpha, params);
}

void pass_stroke_text(fz_context* ctx, fz_device* d, const fz_text* text, const fz_stroke_state* stroke, fz_matrix ctm,
                      fz_colorspace* cs, const float* color, float alpha, fz_color_params params) {
  fz_stroke_text(ctx, text_of(d), text, stroke, ctm, cs, color, alpha, params);
}

void pass_clip_text(fz_context* ctx, fz_device* d, const fz_text* text, fz_matrix ctm, fz_rect scissor) {
  fz_clip_text(ctx, text_of(d), text, ctm, scissor);
}

void pass_clip_stroke_text(fz_context* ctx, fz_device* d, const fz_text* text, const fz_stroke_state* stroke,
                           fz_matrix ctm, fz_rect scissor) {
  fz_clip_stroke_text(ctx, text_of(d), text, stroke, ctm, scissor);
}

void pass_ignore_text(fz_context* ctx, fz_device* d, const fz_text* text, fz_matrix ctm) {
  fz_ignore_text(ctx, text_of(d), text, ctm);
}

void pass_fill_shade(fz_context* ctx, fz_device* d, fz_shade* shade, fz_matrix ctm, float alpha,
                     fz_color_params params) {
  fz_fill_shade(ctx, text_of(d), shade, ctm, alpha, params);
}

void pass_pop_clip(fz_context* ctx, fz_device* d) { fz_pop_clip(ctx, text_of(d)); }

void pass_begin_mask(fz_context* ctx, fz_device* d, fz_rect area, int luminosity, fz_colorspace* cs, const float* bc,
                     fz_color_params params) {
  fz_begin_mask(ctx, text_of(d), area, luminosity, cs, bc, params);
}

void pass_end_mask(fz_context* ctx, fz_device* d) { fz_end_mask(ctx, text_of(d)); }

void pass_begin_group(fz_context* ctx, fz_device* d, fz_rect area, fz_colorspace* cs, int isolated, int knockout,
                      int blendmode, float alpha) {
  fz_begin_group(ctx, text_of(d), area, cs, isolated, knockout, blendmode, alpha);
}

void pass_end_group(fz_context* ctx, fz_device* d) { fz_end_group(ctx, text_of(d)); }

int pass_begin_tile(fz_context* ctx, fz_device* d, fz_rect area, fz_rect view, float xstep, float ystep, fz_matrix ctm,
                    int id) {
  return fz_begin_tile_id(ctx, text_of(d), area, view, xstep, ystep, ctm, id);
}

void pass_end_tile(fz_context* ctx, fz_device* d) { fz_end_tile(ctx, text_of(d)); }

void pass_render_flags(fz_context* ctx, fz_device* d, int set, int clear) {
  fz_render_flags(ctx, text_of(d), set, clear);
}

void pass_set_default_colorspaces(fz_context* ctx, fz_device* d, fz_default_colorspaces* spaces) {
  fz_set_default_colorspaces(ctx, text_of(d), spaces);
}

void pass_begin_layer(fz_context* ctx, fz_device* d, const char* name) { fz_begin_layer(ctx, text_of(d), name); }

void pass_end_layer(fz_context* ctx, fz_device* d) { fz_end_layer(ctx, text_of(d)); }

// A device that collects edges, images and letter shapes and passes every call it does not
// need on to `text` (none: dropped). May throw a MuPDF error.
ShapeDevice* new_shape_device(fz_context* ctx, std::vector<Edge>* edges, std::vector<Box>* images,
                              std::vector<Shape>* letters, fz_device* text) {
  ShapeDevice* dev = fz_new_derived_device(ctx, ShapeDevice);
  dev->edges = edges;
  dev->images = images;
  dev->pale_images = nullptr;
  dev->shapes = letters;
  dev->letter_boxes = nullptr;
  dev->pictures = nullptr;
  dev->text = text;
  dev->failed = false;
  dev->base.fill_path = dev_fill_path;
  dev->base.stroke_path = dev_stroke_path;
  dev->base.fill_image = dev_fill_image;
  dev->base.fill_image_mask = dev_fill_image_mask;
  dev->base.clip_image_mask = dev_clip_image_mask;
  return dev;
}

// Runs the page's own content (no annotations) through the shape device.
bool run_shapes(fz_context* ctx, fz_page* page, std::vector<Edge>* edges, std::vector<Box>* images,
                std::vector<Shape>* letters, char* err, std::vector<Box>* pale_images = nullptr) {
  ShapeDevice* dev = nullptr;
  bool ok = true;
  fz_var(dev);
  fz_var(ok);
  fz_try(ctx) {
    dev = new_shape_device(ctx, edges, images, letters, nullptr);
    dev->pale_images = pale_images;
    fz_run_page_contents(ctx, page, &dev->base, fz_identity, nullptr);
    fz_close_device(ctx, &dev->base);
  }
  fz_always(ctx) {
    if (dev && dev->failed) {
      ok = false;
      std::strncpy(err, "out of memory", ERR_LEN - 1);
    }
    fz_drop_device(ctx, dev ? &dev->base : nullptr);
  }
  fz_catch(ctx) {
    copy_error(ctx, err);
    ok = false;
  }
  return ok;
}

fz_stext_options text_options() {
  fz_stext_options opts;
  std::memset(&opts, 0, sizeof opts);
  opts.flags = FZ_STEXT_INHIBIT_SPACES | FZ_STEXT_PRESERVE_WHITESPACE;
  return opts;
}

// Reads a page's text, edges and images from one run of its content, with
// where its letter-sized shapes stand and its pictures kept for telling
// their tones: the shape device passes each call on to the text device,
// which then also takes the annotations and widgets, as a text reading of the
// whole page does. Returns the text page, or null when any part fails.
fz_stext_page* run_text_and_shapes(fz_context* ctx, fz_page* page, std::vector<Edge>* edges, std::vector<Box>* images,
                                   std::vector<Box>* letter_boxes, std::vector<Picture>* pictures) {
  fz_stext_page* text = nullptr;
  fz_device* text_dev = nullptr;
  ShapeDevice* dev = nullptr;
  bool ok = true;
  fz_var(text);
  fz_var(text_dev);
  fz_var(dev);
  fz_var(ok);
  const fz_stext_options opts = text_options();
  fz_try(ctx) {
    text = fz_new_stext_page(ctx, fz_bound_page(ctx, page));
    text_dev = fz_new_stext_device(ctx, text, &opts);
    dev = new_shape_device(ctx, edges, images, nullptr, text_dev);
    dev->letter_boxes = letter_boxes;
    dev->pictures = pictures;
    dev->base.hints = text_dev->hints;
    dev->base.clip_path = pass_clip_path;
    dev->base.clip_stroke_path = pass_clip_stroke_path;
    dev->base.fill_text = pass_fill_text;
    dev->base.stroke_text = pass_stroke_text;
    dev->base.clip_text = pass_clip_text;
    dev->base.clip_stroke_text = pass_clip_stroke_text;
    dev->base.ignore_text = pass_ignore_text;
    dev->base.fill_shade = pass_fill_shade;
    dev->base.pop_clip = pass_pop_clip;
    dev->base.begin_mask = pass_begin_mask;
    dev->base.end_mask = pass_end_mask;
    dev->base.begin_group = pass_begin_group;
    dev->base.end_group = pass_end_group;
    dev->base.begin_tile = pass_begin_tile;
    dev->base.end_tile = pass_end_tile;
    dev->base.render_flags = pass_render_flags;
    dev->base.set_default_colorspaces = pass_set_default_colorspaces;
    dev->base.begin_layer = pass_begin_layer;
    dev->base.end_layer = pass_end_layer;
    fz_run_page_contents(ctx, page, &dev->base, fz_identity, nullptr);
    fz_close_device(ctx, &dev->base);
    fz_run_page_annots(ctx, page, text_dev, fz_identity, nullptr);
    fz_run_page_widgets(ctx, page, text_dev, fz_identity, nullptr);
    fz_close_device(ctx, text_dev);
  }
  fz_always(ctx) {
    if (dev && dev->failed) ok = false;
    fz_drop_device(ctx, dev ? &dev->base : nullptr);
    fz_drop_device(ctx, text_dev);
  }
  fz_catch(ctx) ok = false;
  if (!ok) {
    fz_drop_stext_page(ctx, text);
    return nullptr;
  }
  return text;
}

// The page's characters, written into out (its old contents dropped, its
// memory kept: pages of one file are much alike, so one buffer serves them
// all without growing again); the box hangs from the font's descender, like
// the classic readers have it.
void chars_of(fz_context* ctx, fz_stext_page* text, std::vector<Char>& out) {
  out.clear();
  try {
    size_t count = 0;
    for (fz_stext_block* b = text->first_block; b; b = b->next) {
      if (b->type != FZ_STEXT_BLOCK_TEXT) continue;
      for (fz_stext_line* l = b->u.t.first_line; l; l = l->next)
        for (fz_stext_char* c = l->first_char; c; c = c->next) ++count;
    }
    out.reserve(count);
    // Runs of characters share a font: its descender is asked once a run.
    fz_font* font = nullptr;
    double descender = 0;
    for (fz_stext_block* b = text->first_block; b; b = b->next) {
      if (b->type != FZ_STEXT_BLOCK_TEXT) continue;
      for (fz_stext_line* l = b->u.t.first_line; l; l = l->next)
        for (fz_stext_char* c = l->first_char; c; c = c->next) {
          if (c->font != font) {
            font = c->font;
            descender = double(fz_font_descender(ctx, font));
          }
          const double size = c->size;
          const double bottom = c->origin.y - descender * size;
          const double x0 = std::min(c->quad.ll.x, c->quad.ul.x);
          const double x1 = std::max(c->quad.lr.x, c->quad.ur.x);
          out.push_back(Char{char32_t(c->c), Box{x0, x1, bottom - size, bottom}});
        }
    }
  } catch (...) {
    fz_drop_stext_page(ctx, text);
    throw;
  }
  fz_drop_stext_page(ctx, text);
}

bool save_encrypted(fz_context* ctx, pdf_document* doc, const char* dst, const char* upw, const char* opw, char* err) {
  bool ok = true;
  fz_var(ok);
  pdf_write_options opts = pdf_default_write_options;
  opts.do_encrypt = PDF_ENCRYPT_AES_256;
  opts.permissions = -1;
  std::strncpy(opts.upwd_utf8, upw, sizeof opts.upwd_utf8 - 1);
  std::strncpy(opts.opwd_utf8, opw, sizeof opts.opwd_utf8 - 1);
  fz_try(ctx) pdf_save_document(ctx, doc, dst, &opts);
  fz_catch(ctx) {
    copy_error(ctx, err);
    ok = false;
  }
  return ok;
}

QString message(const char* what, const char* err) {
  return QString::fromUtf8(what) + QStringLiteral(": ") + QString::fromUtf8(err);
}

}  // namespace

// What one run of a page's content gave; absent parts are read on their own.
struct PageParts {
  std::vector<Char> chars;
  std::vector<Edge> edges;
  std::vector<Box> images;
  std::vector<Box> letter_boxes;  // where the letters the page's shapes run would give stand
  std::vector<Picture> pictures;  // their images held until the page is released
  std::optional<QString> damage;
};

struct OpenPage {
  fz_page* page = nullptr;
  bool parts_tried = false;
  std::optional<PageParts> parts;
  std::optional<std::vector<Char>> chars_alone;  // read on their own when the one run failed
  std::optional<std::vector<Shape>> shapes;       // read on their own, when first asked for
};

// The ways a page is taken apart, each by a run of its own (its loading too).
enum class Run { load, parts, chars, edges, images, pale_images, shapes };

struct Document::Impl {
  fz_context* ctx = nullptr;
  pdf_document* pdf = nullptr;
  // The runs that failed on a page, with what they met, kept past the page's
  // release: a run fails the same way again (MuPDF repairs a damaged file
  // once, within the run that meets the damage), while each step of a
  // reading asks again about a damaged page.
  std::map<std::pair<int, Run>, QString> failed;
  // The pages the page tree's leaves hold; none where the walk failed, and
  // the tree's own count stands.
  std::optional<long long> held;
  std::map<int, OpenPage> pages;
  ErrorTally errors;
  // The characters of the last page released, emptied, for the next page
  // read to fill.
  std::vector<Char> spare_chars;

  fz_document* doc() const { return &pdf->super; }

  int claimed() const {
    char err[ERR_LEN] = {0};
    int n = count_pages(ctx, doc(), err);
    if (n < 0) throw ReaderError(message("cannot count pages", err));
    return n;
  }

  // Pages that the file does not hold are never visited.
  int count() const {
    const int n = claimed();
    return held && *held < n ? int(*held) : n;
  }

  // Throws the error the run met when it last failed on the page, if it did.
  void fail_again(int index, Run run) const {
    const auto it = failed.find({index, run});
    if (it != failed.end()) throw ReaderError(it->second);
  }

  // Throws what the run met on the page, kept for the next time it is asked for.
  [[noreturn]] void fail(int index, Run run, const char* what, const char* err) {
    const QString error = message(what, err);
    failed[{index, run}] = error;
    throw ReaderError(error);
  }

  OpenPage& open_page(int index) {
    if (index < 0 || index >= count()) throw ReaderError(QStringLiteral("page index %1 out of range").arg(index));
    auto it = pages.find(index);
    if (it != pages.end()) return it->second;
    fail_again(index, Run::load);
    char err[ERR_LEN] = {0};
    fz_page* p = load_page(ctx, doc(), index, err);
    if (!p) fail(index, Run::load, "cannot read page", err);
    borrow_lost_resources(ctx, pdf, p, index);
    // A run failed on the page before it was released fails again.
    return pages.emplace(index, OpenPage{p, failed.count({index, Run::parts}) > 0}).first->second;
  }

  fz_page* page(int index) { return open_page(index).page; }

  // Text, edges and images of a page, from one run of its content the first
  // time any of them is asked for; null when that run fails, and the parts
  // are then read one by one as before.
  const PageParts* parts(int index) {
    OpenPage& open = open_page(index);
    if (!open.parts_tried) {
      open.parts_tried = true;
      PageParts parts;
      errors = ErrorTally{};
      fz_set_error_callback(ctx, tally_error, &errors);
      fz_stext_page* text =
          run_text_and_shapes(ctx, open.page, &parts.edges, &parts.images, &parts.letter_boxes, &parts.pictures);
      fz_set_error_callback(ctx, quiet, nullptr);
      if (errors.count > 0) parts.damage = QString::fromUtf8(errors.first);
      if (text) {
        parts.chars = std::move(spare_chars);
        try {
          chars_of(ctx, text, parts.chars);
        } catch (...) {
          drop_pictures(ctx, parts.pictures);
          throw;
        }
        open.parts = std::move(parts);
      } else {
        drop_pictures(ctx, parts.pictures);
        failed[{index, Run::parts}] = QString();
      }
    }
    return open.parts ? &*open.parts : nullptr;
  }

  // Lets go of the page and of the pictures its run held.
  void drop(OpenPage& open) {
    if (open.parts) drop_pictures(ctx, open.parts->pictures);
    fz_drop_page(ctx, open.page);
  }

  ~Impl() {
    for (auto& [index, open] : pages) drop(open);
    if (pdf) pdf_drop_document(ctx, pdf);
    if (ctx) fz_drop_context(ctx);
  }
};

Document::Document(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Document::~Document() = default;

std::unique_ptr<Document> Document::open(const QString& path, const QString& password) {
  auto impl = std::make_unique<Impl>();
  impl->ctx = new_context();
  char err[ERR_LEN] = {0};
  const QByteArray p = path.toUtf8();
  const QByteArray pw = password.toUtf8();
  int rc = open_pdf(impl->ctx, p.constData(), pw.constData(), &impl->pdf, err);
  if (rc == 2) throw PasswordError(QStringLiteral("wrong or missing password: ") + path);
  if (rc != 0) throw ReaderError(message("cannot open PDF", err));
  long long held = 0;
  const int walked = check_page_tree(impl->ctx, impl->pdf, path, &held, err);
  if (walked == 2) throw ReaderError(QStringLiteral("cannot open PDF: ") + PAGE_TREE_HOLDS_ITSELF);
  if (walked == 3) throw ReaderError(QStringLiteral("cannot open PDF: ") + PAGE_TREE_UNREADABLE);
  if (walked == 0) impl->held = held;
  return std::unique_ptr<Document>(new Document(std::move(impl)));
}

int Document::page_count() const { return impl_->count(); }

int Document::claimed_page_count() const { return impl_->claimed(); }

QString page_tree_fault(const QString& path, const QString& password) {
  fz_context* ctx = new_context();
  char err[ERR_LEN] = {0};
  pdf_document* doc = nullptr;
  const QByteArray p = path.toUtf8(), pw = password.toUtf8();
  long long held = 0;
  int walked = 0;
  // The tree may lie in an encrypted object stream: a file whose password is
  // not given cannot be walked, nor can PDFium load it.
  if (open_pdf(ctx, p.constData(), pw.constData(), &doc, err) == 0) walked = check_page_tree(ctx, doc, path, &held, err);
  if (doc) pdf_drop_document(ctx, doc);
  fz_drop_context(ctx);
  if (walked == 2) return PAGE_TREE_HOLDS_ITSELF;
  if (walked == 3) return PAGE_TREE_UNREADABLE;
  return {};
}

std::pair<double, double> Document::page_size(int index) {
  fz_rect r;
  char err[ERR_LEN] = {0};
  if (!bound_page(impl_->ctx, impl_->page(index), &r, err)) throw ReaderError(message("cannot read page size", err));
  return {double(r.x1) - r.x0, double(r.y1) - r.y0};
}

const std::vector<Char>& Document::chars(int index) {
  if (const PageParts* parts = impl_->parts(index)) return parts->chars;
  OpenPage& open = impl_->open_page(index);
  if (open.chars_alone) return *open.chars_alone;
  impl_->fail_again(index, Run::chars);
  fz_context* ctx = impl_->ctx;
  char err[ERR_LEN] = {0};
  fz_stext_page* text = load_stext(ctx, open.page, err);
  if (!text) impl_->fail(index, Run::chars, "cannot read the page's text", err);
  chars_of(ctx, text, open.chars_alone.emplace(std::move(impl_->spare_chars)));
  return *open.chars_alone;
}

std::vector<Edge> Document::edges(int index) {
  if (const PageParts* parts = impl_->parts(index)) return parts->edges;
  fz_page* page = impl_->page(index);
  impl_->fail_again(index, Run::edges);
  std::vector<Edge> out;
  char err[ERR_LEN] = {0};
  if (!run_shapes(impl_->ctx, page, &out, nullptr, nullptr, err))
    impl_->fail(index, Run::edges, "cannot read the page's drawing", err);
  return out;
}

std::vector<Box> Document::images(int index) {
  if (const PageParts* parts = impl_->parts(index)) return parts->images;
  fz_page* page = impl_->page(index);
  impl_->fail_again(index, Run::images);
  std::vector<Box> out;
  char err[ERR_LEN] = {0};
  if (!run_shapes(impl_->ctx, page, nullptr, &out, nullptr, err))
    impl_->fail(index, Run::images, "cannot read the page's images", err);
  return out;
}

std::vector<Box> Document::pale_images(int index) {
  if (const PageParts* parts = impl_->parts(index)) {
    std::vector<Box> out;
    for (const Picture& p : parts->pictures)
      if (p.pale || (p.image && most_ink(impl_->ctx, p.image, p.alpha) <= PALE_INK)) out.push_back(p.box);
    return out;
  }
  fz_page* page = impl_->page(index);
  impl_->fail_again(index, Run::pale_images);
  std::vector<Box> out;
  char err[ERR_LEN] = {0};
  if (!run_shapes(impl_->ctx, page, nullptr, nullptr, nullptr, err, &out))
    impl_->fail(index, Run::pale_images, "cannot read the page's images", err);
  return out;
}

const std::vector<Shape>& Document::shapes(int index) {
  OpenPage& open = impl_->open_page(index);
  if (open.shapes) return *open.shapes;
  impl_->fail_again(index, Run::shapes);
  std::vector<Shape> out;
  char err[ERR_LEN] = {0};
  if (!run_shapes(impl_->ctx, open.page, nullptr, nullptr, &out, err))
    impl_->fail(index, Run::shapes, "cannot read the page's drawing", err);
  return open.shapes.emplace(std::move(out));
}

std::vector<Box> Document::letter_boxes(int index) {
  if (const PageParts* parts = impl_->parts(index)) return parts->letter_boxes;
  std::vector<Box> out;
  for (const Shape& s : shapes(index)) out.push_back(s.box);
  return out;
}

double Document::picture_ink_within(int index, const Box& span) {
  const double span_area = (span.x1 - span.x0) * (span.bottom - span.top);
  const PageParts* parts = impl_->parts(index);
  if (!parts || span_area <= 0) return 1;
  double inked = 0;
  for (const Picture& p : parts->pictures) {
    if (p.pale || p.box.x1 <= span.x0 || span.x1 <= p.box.x0 || p.box.bottom <= span.top ||
        span.bottom <= p.box.top)
      continue;
    // A mask paints one colour through its pixels, which are not kept: as
    // much ink as it may hold.
    if (!p.image) return 1;
    const std::optional<double> area = inked_area(impl_->ctx, p, span);
    if (!area) return 1;
    inked += *area;
  }
  return std::min(1.0, inked / span_area);
}

std::size_t Document::letter_count(int index) {
  if (const PageParts* parts = impl_->parts(index)) return parts->letter_boxes.size();
  return shapes(index).size();
}

std::optional<QString> Document::damage(int index) {
  const PageParts* parts = impl_->parts(index);
  return parts ? parts->damage : std::nullopt;
}

void Document::release_page(int index) {
  auto it = impl_->pages.find(index);
  if (it == impl_->pages.end()) return;
  OpenPage& open = it->second;
  std::vector<Char>* chars = open.parts ? &open.parts->chars : open.chars_alone ? &*open.chars_alone : nullptr;
  if (chars && chars->capacity() > impl_->spare_chars.capacity()) impl_->spare_chars = std::move(*chars);
  impl_->drop(open);
  impl_->pages.erase(it);
}

void write_encrypted_copy(const QString& src, const QString& dst, const QString& user_password,
                          const QString& owner_password) {
  fz_context* ctx = new_context();
  char err[ERR_LEN] = {0};
  pdf_document* doc = nullptr;
  const QByteArray s = src.toUtf8(), d = dst.toUtf8(), u = user_password.toUtf8(), o = owner_password.toUtf8();
  int rc = open_pdf(ctx, s.constData(), "", &doc, err);
  bool ok = rc == 0 && save_encrypted(ctx, doc, d.constData(), u.constData(), o.constData(), err);
  if (doc) pdf_drop_document(ctx, doc);
  fz_drop_context(ctx);
  if (!ok) throw ReaderError(message("cannot write protected copy", err));
}

}  // namespace zel::textlayer
