// The archive install on arbitrary files. Byte 0 odd: the rest are
// (position, value) pairs written over a small valid archive, so that deep
// paths are reached; even: the rest is the archive itself. Whatever the
// outcome, nothing but packages/ and the input stays in the mod folder, and
// a failure always has a message.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/mods_fuzz_util.h"
#include "base/crc32.h"
#include "mods/mod_archive.h"

namespace fs = std::filesystem;
using namespace RERIReriru;

namespace {

void put16(std::string& b, uint32_t v) {
  b.push_back(static_cast<char>(v & 0xFF));
  b.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void put32(std::string& b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}

struct Entry {
  std::string name, data;
  uint16_t method;
  uint32_t size;
};

std::string make_template() {
  const std::string manifest =
      "format_version = 1\nid = \"fz\"\nversion = \"1.0\"\nname = \"F\"\n[[target]]\ngame_id = \"g\"\n"
      "rom_sha256 = \"" + std::string(64, 'a') + "\"\n[[feature]]\nid = \"f\"\nname = \"F\"\n";
  std::string deflated("\x01\x05\x00\xFA\xFFhello", 10);  // one stored deflate block
  std::vector<Entry> entries = {{"manifest.toml", manifest, 0, static_cast<uint32_t>(manifest.size())},
                                {"dir/", "", 0, 0},
                                {"dir/a.txt", deflated, 8, 5}};
  std::string out;
  std::vector<uint32_t> offsets;
  std::vector<uint32_t> crcs;
  for (const Entry& e : entries) {
    offsets.push_back(static_cast<uint32_t>(out.size()));
    crcs.push_back(e.method == 8 ? crc32_compute("hello", 5) : crc32_compute(e.data.data(), e.data.size()));
    put32(out, 0x04034B50);
    for (int i = 0; i < 11; ++i) put16(out, 0);
    put16(out, static_cast<uint32_t>(e.name.size()));
    put16(out, 0);
    out += e.name + e.data;
  }
  uint32_t cd = static_cast<uint32_t>(out.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    put32(out, 0x02014B50);
    put16(out, 20);
    put16(out, 20);
    put16(out, 0);
    put16(out, e.method);
    put32(out, 0);
    put32(out, crcs[i]);
    put32(out, static_cast<uint32_t>(e.data.size()));
    put32(out, e.size);
    put16(out, static_cast<uint32_t>(e.name.size()));
    for (int k = 0; k < 6; ++k) put16(out, 0);
    put32(out, offsets[i]);
    out += e.name;
  }
  uint32_t cd_size = static_cast<uint32_t>(out.size() - cd);
  put32(out, 0x06054B50);
  put32(out, 0);
  put16(out, static_cast<uint32_t>(entries.size()));
  put16(out, static_cast<uint32_t>(entries.size()));
  put32(out, cd_size);
  put32(out, cd);
  put16(out, 0);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const std::string kTemplate = make_template();
  std::string archive;
  if (data[0] & 1) {
    archive = kTemplate;
    for (size_t i = 1; i + 1 < size; i += 2) archive[(data[i] * 7u) % archive.size()] = static_cast<char>(data[i + 1]);
  } else {
    archive.assign(reinterpret_cast<const char*>(data + 1), size - 1);
  }
  const fs::path& scratch = mods_fuzz_scratch();
  fs::path root = scratch / "mods";
  fs::path file = scratch / "in.snesmod";
  mods_fuzz_write(file, archive);
  Runtime rt;
  rt.root = root;
  std::string id, version, error;
  bool ok = install_archive(rt, file, id, version, &error, (data[0] & 2) != 0);
  if (!ok && error.empty()) std::abort();
  if (ok && (!valid_id(id) || !fs::is_regular_file(root / "packages" / id / version / "manifest.toml"))) std::abort();
  std::error_code ec;
  for (fs::directory_iterator it(scratch, ec), end; it != end; it.increment(ec))
    if (it->path() != root && it->path() != file) std::abort();  // nothing written beside the mod folder
  for (fs::directory_iterator it(root, ec), end; it != end; it.increment(ec))
    if (it->path().filename() != "packages") std::abort();  // no staging folder left behind
  fs::remove_all(root, ec);
  return 0;
}
