// Scratch folders for tests, all under the build folder's test-scratch/.
#pragma once

#include <string>

namespace testing_support {

// A fresh empty folder test-scratch/NAME_SUITE_TEST for the running test
// (made anew if it was left behind), or test-scratch/NAME_PID outside a test,
// which its maker removes.
std::string MakeScratchDir(const std::string& name);

// A fresh empty scratch folder made the current directory for the object's
// lifetime, for a test whose files the show looks up there. Its name adds the
// running test's, since ctest runs the tests of one program side by side. It
// goes away at the end unless the test failed, for a look.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& name);
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& file) const { return path_ + "/" + file; }
  void Write(const std::string& file, const std::string& bytes) const;

 private:
  std::string path_, previous_;
};

}  // namespace testing_support
