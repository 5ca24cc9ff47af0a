// Content variants: publication from manifests, the registry rules, the check
// of a declared variant (source image, patch, digests, module), save folders
// and the last selection.
#include <unistd.h>

#include <cstring>

#include "base/sha256.h"
#include "mods/content_variants.h"
#include "mods/mod_runtime_host.h"
#include "runtime/core/program_module.h"
#include "tests/mods/mods_test_util.h"

using namespace RERIReriru;

namespace {

using Bytes = std::string;

// IPS: "PATCH", one record writing "MOD" at offset 0, "EOF".
const Bytes kIps = std::string("PATCH") + std::string("\0\0\0\0\3MODEOF", 11);

std::string hex_of(const Bytes& b) { return sha256_hex(reinterpret_cast<const uint8_t*>(b.data()), b.size()); }

Bytes source_image() { return Bytes(8192, 'S'); }
Bytes patched_image() { return "MOD" + Bytes(8189, 'S'); }

const ProgramModule* test_module() {
  static ProgramModule module = [] {
    ProgramModule m{};
    m.id = "variant.test";
    Bytes img = patched_image();
    sha256_compute(img.data(), img.size(), m.image_sha256);
    return m;
  }();
  if (!snes_program_module_find(module.id)) snes_program_module_register(&module);
  return &module;
}

struct Variants : ::testing::Test {
  ScratchDir dir;
  fs::path root() const { return dir / "mods"; }
  void SetUp() override { test_module(); }
  void TearDown() override {
    state() = Runtime{};
    snes_variant_clear_declared();
  }
  std::string manifest(const std::string& extra_variant = "", const std::string& patch_sha = hex_of(patched_image())) {
    return manifest_head("pack") + "default_enabled = true\n" +
           "[[external_rom]]\nfeature = \"f\"\nid = \"src\"\nlabel = \"Source\"\nsha256 = \"" +
           hex_of(source_image()) + "\"\n[[patch]]\nfeature = \"f\"\nid = \"p\"\nfile = \"sub\\\\mod.ips\"\n" +
           "target_sha256 = \"" + patch_sha + "\"\n" +
           "[[variant]]\nfeature = \"f\"\nid = \"modded\"\nmodule = \"variant.test\"\nsource_rom = \"src\"\n" +
           "patch = \"p\"\nselector_order = 4294967297\nboot_pokes = \"0x7E0010=1,0x7E0011=2\"\n" +
           "boot_entry = 0x8000\n" + extra_variant;
  }
  void init_with(const std::string& text) {
    std::error_code ec;
    fs::remove_all(root(), ec);
    fs::path d = install(root(), "pack", "1.0.0", text);
    write_bytes(d / "sub" / "mod.ips", kIps);
    std::string error;
    ASSERT_TRUE(mod_runtime_initialize(root(), kGameId, test_image_sha(), &error)) << error;
  }
  void choose_source(const fs::path& p) {
    state().selections["pack"].features["f"].resource_paths["src"] = p.string();
  }
};

}  // namespace

TEST_F(Variants, PublishedFromTheVersionInForce) {
  init_with(manifest("[[variant]]\nfeature = \"f\"\nid = \"plain\"\nmodule = \"main\"\n"));
  VariantSlot* v = snes_variant_find("modded");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->builtin, 0);
  EXPECT_EQ(v->available, 0);
  EXPECT_STREQ(v->status, "not yet checked");
  EXPECT_STREQ(v->package_id, "pack");
  EXPECT_STREQ(v->save_namespace, "modded");
  EXPECT_STREQ(v->selector_group, "default");
  EXPECT_EQ(v->selector_order, 1);  // the low 32 bits
  EXPECT_EQ(v->has_source_sha256, 1);
  EXPECT_EQ(v->has_patched_sha256, 1);
  // The manifest's backslash became a separator of this system.
  EXPECT_EQ(std::string(v->patch_path), (root() / "packages" / "pack" / "1.0.0" / "sub" / "mod.ips").string());
  ASSERT_EQ(v->boot_policy.poke_count, 2u);
  EXPECT_EQ(v->boot_policy.pokes[1].addr, 0x7E0011u);
  EXPECT_EQ(v->boot_policy.entry, 0x8000u);
  VariantSlot* plain = snes_variant_find("plain");
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->has_source_sha256, 0);
  EXPECT_EQ(plain->patch_path[0], 0);
  uint32_t count = snes_variant_count();
  write_bytes(dir / "source.sfc", source_image());
  choose_source(dir / "source.sfc");
  ASSERT_TRUE(mod_runtime_commit(nullptr, nullptr)) << snes_mod_runtime_last_error_c();  // republishes
  EXPECT_EQ(snes_variant_count(), count);
}

