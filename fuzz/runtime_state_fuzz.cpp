// Save-state loading on arbitrary bytes: never a crash or an out-of-bounds
// read, whatever the header, version and block contents.
#include <cstdint>
#include <cstring>
#include <vector>

#include "runtime/core/step/common_rtl.h"
#include "runtime/core/saves/state_snapshot.h"

static std::vector<uint8_t> s_valid;

static void boot_once() {
  static bool booted = false;
  if (booted) return;
  booted = true;
  // A 32 KiB LoROM image: "BRA *" at $8000 and the reset vector.
  static std::vector<uint8_t> img(0x8000, 0xFF);
  img[0] = 0x80;
  img[1] = 0xFE;
  std::memcpy(&img[0x7FC0], "KAVOSET FUZZ         ", 21);
  img[0x7FD5] = 0x20;
  img[0x7FD6] = 0x00;
  img[0x7FD9] = 0x01;
  img[0x7FDA] = 0x33;
  img[0x7FD7] = 0x05;
  img[0x7FD8] = 0x01;
  img[0x7FFC] = 0x00;
  img[0x7FFD] = 0x80;
  static GameInfo game{};
  game.id = "fuzz";
  RtlRegisterGame(&game);
  SnesInit(img.data(), (int)img.size());
  s_valid.resize(RtlSaveSnapshotToMemory(nullptr, 0));
  RtlSaveSnapshotToMemory(s_valid.data(), s_valid.size());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  boot_once();
  if (size == 0) return 0;
  std::vector<uint8_t> buf;
  if ((data[0] & 3) == 3 && !s_valid.empty()) {
    // A valid state with bytes changed: (offset, value) pairs, and a cut.
    buf = s_valid;
    for (size_t i = 1; i + 3 <= size; i += 3) {
      size_t at = ((size_t)data[i] << 8 | data[i + 1]) * 131 % buf.size();
      buf[at] = data[i + 2];
    }
    if (data[0] & 4) buf.resize(buf.size() * (data[size - 1] + 1) / 257);
  } else if (data[0] & 1) {
    // Mostly well-formed headers, so the block loaders see the bytes.
    buf.assign(size + 7, 0);
    std::memcpy(buf.data(), "SLTR", 4);
    buf[4] = (uint8_t)(6 + (data[0] >> 1) % 5);
    std::memcpy(buf.data() + 8, data + 1, size - 1);
  } else {
    buf.assign(data, data + size);
  }
  RtlLoadSnapshotFromMemory(buf.data(), buf.size());
  return 0;
}
