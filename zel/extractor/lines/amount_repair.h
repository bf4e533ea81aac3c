#pragma once
// Repair of scanned lines that fail the running-balance check because a digit
// of an amount or balance was misread, or whose balance read as nothing, and
// of dated rows skipped for want of an amount or a balance: their cells are
// read again on their own.
#include <QString>
#include <optional>
#include <vector>

#include "zel/extractor/basics/events.h"
#include "zel/statement/models.h"

namespace zel::extractor {

class StretchedPages;

// Re-reads the Debit, Credit and Balance cells of every scanned line that
// fails the running-balance check and takes a re-read value only when exactly
// one combination of the line's values makes it check out without breaking
// the next line. A scanned line read without a balance, where the balance
// above with its amount and the next line's balance less its amount agree on
// one figure, has its Balance cell read again and takes the figure only when
// the cell reads exactly that. A scanned row skipped for want of an amount or a
// balance has its Debit, Credit and Balance cells read again, and its line is
// put in its place when exactly one amount read and the balance read, neither
// nought, check out from the line above (which checks out; before the first
// line, the opening balance printed) and on to the line below, where there is
// one; neighbouring skipped rows go in together only when each checks out on
// to the next. Their skipped-row warnings go. When a line was
// repaired the balances and the statement are checked again and a warning
// tells how many. Returns the number repaired.
// Render, clean-up and engine errors reach the caller; lines repaired by then
// keep their new values.
// How the cells are read: each in an engine run of its own, or stacked
// together in a few runs (far cheaper when many lines fail).
enum class CellReads { OneRunEach, Stacked };

// Whether the Balance cells of lines read without a balance, and the cells of
// the rows skipped without an amount or a balance, are read again.
enum class MissingBalances { Left, ReRead };

constexpr int AMOUNT_REPAIR_DPI = 400;

// The cells are cut from their pages drawn at dpi and cleaned with the median
// size med. stretched: the reading's rendered pages, whose turns the cells'
// pages share.
int _repair_amounts(models::Statement& st, const QString& pdf_path, const std::optional<QString>& password,
                    const std::optional<QString>& tesseract_cmd, int dpi = AMOUNT_REPAIR_DPI,
                    int med = OCR_PASS::DEFAULT_MEDIAN, StretchedPages* stretched = nullptr,
                    CellReads reads = CellReads::OneRunEach,
                    MissingBalances missing = MissingBalances::ReRead);

// The pages (from 0) the repair at AMOUNT_REPAIR_DPI will likely draw again
// once the failing cells were read again at the reading's resolution: those
// holding a line it reads again that the reading read unsure throughout (the
// pages it warns of). Cut again from the same image, such a page's cells
// mostly read as they did; the misread digit of a page read surely is mostly
// set right by that re-read, and the page is not drawn again.
std::vector<int> _pages_likely_drawn_again(const models::Statement& st);

// A scanned line whose amount was taken from the balance change has that
// amount's cell read again at dpi and med, the resolution and median size the
// reading kept its pages at (so no page is drawn again), and the amount counts
// as read when the cell reads exactly that figure: a figure the balances gave
// is never taken without the engine reading it. The balances are checked again and the warning of
// the lines re-read tells the count. Returns the number confirmed. Render,
// clean-up and engine errors reach the caller.
int _confirm_taken_amounts(models::Statement& st, const QString& pdf_path, const std::optional<QString>& password,
                           const std::optional<QString>& tesseract_cmd, int dpi, int med, StretchedPages* stretched);

}  // namespace zel::extractor
