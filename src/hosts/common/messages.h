// Lines for the user on standard error. The exit screen clears the terminal
// before it prints its logo, which would wipe what was said during the show
// ("dramor: no music: no audio device"): every line said before that clear is
// said once more after the logo. A host whose picture is drawn on the
// terminal itself holds the lines instead while the picture owns the screen,
// and writes them after the logo.
#pragma once

#include <string_view>

namespace hostcommon {

// "dramor: TEXT" on standard error, kept for the repeat.
void Message(std::string_view text);
// A whole line as it stands (its line end added), kept for the repeat.
void SayLine(std::string_view line);
// From now on lines are kept and not written (the picture owns the terminal),
// until TextScreenBack.
void HoldMessages();
// The exit screen clears the text screen: what was said so far is wiped, and
// lines are written again as they are said.
void TextScreenBack();
// A text host's host::ClearText on a terminal: TextScreenBack, then the
// terminal's clear (pc::terminal::Clear); false when that fails.
bool ClearTextScreen();
// After the logo: the lines said before the text screen came back, once more
// (or for the first time, where they were held).
void RepeatMessages();

}  // namespace hostcommon
