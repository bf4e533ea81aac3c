#pragma once
// The PDF text-layer reader: characters with boxes, drawn straight edges and
// image boxes of each page. One backend file implements Document; nothing
// else in the program knows which PDF library sits behind it.
#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zel/errors.h"

namespace zel::textlayer {

// Coordinates are PDF points from the page's top-left corner, y downward.
struct Box {
  double x0 = 0, x1 = 0, top = 0, bottom = 0;
  bool operator==(const Box&) const = default;
};

struct Char {
  char32_t code = 0;
  Box box;
};

// A straight piece of what the page draws. orientation is 'h', 'v' or absent
// (a slanted path piece).
struct Edge {
  std::optional<char> orientation;
  Box box;
};

// A letter-sized piece of a filled path: the outlines of one path that
// overlap side by side (a letter with its holes, dots and accents), as a
// print that keeps no font draws each letter. steps gives each step of the
// outlines in the order drawn ('m' move, 'l' line, 'c' curve, 'h' close) and
// points their points (a curve's two control points, then its end), x then y,
// from the box's top-left corner: a letter drawn again elsewhere has the same
// steps and, within rounding, the same points. white: filled in white (a
// letter on a dark band, or a patch of paper); even_odd: filled by the
// even-odd rule rather than the nonzero winding rule.
struct Shape {
  Box box;
  std::string steps;
  std::vector<float> points;
  bool white = false;
  bool even_odd = false;
};

struct TextWord {
  QString text;
  Box box;
};

// The file cannot be opened or read; also a wrong or missing password.
class ReaderError : public zel::Error {
 public:
  using Error::Error;
  QString kind() const override { return QStringLiteral("PDFSyntaxError"); }
};

class PasswordError : public ReaderError {
 public:
  using ReaderError::ReaderError;
  QString kind() const override { return QStringLiteral("PDFPasswordIncorrect"); }
};

// An open PDF. Use one Document from one thread at a time; separate Documents
// may be used on separate threads.
class Document {
 public:
  // password: empty for none. Throws ReaderError / PasswordError.
  static std::unique_ptr<Document> open(const QString& path, const QString& password = {});
  ~Document();
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  // The pages the file holds: never more than its page tree's leaves,
  // whatever count the tree claims.
  int page_count() const;
  // The count the page tree claims, which a damaged or hostile file sets at will.
  int claimed_page_count() const;
  // Page size in points (width, height); throws ReaderError for a bad index.
  std::pair<double, double> page_size(int index);
  // The first of these three asked about a page reads all of them in one run
  // of its content; the others then answer from what that run kept. The
  // characters stay the Document's until the page is released: a page holds
  // thousands, and each reading of them would otherwise copy them all.
  const std::vector<Char>& chars(int index);
  std::vector<Edge> edges(int index);
  std::vector<Box> images(int index);
  // Of those, the images drawn in pale tones alone (no part laying on more
  // than a quarter of black's ink, as drawn), as a watermark or a tint behind
  // the print is: each image decoded, as that one run kept it (from a run of
  // their own where it failed).
  std::vector<Box> pale_images(int index);
  // How many letter-sized shapes shapes() gives, counted by that one run as
  // well, so that a page is not run again to learn whether it draws letters
  // (from shapes() where that run failed).
  std::size_t letter_count(int index);
  // Where those letters stand, from the same run (from shapes() where it failed).
  std::vector<Box> letter_boxes(int index);
  // The share (0 to 1) of span (in points of the page) where the page's
  // pictures not drawn in pale tones lay print's ink, each decoded from what
  // the same run kept and seen through its soft mask: 1 where it cannot be
  // told.
  double picture_ink_within(int index, const Box& span);
  // The first error met while running the page's content (a broken stream
  // or object: what the page gave may stop there); none for a sound page.
  // Answers from the run that the three above make.
  std::optional<QString> damage(int index);
  // The letter-sized shapes the page fills in paint that is not clear, in
  // the order drawn, from a run of its own the first time they are
  // asked for (a page of text has few, and its reading does not wait for
  // them); they stay the Document's until the page is released.
  const std::vector<Shape>& shapes(int index);
  // Drops the parsed page, and what was read of it, kept since the first
  // question about it.
  void release_page(int index);

 private:
  struct Impl;
  explicit Document(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// Why a file whose page tree reaches one of its nodes a second time (a tree
// that holds itself) is refused: Document::open throws with it.
inline const QString PAGE_TREE_HOLDS_ITSELF = QStringLiteral("its list of pages contains itself");
// Why a file whose catalogue or a node of whose page tree cannot be read is
// refused: a more lenient engine may read a tree that holds itself there.
inline const QString PAGE_TREE_UNREADABLE = QStringLiteral("a part of its list of pages cannot be read");

// Why the file's page tree is never handed to a PDF engine that would follow
// it without end (one of the two above); empty when it may be. A file that
// cannot be opened at all, or not without a password other than `password`,
// has no such fault.
QString page_tree_fault(const QString& path, const QString& password = {});

// One page of a Document, as the reader's page operations take it.
struct Page {
  Document* doc = nullptr;
  int index = 0;
};

// Words of a page's characters: lines are clusters of character tops within
// ytol, characters of a line in x order join while the gap is at most xtol,
// blanks end a word and belong to none, invisible format characters belong
// to none and end none; a glyph drawn a second time over itself (bold faked by
// overprinting) counts once. Lines top to bottom.
std::vector<TextWord> words(const std::vector<Char>& chars, double xtol, double ytol);

// Writes an AES-256 protected copy of a PDF (used to make protected test files).
void write_encrypted_copy(const QString& src, const QString& dst, const QString& user_password,
                          const QString& owner_password);

}  // namespace zel::textlayer
