// What every fuzz target shares: a private folder for the input file, and a
// run of a loader as the show on the virtual host, where a run-time error is
// an ordinary end (it unwinds to the host and becomes the exit code).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/virtual/virtual_host.h"

namespace fuzz {

// The folder the target works in: made and entered on first use, so that the
// loaders, which look in the current directory first, find the input there.
const std::string& WorkFolder();

// Writes bytes as file `name` in the work folder.
void WriteInput(std::string_view name, const uint8_t* data, std::size_t size);
void WriteInput(std::string_view name, std::string_view bytes);

// Copies one of the show's own files (data/) into the work folder.
void CopyShowFile(std::string_view name);

// Runs `body` as the show (no trace kept, no frames, no audio capture) and
// returns its exit code: 0 when it returned, else the code of its Exit or
// run-time error.
int RunAsShow(const std::function<void()>& body, vhost::Options options = {});

// Pages that the loaders draw into, taken once for the whole process.
void EnsurePages();

// A four-channel ProTracker module of one pattern with one short looping
// sample: a song that every driver can play, for targets that fuzz the driver.
std::vector<uint8_t> TinyModule();

// Sends standard output (help texts, the exit logo) to /dev/null.
void Quiet();

}  // namespace fuzz
