// The show from start to end: start-up, the four scenes, the exit screen.
#pragma once

#include <string>
#include <vector>

namespace show {

// The whole program; returns at its normal end (exit code 0).
void Main();

// The names of the data files the show reads (its font, texts, picture,
// songs and every card's driver file), for the programs that write files
// to keep their outputs off them.
std::vector<std::string> DataFiles();

}  // namespace show
