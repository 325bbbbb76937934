// One function for each input the show reads, and for the composer's score. Each writes the bytes where the
// show looks for them, runs the show's own loader on the virtual host and
// returns the exit code (0, or the code of a run-time error). After the call
// the loader's state (pages, buffers, the engine) is left for inspection.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz {

// The command line: the bytes are the whole line, split as DOS splits it.
int CommandLine(const uint8_t* data, std::size_t size);
// "fnt.dat", loaded into FontPage; then every glyph drawn.
int Font(const uint8_t* data, std::size_t size);
// "i01.das", then its second half as "g01.das" over it, as the end scroller
// loads a second text into the same buffer.
int ScrollText(const uint8_t* data, std::size_t size);
// "g01.das" through the whole end scroller: its lines drawn, scrolled and
// ended, without music.
int EndScroller(const uint8_t* data, std::size_t size);
// "pic.dat" in plain-file mode, with its palette and without.
int PcxPicture(const uint8_t* data, std::size_t size);
// The program's own file: the packed-data trailer, then pictures 1, 2 and 24
// through its offsets.
int PackedProgram(const uint8_t* data, std::size_t size);
// A driver file, then a small song played through it for half a second with
// (size mod 33) channels, so odd rates and voice counts reach the mixer.
int DriverFile(const uint8_t* data, std::size_t size);
// A song file through StartSong (driver chosen by size mod 5), three seconds
// of music at full volume, StopSong.
int Song(const uint8_t* data, std::size_t size);

// A score through the composer (dramor-compose): parsed, its samples
// synthesised and written as a module. 0 when it composes, 1 for a fault the
// composer reports.
int Score(const uint8_t* data, std::size_t size);

}  // namespace fuzz
