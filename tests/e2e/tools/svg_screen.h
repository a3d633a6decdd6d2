/// Draws what a pseudo-terminal session shows as an SVG picture: one cell per
/// character, the colours of the 16-colour text screen, empty cells black. The same
/// screen always gives the same bytes, so a committed picture can be compared with a
/// fresh one.
#pragma once

#include <string>

#include "e2e/harness.h"

namespace bbstime::e2e {

/// The whole screen of `session` as an SVG document titled `title`.
std::string svgScreen(const PtySession& session, const std::string& title);

}  // namespace bbstime::e2e
