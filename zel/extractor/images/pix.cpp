/*
 * Copies 8-bit grey images row by row between Qt and Leptonica, so the result shares no pixels
 * with its source, and turns a failed allocation on either side into an exception.
 */
#include "zel/extractor/images/pix.h"

#include "zel/errors.h"

namespace zel::extractor {

PixPtr checked(PIX* p) {
  if (!p) throw RuntimeError(QStringLiteral("image operation failed (out of memory?)"));
  return PixPtr(p);
}

PixPtr to_pix(const QImage& grey) {
  PixPtr pix = checked(pixCreate(grey.width(), grey.height(), 8));
  const int wpl = pixGetWpl(pix.get());
  l_uint32* data = pixGetData(pix.get());
  const int w = grey.width();
  for (int y = 0; y < grey.height(); ++y) {
    const uchar* src = grey.constScanLine(y);
    // wpl counts 32-bit words, not bytes: a row 10 pixels wide takes 3 words, the last 2 bytes
    // padding.
    l_uint32* line = data + y * wpl;
    // Leptonica orders pixels from each word's high byte down, so on a little-endian machine pixel
    // 0 lies at byte 3; a plain row copy would reverse every four pixels.
    for (int x = 0; x < w; ++x) SET_DATA_BYTE(line, x, src[x]);
  }
  return pix;
}

QImage from_pix(PIX* pix) {
  const int w = int(pixGetWidth(pix)), h = int(pixGetHeight(pix));
  QImage out(w, h, QImage::Format_Grayscale8);
  if (out.isNull()) throw RuntimeError(QStringLiteral("not enough memory for the page image"));
  const int wpl = pixGetWpl(pix);
  const l_uint32* data = pixGetData(pix);
  for (int y = 0; y < h; ++y) {
    const l_uint32* line = data + y * wpl;
    uchar* dst = out.scanLine(y);
    for (int x = 0; x < w; ++x) dst[x] = uchar(GET_DATA_BYTE(line, x));
  }
  return out;
}

namespace {
struct QuietLeptonica {
  QuietLeptonica() { setMsgSeverity(L_SEVERITY_NONE); }
};
}  // namespace

// The static is built on the first call only, even with several threads calling; later calls
// change nothing.
void quiet_leptonica() { static const QuietLeptonica once; }

}  // namespace zel::extractor
