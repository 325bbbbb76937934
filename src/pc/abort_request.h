// A request to end from outside (the window closed, Ctrl+C; pc::RequestAbort)
// as the emulated PC's own parts see it. The show's waits and delays act on
// it; so do the parts that can hold the show's thread for a while (file
// loads, the window's opening), so that a request ends the show wherever it is.
#pragma once

namespace pc {

// Whether a request waits to be acted on; safe from any thread.
bool AbortRequested();
// On the show's thread: acts on a waiting request as the next wait would
// (the exit screen, then the end with exit code 0). Before the show has
// named its exit screen the request stays waiting.
void CheckAbortRequest();

}  // namespace pc