TEST_F(Variants, DigestTextsThatDoNotDecodeLeaveTheCheckOff) {
  std::string text = manifest("", std::string(64, 'A'));  // upper case is refused by the reader
  install(root(), "pack", "1.0.0", text);
  EXPECT_FALSE(mod_runtime_initialize(root(), kGameId, test_image_sha(), nullptr));
  EXPECT_STREQ(snes_mod_runtime_last_error_c(), "manifest has an invalid patch target_sha256");
  init_with(manifest("", ""));
  EXPECT_EQ(snes_variant_find("modded")->has_patched_sha256, 0);
}

TEST_F(Variants, CheckOfADeclaredVariant) {
  init_with(manifest());
  VariantSlot* v = snes_variant_find("modded");
  ASSERT_NE(v, nullptr);
  auto check = [&]() {
    uint8_t* out = nullptr;
    uint64_t len = 0;
    int ok = check_declared(v, nullptr, 0, &out, &len);
    std::string image = ok ? std::string(reinterpret_cast<char*>(out), len) : std::string();
    std::free(out);
    return std::make_pair(ok, image);
  };
  // The feature check comes first, even with the module missing.
  state().selections["pack"].features["f"] = {false, true, {}, {}};
  std::strcpy(v->module, "nope");
  EXPECT_EQ(check().first, 0);
  EXPECT_STREQ(v->status, "enable it in Mods");
  state().selections["pack"].features["f"] = {true, true, {}, {}};
  EXPECT_EQ(check().first, 0);
  EXPECT_STREQ(v->status, "module 'nope' is not part of this build");
  std::strcpy(v->module, "variant.test");
  EXPECT_EQ(check().first, 0);
  EXPECT_STREQ(v->status, "select the required ROM in Mods");
  choose_source(dir / "absent.sfc");
  EXPECT_EQ(check().first, 0);
  EXPECT_STREQ(v->status, "ROM file not found");
  // A source far larger than any cartridge is refused without reading it.
  write_bytes(dir / "huge.sfc", "");
  ASSERT_EQ(truncate((dir / "huge.sfc").c_str(), 67108865), 0);
  choose_source(dir / "huge.sfc");
  EXPECT_EQ(check().first, 0);
  EXPECT_STREQ(v->status, "ROM file not found");
  write_bytes(dir / "wrong.sfc", Bytes(8192, 'W'));
  choose_source(dir / "wrong.sfc");
  EXPECT_EQ(check().first, 0);
  EXPECT_STREQ(v->status, "ROM does not match the required image");

  // A copier header (size % 1,024 == 512) is left out before the digest.
  write_bytes(dir / "headered.sfc", Bytes(512, 'H') + source_image());
  choose_source(dir / "headered.sfc");
  auto [ok, image] = check();
  EXPECT_EQ(ok, 1) << v->status;
  EXPECT_STREQ(v->status, "");
  EXPECT_EQ(image, patched_image());

  fs::path patch(v->patch_path);
  write_bytes(patch, "PATCH" + std::string("\0\0\0\0\3XYZEOF", 11));
  EXPECT_EQ(check().first, 0);
  EXPECT_STREQ(v->status, "patched ROM does not match its declared digest");
  write_bytes(patch, "PATCHxx");
  EXPECT_EQ(check().first, 0);
  EXPECT_STREQ(v->status, "patch is not a valid IPS or BPS file");
  fs::remove(patch);
  EXPECT_EQ(check().first, 0);
  EXPECT_STREQ(v->status, "patch file missing");
  v->patch_path[0] = 0;  // unpatched: the module wants the patched image
  EXPECT_EQ(check().first, 0);
  EXPECT_STREQ(v->status, "image does not match module 'variant.test'");

  // Preparation reports the check's status.
  char message[160];
  uint8_t* out = nullptr;
  uint64_t len = 0;
  int owned = 0;
  EXPECT_EQ(snes_variant_prepare("modded", 1, nullptr, 0, &out, &len, &owned, message, sizeof message), 0);
  EXPECT_STREQ(message, "image does not match module 'variant.test'");
  EXPECT_EQ(snes_variant_prepare("ghost", 1, nullptr, 0, &out, &len, &owned, message, sizeof message), 0);
  EXPECT_STREQ(message, "unknown variant");
  EXPECT_EQ(snes_variant_prepare("modded", 1, nullptr, 0, nullptr, &len, &owned, message, sizeof message), 0);
  EXPECT_STREQ(message, "invalid variant request");
}

