#pragma once
// Light print on a dark band across a scanned page (a table's heading printed
// white on grey or black): the engine, and the flattening of the page's
// shading before it, take such print for paper. Redrawn dark on white, it
// reads as the rest of the page does.
#include <QImage>

namespace zel::extractor {

// The grey page with each dark band's light print redrawn black on white, in
// the page's own pixels when no one else holds them. A band is a run of rows,
// a heading's height, mostly darker than print on paper is lit, across at
// least a third of the page, clear of its top and foot; only a band whose
// print is lighter than the band itself is redrawn, so a grey band under dark
// print, a rule, a shadow or a scanner's border is left as it is.
QImage _light_print_on_dark_bands_redrawn(QImage grey);

}  // namespace zel::extractor
