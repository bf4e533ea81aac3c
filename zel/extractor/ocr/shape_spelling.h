#pragma once
// The words of a page whose letters are drawn as shapes, made from those
// shapes with what OCR reads of them: every letter of one font and size is
// drawn with the same outline wherever it stands, so what OCR reads of an
// outline on most of the page is what it is everywhere (a digit misread in
// one place is read right by the others), and the shapes stand exactly
// where the letters are, so they tell where each word begins and ends.
#include <QString>
#include <optional>
#include <vector>

#include "zel/extractor/basics/words.h"
#include "zel/pdf/textlayer.h"

namespace zel::extractor {

class StretchedPages;

// A page is drawn as shapes when its pictures together cover less than this
// share of it, it fills at least this many letter shapes, and its text layer
// holds fewer characters than this share of them: a page of text that also
// draws a logo or a watermark as shapes keeps its letters in its text layer,
// even where their font is too damaged to tell them. Pictures drawn in pale
// tones alone (a watermark or a tint behind the print) do not count: the
// shapes drawn over them are the print. Nor does a letterhead: a picture of
// the whole page whose print (a logo, a band at its foot) stands above and
// below its letters, the paper blank where they stand, as a statement
// printed on its bank's letterhead is drawn. Its letters are at least
// LETTERHEAD_LETTERS (a table's, not a line or two drawn over a scan), and
// the pictures lay print over no more than LETTERHEAD_INK of the stretch
// they stand across; a scan lays its own print there.
constexpr double DRAWN_PAGE_PICTURE_SHARE = 0.25;
constexpr std::size_t DRAWN_PAGE_LETTERS = 20;
constexpr double DRAWN_PAGE_CHAR_SHARE = 0.1;
constexpr std::size_t LETTERHEAD_LETTERS = 200;
constexpr double LETTERHEAD_INK = 0.01;

// The share of the page (from 0) its pictures cover, each place counted
// once; without pale_too, of the pictures not drawn in pale tones alone.
double _pictures_cover(textlayer::Document& doc, int page_no, bool pale_too = true);
// Whether the page (from 0) is drawn as shapes (see DRAWN_PAGE_PICTURE_SHARE).
bool _drawn_as_shapes(textlayer::Document& doc, int page_no);
// The same, told once for the reading that stretched holds (see
// StretchedPages::drawn_as_shapes) when given.
bool _drawn_as_shapes(textlayer::Document& doc, int page_no, StretchedPages* stretched);

// The confidence of a word each of whose letters the page's other readings
// of the same shape confirm.
constexpr double SHAPE_CONFIRMED_CONF = 90;

// Of a page's shapes, its letters: all but the patches drawn behind letters
// (a shape holding the middle of a smaller one: a cell's shading, the dark
// band under a heading printed in white) and rectangles thicker than a
// letter's stroke or longer than a letter is high (pieces of a table's rules).
std::vector<textlayer::Shape> _letters_of(const std::vector<textlayer::Shape>& shapes);
// The letters of the page (from 0) when it is drawn as shapes (told once
// for the reading that stretched holds, when given); none otherwise, or
// when the file cannot be read for them. With stretched, letters kept there
// for the page are taken instead; keep: they are kept there for the next
// that asks (see StretchedPages::keep_letters).
std::vector<textlayer::Shape> _drawn_letters(const QString& pdf_path, const std::optional<QString>& password,
                                             int page_no, StretchedPages* stretched = nullptr, bool keep = false);

// The letters joined into words by where they stand alone, before any
// reading: each word's box is its letters' (its text empty).
std::vector<Word> _shape_words(const std::vector<textlayer::Shape>& letters);

// Words and dropped words (see OcrPage) of one page, in points of the page
// as the file draws it, made again from the page's letter shapes (the same
// points). A shape is the character OCR reads it as nearly everywhere on the
// page (confirmed), or else what OCR read at this place where it read a
// character for each shape of a word. The shapes join into words where they
// stand close (OCR's own word ends deciding the gaps that could be either);
// a word each of whose shapes is so read replaces what OCR read over it,
// with the shapes' box, and SHAPE_CONFIRMED_CONF when all are confirmed.
// Where a shape cannot be told, OCR's words over it stay as OCR read them.
// Confirmed words OCR passed over are added. marks: what OCR read with no
// letter or digit (left out of words and dropped, as borders mostly are);
// they spell shapes as words do, and a # read alone over drawn shapes that
// are not bare rectangles is kept as OCR read it. A single shape with no
// letter or digit stands as a word only as a dash or a #, and one standing
// alone that OCR reads as a mark elsewhere, that stands well lower than the
// page's digits, or that is drawn with more separate outlines than any letter
// has, is no letter or digit where OCR read one: all are
// mostly pictures drawn among the letters (icons). A word holding the middle
// of no shape but lying on one that OCR read as a mark is read with that
// shape: a piece of an icon OCR read as a letter or digit apart.
void _spell_by_shapes(std::vector<Word>& words, std::vector<Word>& dropped,
                      const std::vector<textlayer::Shape>& shapes, const std::vector<Word>& marks = {});

}  // namespace zel::extractor
