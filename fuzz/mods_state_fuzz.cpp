// "state.toml" on arbitrary text: reading never fails on content, and once
// read and written, the file reads back to the same bytes (when every option
// key is an identifier, as the writer expects).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz/mods_fuzz_util.h"
#include "mods/mod_runtime.h"

using namespace RERIReriru;

static std::string slurp(const std::filesystem::path& p) {
  std::string s;
  std::FILE* f = std::fopen(p.c_str(), "rb");
  if (!f) std::abort();
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  std::fclose(f);
  return s;
}

static bool keys_are_ids(const Runtime& rt) {
  for (const auto& p : rt.selections)
    for (const auto& f : p.second.features)
      for (const auto& v : f.second.values)
        if (!valid_id(v.first)) return false;
  return true;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string text = mods_fuzz_text(data, size);
  std::filesystem::path state_file = mods_fuzz_scratch() / "state.toml";
  mods_fuzz_write(state_file, text);
  Runtime first;
  first.root = mods_fuzz_scratch();
  if (!read_state(first, nullptr) || !save_state(first, nullptr)) std::abort();
  if (!keys_are_ids(first)) return 0;
  std::string once = slurp(state_file);
  Runtime second;
  second.root = mods_fuzz_scratch();
  if (!read_state(second, nullptr) || !save_state(second, nullptr)) std::abort();
  if (slurp(state_file) != once) std::abort();
  return 0;
}