TEST_F(Variants, SaveFoldersStayUnderTheBase) {
  init_with(manifest());
  VariantSlot* v = snes_variant_find("modded");
  ASSERT_NE(v, nullptr);
  char buf[128];
  EXPECT_EQ(snes_variant_save_root(v, 2, nullptr, buf, sizeof buf), 24);
  EXPECT_STREQ(buf, "saves/variants/modded/p2");
  EXPECT_EQ(snes_variant_save_root(nullptr, 2, "base", buf, sizeof buf), 4);
  EXPECT_STREQ(buf, "base");
  // A name that would leave the folder, or a folder that would be cut, is refused.
  VariantSlot bad = *v;
  std::strcpy(bad.save_namespace, "../../x");
  EXPECT_EQ(snes_variant_save_root(&bad, 1, "saves", buf, sizeof buf), -1);
  std::string base(80, 'b');
  EXPECT_EQ(snes_variant_save_root(v, 1, base.c_str(), buf, sizeof buf), -1);
  EXPECT_EQ(snes_variant_save_root(v, 1, "saves", buf, 8), -1);

  // Last selection: id and profile; a profile outside 1-3 reads as 1.
  std::string b = (dir / "saves").string();
  ASSERT_EQ(snes_variant_store_last_selection(b.c_str(), v, 3), 1);
  EXPECT_EQ(read_bytes(dir / "saves" / "variants" / "last-selection.txt"), "modded\n3\n");
  char id[64];
  int profile = 0;
  EXPECT_EQ(snes_variant_load_last_selection(b.c_str(), id, sizeof id, &profile), 1);
  EXPECT_STREQ(id, "modded");
  EXPECT_EQ(profile, 3);
  write_bytes(dir / "saves" / "variants" / "last-selection.txt", "ghost\r\n4\n");
  EXPECT_EQ(snes_variant_load_last_selection(b.c_str(), id, sizeof id, &profile), 0);
  EXPECT_STREQ(id, "ghost");
  EXPECT_EQ(profile, 1);
}

TEST_F(Variants, RegistryRules) {
  // Built-in variants stay for the process, so this runs in a child.
  EXPECT_EXIT(
      {
        int bad = 0;
        VariantSlot* b = snes_variant_register_builtin("base", nullptr, nullptr, nullptr, 0, 0, 0, 0);
        bad |= !b || std::strcmp(b->module, "main") != 0 || snes_variant_active() != b;
        bad |= snes_variant_register_builtin("base", nullptr, nullptr, nullptr, 0, 0, 0, 0) != nullptr;
        VariantSlot rec{};
        std::strcpy(rec.id, "base");
        bad |= snes_variant_register_declared(&rec) != nullptr;  // collides with the built-in one
        std::strcpy(rec.id, "decl");
        std::strcpy(rec.module, "m1");
        VariantSlot* d = snes_variant_register_declared(&rec);
        std::strcpy(rec.module, "m2");
        bad |= snes_variant_register_declared(&rec) != d || std::strcmp(d->module, "m2") != 0;  // overwritten
        snes_variant_clear_declared();
        bad |= snes_variant_count() != 1 || snes_variant_active() != b;
        for (int i = 1; i < 32; ++i) {
          char id[16];
          std::snprintf(id, sizeof id, "b%d", i);
          bad |= snes_variant_register_builtin(id, nullptr, nullptr, nullptr, 0, 0, 0, 0) == nullptr;
        }
        bad |= snes_variant_register_builtin("extra", nullptr, nullptr, nullptr, 0, 0, 0, 0) != nullptr;
        bad |= snes_variant_count() != 32;
        std::exit(bad);
      },
      ::testing::ExitedWithCode(0),
      "duplicate builtin id 'base'(.|\n)*collides with the title's builtin variant(.|\n)*registry full \\(32\\); "
      "'extra' dropped");
}
