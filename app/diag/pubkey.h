#pragma once
// The support server's X25519 public key (64 lowercase hex digits), a setting
// of each deployment's build (CMake cache entry KORVANE_DIAG_PUBLIC_KEY_HEX).
// Only the public half is ever built in; empty leaves diagnostics off.

#ifndef KORVANE_DIAG_PUBLIC_KEY_HEX
#define KORVANE_DIAG_PUBLIC_KEY_HEX ""
#endif

namespace app::diag {

inline constexpr char DIAG_PUBLIC_KEY_HEX[] = KORVANE_DIAG_PUBLIC_KEY_HEX;

}  // namespace app::diag
