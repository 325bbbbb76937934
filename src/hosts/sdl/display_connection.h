// The window's connection to an X display breaking (the server ended, the
// link cut) while the show runs.
#pragma once

namespace sdlhost {

// From then on, Xlib's report of a broken connection ends the show through
// its exit screen (DisplayLost) instead of ending the process on the spot.
void WatchTheDisplayConnection();

}  // namespace sdlhost
