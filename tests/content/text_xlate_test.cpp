#include "mods/text_xlate.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "snes/machine/cart.h"
#include "snes/video/ppu.h"
#include "snes/machine/snes.h"
#include "tests/common/test_dir.h"

namespace {
namespace fs = std::filesystem;
using namespace text_xlate;

// A fresh folder per test, the translation state reset, and the machine
// globals the runtime reads pointed at small fakes and restored afterwards.
class TextXlate : public ::testing::Test {
 protected:
  void SetUp() override {
    tmp.emplace();
    dir = tmp->path;
    snes_text_xlate_shutdown_c();
    saved_snes = g_snes;
    saved_ppu = g_ppu;
    rom.assign(0x100, 0);
    wram.assign(0x20000, 0);
    cart.rom = rom.data();
    cart.romSize = cart.romImageSize = (uint32_t)rom.size();
    snes.cart = &cart;
    snes.ram = wram.data();
    ppu = static_cast<Ppu*>(std::calloc(1, sizeof(Ppu)));
    g_snes = &snes;
    g_ppu = ppu;
  }
  void TearDown() override {
    snes_text_xlate_shutdown_c();
    g_snes = saved_snes;
    g_ppu = saved_ppu;
    std::free(ppu);
    tmp.reset();
  }
  std::string table(const std::string& text) {
    fs::path p = dir / "table.toml";
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  }
  std::optional<testdir::TempDir> tmp;
  fs::path dir;
  Snes* saved_snes = nullptr;
  Ppu* saved_ppu = nullptr;
  Snes snes{};
  Cart cart{};
  Ppu* ppu = nullptr;
  std::vector<uint8_t> rom, wram;
};

TEST(TextXlateValues, Parsers) {
  uint32_t n = 0;
  EXPECT_TRUE(parse_u32(" 0x1F ", &n));
  EXPECT_EQ(n, 31u);
  EXPECT_TRUE(parse_u32("31", &n));
  EXPECT_EQ(n, 31u);
  EXPECT_TRUE(parse_u32("4294967295", &n));
  for (const char* bad : {"4294967296", "0x100000000", "1_000", "0x", "", "12a", "-1"}) EXPECT_FALSE(parse_u32(bad, &n)) << bad;
  std::string s;
  EXPECT_TRUE(parse_string("\"a\\\"b\\\\c\\n\\r\\t\"", &s));
  EXPECT_EQ(s, "a\"b\\c\n\r\t");
  EXPECT_TRUE(parse_string("\"x\"y\"", &s));  // an unescaped inner quote is copied
  EXPECT_EQ(s, "x\"y");
  for (const char* bad : {"\"", "abc", "\"a\\q\"", "\"a\\\"", "'a'"}) EXPECT_FALSE(parse_string(bad, &s)) << bad;
  std::vector<uint8_t> b;
  EXPECT_TRUE(parse_hex("\"de ad-be:ef_01\"", &b));
  EXPECT_EQ(b, (std::vector<uint8_t>{0xDE, 0xAD, 0xBE, 0xEF, 0x01}));
  EXPECT_TRUE(parse_hex("\"\"", &b));
  EXPECT_TRUE(b.empty());
  EXPECT_FALSE(parse_hex("\"abc\"", &b));
  EXPECT_FALSE(parse_hex("\"zz\"", &b));
  EXPECT_EQ(trim(" \t\r\n x y \v\f"), "x y");
}

TEST_F(TextXlate, TableReading) {
  std::string path = table(
      "# comment only\n"
      "default_lang = \"de\"\n"
      "fallback_fr = \"en\"\n"
      "fr_fallback = \"es\"\n"
      "unknown_top = 5\n"
      "[[glyph]]\n"
      "char = \"A\"\n"
      "hex = \"41 00\"\n"
      "[[glyph]]\n"
      "char = \"B\"\n"
      "[[rom_patch]]\n"
      "address = 0x10\n"
      "addr = 16\n"
      "src_hex = \"01-02\"\n"
      "fr = \"A#B\"  # the first '#' is quoted\n"
      "fr_hex = \"0304\"\n"
      "de_hex = \"abc\"\n"
      "address = 1_0\n"
      "[[ entry ]]\n"
      "addr = 0x7F0000\n"
      "[[something_else]]\n"
      "address = 5\n"
      "[[vram_patch]]\n"
      "guard_address = 0x20\n"
      "guard_hex = \"ff\"\n");
  std::string err;
  ASSERT_TRUE(parse_table(path, &err)) << err;
  State& st = state();
  EXPECT_EQ(st.default_lang, "de");
  EXPECT_EQ(st.language_fallbacks["fr"], "es");  // both forms set it; the later line wins
  ASSERT_EQ(st.glyphs.size(), 1u);                // the glyph without bytes is dropped
  EXPECT_EQ(st.glyphs[0].bytes, (std::vector<uint8_t>{0x41, 0x00}));
  ASSERT_EQ(st.rom_patches.size(), 1u);
  const Patch& p = st.rom_patches[0];
  EXPECT_EQ(p.kind, "rom_patch");
  EXPECT_EQ(p.address, 16u);
  EXPECT_EQ(p.source, (std::vector<uint8_t>{1, 2}));
  EXPECT_EQ(p.translated_text.at("fr"), "A#B");
  EXPECT_EQ(p.translated_bytes.at("fr"), (std::vector<uint8_t>{3, 4}));
  EXPECT_EQ(p.translated_text.at("de_hex"), "abc");  // not hex: falls through to a text
  EXPECT_EQ(p.translated_bytes.count("de"), 0u);
  ASSERT_EQ(st.ram_patches.size(), 1u);
  EXPECT_EQ(st.ram_patches[0].kind, "entry");
  EXPECT_EQ(st.ram_patches[0].address, 0x7F0000u);
  ASSERT_EQ(st.vram_patches.size(), 1u);
  EXPECT_EQ(st.vram_patches[0].guard, (std::vector<uint8_t>{0xFF}));

  snes_text_xlate_shutdown_c();
  EXPECT_FALSE(parse_table(table("a = \"1\"\n\n[single]\n"), &err));
  EXPECT_EQ(err, "invalid translation line 3");
  EXPECT_FALSE(parse_table((dir / "missing.toml").string(), &err));
  EXPECT_EQ(err, "cannot open translation table: " + (dir / "missing.toml").string());
  snes_text_xlate_shutdown_c();
  EXPECT_TRUE(parse_table(table("# nothing\n   # more\n"), &err));
  EXPECT_TRUE(state().glyphs.empty() && state().rom_patches.empty());
}

TEST_F(TextXlate, LanguageChainAndEncoding) {
  ASSERT_TRUE(snes_text_xlate_init_c(table("fallback_fr = \"fr-CA\"\nfallback_fr-CA = \"fr\"\n"
                                           "fallback_a = \"b\"\nfallback_b = \"c\"\nfallback_c = \"d\"\n"
                                           "fallback_d = \"e\"\nfallback_e = \"f\"\nfallback_f = \"g\"\n"
                                           "fallback_g = \"h\"\nfallback_h = \"i\"\nfallback_i = \"j\"\n"
                                           "[[glyph]]\nchar = \"é\"\nhex = \"90\"\n[[glyph]]\nchar = \"ab\"\nhex = \"91\"\n")
                                         .c_str(),
                                     "fr"));
  EXPECT_EQ(language_chain("fr"), (std::vector<std::string>{"fr", "fr-CA"}));
  EXPECT_EQ(language_chain("a").size(), 8u);
  EXPECT_TRUE(language_chain("off").empty());
  EXPECT_EQ(language_chain(""), (std::vector<std::string>{"en"}));
  std::vector<uint8_t> out;
  std::string err;
  EXPECT_TRUE(encode_text("xé", &out, &err));
  EXPECT_EQ(out, (std::vector<uint8_t>{'x', 0x90}));
  EXPECT_FALSE(encode_text("ü", &out, &err));  // no glyph, not ASCII
  EXPECT_EQ(err, "missing glyph mapping for 'ü'");
  EXPECT_TRUE(encode_text("ab", &out, &err));  // a two-character glyph never matches
  EXPECT_EQ(out, (std::vector<uint8_t>{'a', 'b'}));
  EXPECT_TRUE(encode_text("", &out, &err));
  EXPECT_TRUE(out.empty());
}

TEST_F(TextXlate, RomPassAppliesAndOffRestores) {
  rom[0x10] = 1;
  rom[0x11] = 2;
  std::string path = table(
      "[[rom_patch]]\naddress = 0x10\nsrc_hex = \"0102\"\nfr_hex = \"0304\"\n"
      "[[rom_patch]]\naddress = 0x20\nsrc_hex = \"0102\"\nfr_hex = \"030405\"\n"  // wrong length: never written
      "[[rom_patch]]\naddress = 0xFFFFFFFF\nsrc_hex = \"0102\"\nfr_hex = \"0304\"\n");  // would wrap in 32 bits
  rom[0x20] = 1;
  rom[0x21] = 2;
  ASSERT_TRUE(snes_text_xlate_init_c(path.c_str(), "fr"));
  snes_text_xlate_on_frame_c();
  EXPECT_EQ(rom[0x10], 3);
  EXPECT_EQ(rom[0x11], 4);
  EXPECT_EQ(rom[0x20], 1);
  EXPECT_EQ(state().rom_applies, 1u);
  rom[0x10] = 9;  // not dirty: the ROM pass does not run again
  snes_text_xlate_on_frame_c();
  EXPECT_EQ(rom[0x10], 9);
  rom[0x10] = 3;
  snes_text_xlate_set_language_c("off");
  snes_text_xlate_on_frame_c();
  EXPECT_EQ(rom[0x10], 1);  // the game's own text is back
  EXPECT_EQ(rom[0x11], 2);
  char id[8];
  snes_text_xlate_identity_c(id, sizeof id);
  EXPECT_STREQ(id, "off");
}

TEST_F(TextXlate, RamPassBanksAndFallbacks) {
  std::string path = table(
      "fallback_fr = \"en\"\n"
      "[[ram_patch]]\naddress = 0x7F0010\nsrc_hex = \"0102\"\nfr = \"\xC3\xBCx\"\nen_hex = \"0506\"\n"
      "[[ram_patch]]\naddress = 0x100\nsrc_hex = \"0102\"\nfr = \"AB\"\n"
      "[[ram_patch]]\naddress = 0x1FFFF\nsrc_hex = \"0102\"\nfr = \"AB\"\n");
  wram[0x10010] = 1;
  wram[0x10011] = 2;
  wram[0x100] = 1;
  wram[0x101] = 2;
  ASSERT_TRUE(snes_text_xlate_init_c(path.c_str(), "fr"));
  snes_text_xlate_on_frame_c();
  EXPECT_EQ(wram[0x10010], 5);  // "ü" has no glyph: the next language's bytes
  EXPECT_EQ(std::string(snes_text_xlate_last_error_c()), "missing glyph mapping for '\xC3\xBC'");
  EXPECT_EQ(wram[0x100], 'A');
  EXPECT_EQ(wram[0x101], 'B');
  EXPECT_EQ(state().ram_applies, 2u);
  wram[0x100] = 1;  // the game rewrote its text: applied again on the next frame
  wram[0x101] = 2;
  snes_text_xlate_on_frame_c();
  EXPECT_EQ(wram[0x100], 'A');
  wram[0x100] = 7;  // unknown content: left alone
  snes_text_xlate_on_frame_c();
  EXPECT_EQ(wram[0x100], 7);
}

TEST_F(TextXlate, VramPassGuardsAndDirtyFlag) {
  std::string path = table(
      "[[vram_patch]]\naddress = 0x11\nsrc_hex = \"0102\"\nfr_hex = \"0A0B\"\n"
      "[[vram_patch]]\naddress = 0x40\nsrc_hex = \"0102\"\nfr_hex = \"0C0D\"\nguard_address = 0x80\nguard_hex = \"EE\"\n"
      "[[vram_patch]]\naddress = 0xFFFF\nsrc_hex = \"0102\"\nfr_hex = \"0C0D\"\n");
  ppu->vram[0x08] = 0x0100;  // bytes 0x10, 0x11 = 00 01
  ppu->vram[0x09] = 0x0002;  // byte 0x12 = 02
  ppu->vram[0x20] = 0x0201;  // bytes 0x40, 0x41 = 01 02, but the guard is absent
  ASSERT_TRUE(snes_text_xlate_init_c(path.c_str(), "fr"));
  snes_text_xlate_on_frame_c();
  EXPECT_EQ(ppu->vram[0x08], 0x0A00);
  EXPECT_EQ(ppu->vram[0x09], 0x000B);
  EXPECT_EQ(ppu->vram[0x20], 0x0201);
  EXPECT_EQ(state().vram_applies, 1u);
  ppu->vram[0x40] = 0x00EE;  // guard present now, but no VRAM write was reported
  snes_text_xlate_on_frame_c();
  EXPECT_EQ(ppu->vram[0x20], 0x0201);
  snes_text_xlate_on_vram_write_c(0x40);
  snes_text_xlate_on_frame_c();
  EXPECT_EQ(ppu->vram[0x20], 0x0D0C);
  EXPECT_EQ(state().vram_applies, 2u);
}

TEST_F(TextXlate, InitFailuresAndReport) {
  EXPECT_FALSE(snes_text_xlate_init_c(nullptr, "fr"));
  EXPECT_STREQ(snes_text_xlate_last_error_c(), "missing translation table path");
  EXPECT_FALSE(snes_text_xlate_init_c(table("[[glyph]]\nchar = \"A\"\nhex = \"41\"\nbroken\n").c_str(), "fr"));
  EXPECT_STREQ(snes_text_xlate_last_error_c(), "invalid translation line 4");
  EXPECT_FALSE(state().enabled);
  snes_text_xlate_on_vram_write_c(0);
  char buf[512];
  EXPECT_EQ(snes_text_xlate_debug_json_c("STATS", buf, sizeof buf), 48);
  EXPECT_STREQ(buf, "{\"ok\":false,\"error\":\"unsupported xlate command\"}");
  EXPECT_EQ(snes_text_xlate_debug_json_c("", buf, sizeof buf), 48);
  EXPECT_EQ(snes_text_xlate_debug_json_c("stats", nullptr, 10), 0);

  std::string path = table("fallback_fr = \"en\"\n[[rom_patch]]\naddress = 1\nsrc_hex = \"01\"\n");
  ASSERT_TRUE(snes_text_xlate_init_c(path.c_str(), "fr\x01\"x"));
  int full = snes_text_xlate_debug_json_c(nullptr, buf, sizeof buf);
  std::string expect = "{\"ok\":true,\"language\":\"fr\\u0001\\\"x\",\"effective_language\":\"fr\\u0001\\\"x\",\"table\":\"" +
                       path + "\",\"rom_patches\":1,\"ram_patches\":0,\"vram_patches\":0,\"glyphs\":0,"
                       "\"language_fallbacks\":1,\"rom_applies\":0,\"ram_applies\":0,\"vram_applies\":0}";
  EXPECT_EQ(std::string(buf), expect);
  EXPECT_EQ(full, (int)expect.size());
  snes_text_xlate_set_language_c("fr");
  int full2 = snes_text_xlate_debug_json_c("stats", buf, sizeof buf);
  EXPECT_NE(std::string(buf).find("\"effective_language\":\"en\""), std::string::npos);
  char small[16];
  EXPECT_EQ(snes_text_xlate_debug_json_c("stats", small, sizeof small), full2);
  EXPECT_EQ(std::string(small), std::string(buf).substr(0, 15));
  char id[3];
  snes_text_xlate_identity_c(id, sizeof id);
  EXPECT_STREQ(id, "fr");
  snes_text_xlate_identity_c(id, 0);
}

}  // namespace
