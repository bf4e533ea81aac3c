#pragma once
// The letters of a page drawn as shapes, drawn on their own.
#include <QImage>
#include <QPoint>
#include <QSize>
#include <vector>

#include "zel/pdf/textlayer.h"

namespace zel::extractor {

// The letter shapes (in points from the page's top-left corner) drawn black
// on white paper into an 8-bit grey image of the given size at dpi: the page
// as OCR reads it best, without rules or shading, and with letters printed
// light on a dark band as dark as the others. origin: the pixel of the page
// at dpi the image's top-left corner shows (a cut of the page). Throws when
// the image cannot be made.
QImage _letters_image(const std::vector<textlayer::Shape>& letters, QSize size, int dpi, QPoint origin = {});

}  // namespace zel::extractor
