// The full screen at work: it draws, waits for a key and does what the key
// says, until the user quits or a signal ends it.
#pragma once

#include "dirgauge-map/browse/browser.h"
#include "dirgauge-map/browse/layout.h"
#include "dirgauge-map/browse/terminal.h"
#include "dirgauge-map/browse/view.h"

namespace dgmap::browse {

// Runs on `terminal` with `view` (whose browser it moves); the signal that
// ended it, or 0 when the user quit (or the terminal went away).
int RunSession(Terminal& terminal, View& view, Browser& browser);

}  // namespace dgmap::browse
