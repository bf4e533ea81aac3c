/*
 * Defines the Qt logging category "zel.extract" declared in the header.
 */
#include "zel/extractor/extract_log.h"

namespace zel::extractor {
Q_LOGGING_CATEGORY(extract_log, "zel.extract")
}
