#include "assets/packed_data.h"
#include "harness.h"
#include "screen/pages.h"
#include "targets.h"

namespace fuzz {
namespace {

constexpr const char* kPlainProgram = "plain.exe";
constexpr const char* kPackedProgram = "packed.exe";

}  // namespace

int PcxPicture(const uint8_t* data, std::size_t size) {
  EnsurePages();
  WriteInput("pic.dat", data, size);
  // A program file without a trailer: plain-file mode.
  WriteInput(kPlainProgram, "MZ");
  vhost::Options options;
  options.program = WorkFolder() + "/" + kPlainProgram;
  return RunAsShow(
      [] {
        assets::OpenPackedData();
        assets::PackedData.PackedCount = 1;
        assets::SetPackedName(1, "pic.dat");
        assets::LoadPcxImage(1, screen::EffectPage, false);
        assets::LoadPcxImage(1, screen::EffectPage, true);
      },
      options);
}

int PackedProgram(const uint8_t* data, std::size_t size) {
  EnsurePages();
  WriteInput(kPackedProgram, data, size);
  vhost::Options options;
  options.program = WorkFolder() + "/" + kPackedProgram;
  return RunAsShow(
      [] {
        assets::OpenPackedData();
        assets::PackedData.PackedCount = assets::kPackedSlots;
        // In plain-file mode these find no file of that name: a run-time error,
        // as for a missing picture.
        assets::SetPackedName(1, kPackedProgram);
        for (int16_t k : {1, 2, 24, 25}) assets::LoadPcxImage(k, screen::EffectPage, true);
      },
      options);
}

}  // namespace fuzz
