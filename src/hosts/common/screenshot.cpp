/*
 * Saves a picture as an indexed PNG under a name made from the local time. SaveScreenshot converts
 * the palette and encodes the file once, then offers png::WriteFile one name after another until
 * it succeeds or fails for a reason other than a taken name. The clock is read once, so the
 * attempts differ only in their suffix.
 */
#include "hosts/common/screenshot.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "hosts/png/png_file.h"
#include "hosts/picture/layout.h"

namespace hostcommon {

std::string ScreenshotFolder() {
  const char* dir = std::getenv("XDG_PICTURES_DIR");
  struct stat st {};
  if (dir != nullptr && *dir != '\0' && ::stat(dir, &st) == 0 && S_ISDIR(st.st_mode)) return dir;
  return ".";
}

std::string ScreenshotName(const std::tm& local, int attempt) {
  char suffix[16] = "";
  if (attempt > 1) std::snprintf(suffix, sizeof suffix, "-%d", attempt);
  char name[80];
  // tm_year counts from 1900 and tm_mon from 0: 126 and 11 are written as 2026 and 12.
  std::snprintf(name, sizeof name, "dramor-%04d-%02d-%02d-%02d%02d%02d%s.png", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, suffix);
  return name;
}

std::string SaveScreenshot(const pc::Picture& picture, std::string& error) {
  std::vector<uint8_t> palette(sizeof picture.dac);
  for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = pc::DacTo8Bit(picture.dac[i]);
  const std::vector<uint8_t> file =
      png::EncodeIndexed(picture.pixels, pc::kScreenWidth, pc::kScreenHeight, palette);
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const std::string folder = ScreenshotFolder();
  // A name no file has: two presses within a second keep both pictures.
  for (int attempt = 1; attempt <= 100; ++attempt) {
    const std::string path = (folder == "." ? "" : folder + "/") + ScreenshotName(local, attempt);
    // Without this, a stale EEXIST could make a failure that sets no errno look like a taken name;
    // left at 0, it is reported as EIO.
    errno = 0;
    if (png::WriteFile(path, file, true)) return path;
    if (errno != EEXIST) {
      error = "cannot save a screenshot in " + folder + ": " + std::strerror(errno ? errno : EIO);
      return "";
    }
  }
  error = "cannot save a screenshot in " + folder + ": too many of this second";
  return "";
}

}  // namespace hostcommon
