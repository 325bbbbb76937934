// dramor-pack [OPTIONS] OUT EXECUTABLE PICTURE...: appends up to 24 PCX pictures to a
// copy of the program and ends it with the trailer that the show's
// packed-data check looks for, so the program carries its pictures inside.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "assets/packed_trailer.h"
#include "command_line.h"
#include "output_file.h"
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

constexpr cli::Tool kTool = {"dramor-pack",
                             "usage: dramor-pack [OPTIONS] OUT EXECUTABLE PICTURE...\n"
                             "Writes OUT, a copy of EXECUTABLE with up to 24 PCX pictures appended behind\n"
                             "the packed-data trailer, so that the program carries its pictures inside.\n"
                             "Each picture must be 320 x 200 with a 256-colour palette, its pixel data\n"
                             "within the 65535 bytes the show reads. OUT \"-\" writes to standard output.\n"
                             "\n"
                             "  -h, --help     print this help and exit\n"
                             "      --version  print the version and exit\n"};

}  // namespace

int main(int argc, char** argv) {
  const int first = cli::ParseOptions(kTool, argc, argv, {}, "", [](int, const char*) {});
  if (argc - first < 3) cli::Misuse(kTool, "needs OUT, EXECUTABLE and at least one PICTURE");
  const std::string out_path = argv[first];
  const std::string program_path = argv[first + 1];
  const int pictures = argc - first - 2;
  if (pictures > assets::kMaxPackedPictures) {
    std::fprintf(stderr, "dramor-pack: %d pictures given, at most %d fit the trailer\n", pictures,
                 assets::kMaxPackedPictures);
    return 1;
  }

  std::vector<uint8_t> packed;
  if (!ReadWhole(program_path, packed)) {
    std::fprintf(stderr, "dramor-pack: cannot read %s\n", program_path.c_str());
    return 1;
  }
  assets::PackedTrailer trailer{};
  for (int k = 0; k < pictures; ++k) {
    const std::string path = argv[first + 2 + k];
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

  // The packed file is a program: executable by everyone, as the build's own.
  if (const std::string reason = cli::WriteOutput(out_path, packed, 0755); !reason.empty()) {
    std::fprintf(stderr, "dramor-pack: cannot write %s: %s\n", out_path.c_str(), reason.c_str());
    return 1;
  }
  return 0;
}
