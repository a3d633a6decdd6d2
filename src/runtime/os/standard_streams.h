/// The standard descriptors at start: any of 0, 1 and 2 that is closed is opened on
/// /dev/null, so that no file the program opens later can become a standard stream and
/// take a report or a log line meant for one.
#pragma once

namespace bbstime {

/// The first thing the program does, with takeSignals. Where /dev/null cannot be opened,
/// a descriptor of the root folder (which takes no bytes) holds the number instead.
void occupyClosedStandardStreams();

}  // namespace bbstime
