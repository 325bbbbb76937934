// The meeting of the show's thread and the main thread: the show's thread
// asks the main thread to open and close the window and hands over retrace
// snapshots; the main thread owns SDL's video, the window and its events
// (window_loop.h), and presents unless the window's presenter has a thread
// of its own (present_thread.h).
#pragma once

#include <string>

#include "pc/host.h"

namespace sdlhost {

// ---- Show's thread -------------------------------------------------------
// Opens the window and returns once it is up; false with the reason when
// there is no display to open it on.
bool OpenWindow(std::string& error);
// Closes the window and returns once it is gone.
void CloseWindow();
// The newest retrace snapshot; never waits for presentation.
void PublishPicture(const pc::Picture& picture);
// The show has ended with this exit code.
void ShowEnded(int code);

// ---- Main thread ---------------------------------------------------------
// Serves the show until it ends; returns its exit code.
int RunMainLoop();
// The connection to the display broke (Xlib's report, on the main thread):
// ends the show through its exit screen without the window, repeats the held
// messages and ends the program, with exit code 1 (or the show's, when it
// had ended already). Never returns; waits at most 0.8 s for the show.
[[noreturn]] void DisplayLost(const std::string& display);

}  // namespace sdlhost
