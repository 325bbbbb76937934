/*
 * Keeps one startup result, bit 1 of the opener's mask, for later queries.
 */
#include "pc/host.h"

#include "os/files.h"
namespace pc {
namespace {

bool output_closed = false;

}  // namespace

void OpenClosedStandardStreams() { output_closed = (os::OpenClosedStandardStreams() & 2) != 0; }

bool StandardOutputWasClosed() { return output_closed; }

}  // namespace pc
