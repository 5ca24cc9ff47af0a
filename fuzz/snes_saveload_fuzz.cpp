// Machine save-state loader on damaged states: no crash, no read outside the
// stream. Odd first byte: the input is the state itself. Even: the input is a
// list of (offset, value) edits applied to a valid state of the same machine,
// so the damage reaches the deep blocks.
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/state_stream.h"
#include "snes/machine/cart.h"
#include "snes/machine/snes.h"

static Snes* machine() {
  static std::vector<uint8_t> wram(0x20000);
  static std::vector<uint8_t> rom(0x40000, 0xEA);
  static Snes* snes = [] {
    Snes* s = snes_init(wram.data());
    cart_load(s->cart, kCartLorom, rom.data(), (uint32_t)rom.size(), 0x2000);
    snes_reset(s, 1);
    return s;
  }();
  return snes;
}

static const std::vector<uint8_t>& valid_state(int version) {
  static std::vector<uint8_t> states[11];
  std::vector<uint8_t>& st = states[version];
  if (st.empty()) {
    snes_saveload_set_version(version);
    StateStream m = state_stream_memory_save(nullptr, 0);
    snes_saveload(machine(), &m);
    st.resize(m.cursor);
    StateStream s = state_stream_memory_save(st.data(), st.size());
    snes_saveload(machine(), &s);
  }
  return st;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  int version = 6 + data[1] % 5;
  std::vector<uint8_t> st;
  if (data[0] & 1) {
    st.assign(data + 2, data + size);
  } else {
    st = valid_state(version);
    for (size_t i = 2; i + 4 <= size; i += 4) {
      uint32_t off = (uint32_t)(data[i] | data[i + 1] << 8 | data[i + 2] << 16) % (uint32_t)st.size();
      st[off] = data[i + 3];
    }
    if (data[0] & 2) st.resize(st.size() - (data[0] >> 2) * 997 % st.size());
  }
  snes_saveload_set_version(version);
  StateStream s = state_stream_memory_load(st.data(), st.size());
  snes_saveload(machine(), &s);
  snes_saveload_set_version(kSnesStateVersion);
  return 0;
}
