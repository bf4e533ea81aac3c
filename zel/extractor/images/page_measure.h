#pragma once
// Measuring a scanned page before it is read, so that its clean-up suits it
// from the first attempt: print in light grey or colour, which the engine's
// own threshold drops, and a page scanned upside down.
#include <QImage>

namespace zel::extractor {

// The share, among a grey page's inked pixels, of pixels inside strokes of
// light print: mid-grey (after the contrast stretch) with no dark pixel
// within two pixels, and at least two more such pixels around them. Runs of
// such pixels longer than a letter's stroke are no print where they are as
// thin as a rule across them or start at the page's border (a rule, the
// scan's edge).
double _grey_print_share(const QImage& grey);
// True when the page carries enough light print for its threshold to lose it.
bool _has_grey_print(const QImage& grey);
// The page with light print darkened to read as ink and paper kept white, in
// its own pixels when no one else holds them.
QImage _darkened_grey_print(QImage grey);

// Evidence of a straightened page's orientation, from its text lines cut
// into narrow strips: in upright print the x-height band sits at the foot
// of a line (ascenders and capitals rise above it, few letters descend).
struct OrientationVotes {
  int upright = 0;
  int upside_down = 0;
};
OrientationVotes _orientation_votes(const QImage& grey);
// True when the votes make the page plainly upside down; of a page that lay
// sideways and was turned a quarter (see _sideways), when most votes say so.
bool _upside_down(const QImage& grey, bool sideways = false);

// Evidence of which way a page's lines run, before it is straightened: the
// share of its ink that lies in runs the height of a text line, cut into
// narrow strips across the page's rows (lines that run across it) and down
// its columns (lines that run up or down it, a page placed sideways).
struct LineRuns {
  double across = 0;
  double down = 0;
  int lines_down = 0;  // runs a line's height counted down the columns
};
LineRuns _line_runs(const QImage& grey);
// True when the runs make it plain that the page's lines run up or down it:
// a quarter turn sets it upright, or upside down, which the votes above then
// tell.
bool _sideways(const QImage& grey);

}  // namespace zel::extractor
