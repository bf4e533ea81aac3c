#include "zel/extractor/basics/extract_log.h"

namespace zel::extractor {
// Its notes on the reader's decisions show only when asked for
// (QT_LOGGING_RULES="zel.extract.debug=true"); warnings always do.
Q_LOGGING_CATEGORY(extract_log, "zel.extract", QtWarningMsg)
}
