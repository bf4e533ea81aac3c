#pragma once
// Statements carrying the faults that once made a reading lose lines without a
// word: a scan under a text layer of glyph numbers, balances printed below the
// table, and the like.
#include <QString>
#include <QStringList>
#include <vector>

#include "tests/support/statement_layouts.h"

namespace fixtures {

// Scanned pages (as write_scanned_pdf draws them) laid over a text layer in
// which every character is the number of its glyph, as a font without a
// Unicode map gives them: the first character met becomes '!', the next new
// one '"', and so on. Pages whose flag in layered is false carry no layer.
void write_scan_over_glyph_numbers(const QString& path, const std::vector<Page>& pages,
                                   const std::vector<bool>& layered);

// Text pages (drawn as write_text_pdf draws them), but page scanned_page
// (from 0) is a picture of its print laid over a text layer of other text,
// the lines of layer: a page whose text says nothing of what it shows.
void write_text_pdf_with_covered_scan(const QString& path, const std::vector<Page>& pages, int scanned_page,
                                      const QStringList& layer);

// Pages drawn as the outlines of their print (neither text nor a picture),
// over a text layer of what a font without a Unicode map leaves: letters for
// some glyphs and the replacement character for others, a word for each
// printed word. Pages whose flag in unmapped is false are text pages as
// write_text_pdf draws them.
void write_outlines_over_unmapped_layer(const QString& path, const std::vector<Page>& pages,
                                        const std::vector<bool>& unmapped);

// The page with every text replaced by its glyph numbers (as above), drawn
// as text: what a text layer without a Unicode map holds.
Page glyph_numbers_page(const Page& page);

// The page as a poor OCR reads it, as the text layer that some scanners lay
// under their page images holds it: of its dated lines, two in every five
// misread in turn, the digits of the amount read as letters ("l,25O.OO"),
// those of the date, the Dr/Cr mark ("0r"), or the whole line lost.
Page misread_page(const Page& page);

// The pages as the pictures of a statement placed sideways on pages lying
// across, a quarter turn one way and the other, in the file order given
// (the printed pages' indexes); the printed page `illegible` (none when -1)
// drawn mirrored, which the engine reads as junk, as it reads a page set the
// wrong way up.
void write_sideways_scan(const QString& path, const std::vector<Page>& pages, const std::vector<std::size_t>& order,
                         int illegible);

// The page cut at its left edge, as a screenshot may cut it: the texts that
// start left of x are lost.
Page cut_left_of(const Page& page, double x);

// The page as a scanner's OCR lays it under the page image, its figures'
// separators misread: of its dated lines, three in every four in turn, the
// balance's commas read as points ("1.23.456.78"), the amount's point read
// as a comma ("250,00", which reads as 25000), or the balance's commas and
// point swapped ("23.456,78"); the digits and everything else as printed.
Page mangled_figures_page(const Page& page);

// The page as a word processor's re-save sets it: every figure of the
// fixed-width font (amounts and balances) with a blank after each separator
// ("2, 50, 000. 00 Cr"), its right edge where it was.
Page spaced_figures_page(const Page& page);

// Scanned pages (as write_scanned_pdf draws them), each over a text layer of
// the words of layers' page of the same index, the picture covering them.
void write_scan_over_layer(const QString& path, const std::vector<Page>& pages, const std::vector<Page>& layers);

// Scanned pages at dpi saved as JPEG pictures of middling quality, page
// stamped (from 0) with a branch's round stamp in blue ink pressed in the
// left margin, its rim reaching to the dates printed either side of the
// baseline stamp_y.
void write_scan_with_margin_stamp(const QString& path, const std::vector<Page>& pages, int dpi, std::size_t stamped,
                                  double stamp_y);

// "Opening Balance as on <date> <amount>" and "Closing Balance as on <date>
// <amount>" printed below the last row of the statement's last page.
void print_balances_below_table(GeneratedStatement& statement);

// One printed row of a plain statement page, each cell as printed (empty: blank).
struct PrintedRow {
  QString date, narration, withdrawal, deposit, balance;
};

// A one-table page in the columns of statement_page, the rows as given, then
// the lines of text below the table (a summary block, a legend).
Page plain_statement_page(const std::vector<PrintedRow>& rows, const QStringList& below = {});

// Removes the last n rows of the last page (their texts, by baseline), as a
// reading that loses them would; the statement's truth keeps them.
void drop_last_rows(GeneratedStatement& statement, int n);

// A PDF of the pages' texts (Helvetica, no pictures or lines) whose page
// damaged_page (from 0) instead runs a chain of forms nested deeper than a
// PDF reader can follow: its text cannot be read, the other pages can.
void write_pdf_with_damaged_page(const QString& path, const std::vector<Page>& pages, int damaged_page);

// The pages' texts (Helvetica, as above) as some exports and word processors'
// PDFs hold them: each text wrapped in invisible format characters (zero-width
// space, byte-order mark, zero-width joiner, word joiner, soft hyphen,
// zero-width non-joiner, in turn), each drawn where its text starts, their
// codes named by the font's Unicode map.
void write_pdf_with_cells_in_format_characters(const QString& path, const std::vector<Page>& pages);

// The same PDF without the nested forms, but on the pages whose flag in
// damaged is set every string the page shows is overwritten in place with
// control bytes, as a run of damage through a content stream leaves it: the
// page still parses and holds the same words, but its layer holds characters
// no font maps and the page draws nothing readable.
void write_pdf_with_overwritten_strings(const QString& path, const std::vector<Page>& pages,
                                        const std::vector<bool>& damaged);

// The same, but the whole content of each flagged page is overwritten with
// bytes that are no drawing operator: the page parses with errors and draws
// nothing.
void write_pdf_with_overwritten_content(const QString& path, const std::vector<Page>& pages,
                                        const std::vector<bool>& damaged);

// The same, but on each flagged page a run of damage overwrites the drawing
// of a few texts after the page's first rows with words that are no drawing
// operator, more of them than MuPDF reads past: its reader gives up the rest
// of the page, as it does on a real run of damage, while a drawing of the
// page (PDFium's) steps over them and shows the rows below.
void write_pdf_with_unknown_operators(const QString& path, const std::vector<Page>& pages,
                                      const std::vector<bool>& damaged);

// Text pages as write_text_pdf draws them (their fonts shared by all pages),
// but the resources object of each flagged page is overwritten in place with
// bytes that are no object, as a run of damage leaves it: the page still
// holds its strings, but not the fonts that say what they mean.
void write_text_pdf_with_lost_resources(const QString& path, const std::vector<Page>& pages,
                                        const std::vector<bool>& damaged);

}  // namespace fixtures
