// Standard input, output and error as the program's text screen needs them.
#pragma once

namespace pc {

// Opens /dev/null on each of descriptors 0, 1 and 2 that the program was
// started without (`dramor sb16 2>&-`). Otherwise the first file or
// connection opened takes the free number: the X connection would receive
// the show's messages, or a WAV the exit logo. Call it first in main.
void OpenClosedStandardStreams();
// Whether standard output was one of them: the text screen then fails its
// writes, as on a closed standard output, though /dev/null would take them.
bool StandardOutputWasClosed();

}  // namespace pc
