// A scratch folder that holds the recorder and copies of the show's data
// files, so a test can take one away, replace it or break it. The show finds
// files in the current directory and beside its executable: with both in the
// scratch folder, the build folder's own copies stay out of reach.
#pragma once

#include <string>
#include <vector>

#include "run_program.h"
#include "show_output.h"

namespace faults {

// Every file the show reads, as the build lays them beside the programs.
extern const std::vector<std::string> kShowFiles;

// Where a show folder lies: in the build folder's scratch area, or in a
// fresh temporary folder that every user can reach, for a run as another
// user (the checkout may lie in a home folder of mode 700 that user cannot
// enter).
enum class Reach { kBuildFolder, kEveryUser };

class ShowFolder {
 public:
  // Copies the recorder and every file of kShowFiles except `left_out`.
  explicit ShowFolder(const std::string& name, const std::vector<std::string>& left_out = {},
                      Reach reach = Reach::kBuildFolder);
  // A folder of every user's is removed again; the build folder's stay for
  // a look after a failure.
  ~ShowFolder();
  ShowFolder(const ShowFolder&) = delete;
  ShowFolder& operator=(const ShowFolder&) = delete;

  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

  // The recorder in this folder with these arguments; the trace goes to
  // trace.txt here. A `runner` (a program and its arguments) starts it.
  testing_support::ProgramResult Record(const std::vector<std::string>& args,
                                        const std::vector<std::string>& runner = {}) const;
  std::vector<std::string> TraceEvents() const;

 private:
  std::string path_;
  bool remove_ = false;
};

// The exit logo, and the event and time of a trace line.
using testing_support::EventOf;
using testing_support::LogoText;
using testing_support::TimeOf;

}  // namespace faults
