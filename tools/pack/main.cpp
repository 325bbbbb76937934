// dramor-pack OUT EXECUTABLE PICTURE...: appends up to 24 PCX pictures to a
// copy of the program and ends it with the trailer that the show's
// packed-data check looks for, so the program carries its pictures inside.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "assets/packed_trailer.h"
#include "pcx_check.h"

namespace {

bool ReadWhole(const std::string& path, std::vector<uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// A picture the show would decode only in part is refused, naming the file
// and the reason.
bool CheckPicture(const std::string& path, const std::vector<uint8_t>& bytes) {
  const std::string problem = pcx::ShowPictureProblem(bytes);
  if (problem.empty()) return true;
  std::fprintf(stderr, "dramor-pack: %s: %s\n", path.c_str(), problem.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr,
                 "usage: dramor-pack OUT EXECUTABLE PICTURE...\n"
                 "Appends up to %d PCX pictures to a copy of EXECUTABLE behind the packed-data trailer.\n",
                 assets::kMaxPackedPictures);
    return 1;
  }
  const std::string out_path = argv[1];
  const int pictures = argc - 3;
  if (pictures > assets::kMaxPackedPictures) {
    std::fprintf(stderr, "dramor-pack: %d pictures given, at most %d fit the trailer\n", pictures,
                 assets::kMaxPackedPictures);
    return 1;
  }

  std::vector<uint8_t> packed;
  if (!ReadWhole(argv[2], packed)) {
    std::fprintf(stderr, "dramor-pack: cannot read %s\n", argv[2]);
    return 1;
  }
  assets::PackedTrailer trailer{};
  for (int k = 0; k < pictures; ++k) {
    const std::string path = argv[3 + k];
    std::vector<uint8_t> picture;
    if (!ReadWhole(path, picture)) {
      std::fprintf(stderr, "dramor-pack: cannot read %s\n", path.c_str());
      return 1;
    }
    if (!CheckPicture(path, picture)) return 1;
    trailer.offsets[k].set(static_cast<int32_t>(packed.size()));
    packed.insert(packed.end(), picture.begin(), picture.end());
    // Slot positions are 32-bit signed.
    if (packed.size() > 0x7FFFFFFFu - sizeof trailer) {
      std::fprintf(stderr, "dramor-pack: the packed file would exceed 2 GiB\n");
      return 1;
    }
  }
  // The slot after the last picture holds where it ends; the reader takes a
  // picture's palette from the 768 bytes before that.
  trailer.offsets[pictures].set(static_cast<int32_t>(packed.size()));
  trailer.signature_length = static_cast<uint8_t>(assets::kPackerSignature.size());
  std::memcpy(trailer.signature, assets::kPackerSignature.data(), assets::kPackerSignature.size());
  const auto* t = reinterpret_cast<const uint8_t*>(&trailer);
  packed.insert(packed.end(), t, t + sizeof trailer);

  // Written beside the target and renamed, so a failed run never leaves a
  // half-written program under the final name.
  const std::string temp_path = out_path + ".tmp";
  {
    std::ofstream out(temp_path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(packed.data()), static_cast<std::streamsize>(packed.size()));
    if (!out.flush()) {
      std::fprintf(stderr, "dramor-pack: cannot write %s\n", temp_path.c_str());
      std::remove(temp_path.c_str());
      return 1;
    }
  }
  if (::chmod(temp_path.c_str(), 0755) != 0 || std::rename(temp_path.c_str(), out_path.c_str()) != 0) {
    std::fprintf(stderr, "dramor-pack: cannot create %s\n", out_path.c_str());
    std::remove(temp_path.c_str());
    return 1;
  }
  return 0;
}
