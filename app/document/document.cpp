/*
 * Emits the signal only when asked: set_session alone tells observers nothing.
 */
#include "app/document/document.h"

namespace app::document {

void Document::announce_shown() { emit session_shown(); }

}  // namespace app::document
