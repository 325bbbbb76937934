// dramor-pack [OPTIONS] OUT EXECUTABLE PICTURE...: appends up to 24 PCX pictures to a
// copy of the program and ends it with the trailer that the show's
// packed-data check looks for, so the program carries its pictures inside.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "assets/packed_trailer.h"
#include "command_line.h"
#include "hosts/common/printable.h"
#include "input_file.h"
#include "output_file.h"
#include "pcx_check.h"

namespace {

// Bounds of the packer's own: the trailer's offsets are 32-bit, and a PCX
// picture the show reads whole is a few tens of kB (64000 pixels in at most
// 65535 bytes, a header and a palette).
constexpr std::size_t kMaxProgramBytes = std::size_t{1} << 30;
constexpr std::size_t kMaxPictureBytes = std::size_t{1} << 20;

void Say(const std::string& text) {
  std::fprintf(stderr, "dramor-pack: %s\n", hostcommon::Printable(text).c_str());
}

bool Read(const std::string& path, std::size_t max_bytes, std::vector<uint8_t>& bytes) {
  const std::string problem = cli::ReadInput(path, max_bytes, bytes);
  if (problem.empty()) return true;
  Say("cannot read " + path + ": " + problem);
  return false;
}

// A picture the show would decode only in part is refused, naming the file
// and the reason.
bool CheckPicture(const std::string& path, const std::vector<uint8_t>& bytes) {
  const std::string problem = pcx::ShowPictureProblem(bytes);
  if (problem.empty()) return true;
  Say(path + ": " + problem);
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
    Say(std::to_string(pictures) + " pictures given, at most " + std::to_string(assets::kMaxPackedPictures) +
        " fit the trailer");
    return 1;
  }

  std::vector<uint8_t> packed;
  if (!Read(program_path, kMaxProgramBytes, packed)) return 1;
  assets::PackedTrailer trailer{};
  // OUT may be EXECUTABLE itself (the build packs its program in place: all
  // of it is in the output), never one of the pictures.
  std::vector<std::string> picture_paths(argv + first + 2, argv + argc);
  for (int k = 0; k < pictures; ++k) {
    const std::string& path = picture_paths[k];
    std::vector<uint8_t> picture;
    if (!Read(path, kMaxPictureBytes, picture)) return 1;
    if (!CheckPicture(path, picture)) return 1;
    trailer.offsets[k].set(static_cast<int32_t>(packed.size()));
    packed.insert(packed.end(), picture.begin(), picture.end());
    // Slot positions are 32-bit signed.
    if (packed.size() > 0x7FFFFFFFu - sizeof trailer) {
      Say("the packed file would exceed 2 GiB");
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

  // The packed file is a program: executable by everyone the umask allows,
  // as the build's own.
  if (const std::string reason = cli::WriteOutput(out_path, packed, 0755, picture_paths); !reason.empty()) {
    Say("cannot write " + out_path + ": " + reason);
    return 1;
  }
  return 0;
}
