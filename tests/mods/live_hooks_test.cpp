// The mod runtime's hooks on the running machine: the frame tick once per
// non-speculative frame, APU-port filters in front of the audio unit, and
// mod audio mixed into the audio pull.
#include "mods/mod_audio.h"
#include "mods/mod_hooks.h"
#include "runtime/core/frames/beam_frame_driver.h"
#include "runtime/core/step/common_rtl.h"
#include "runtime/core/bridge/interp_bridge.h"
#include "runtime/core/program_module.h"
#include "runtime/core/audio/rtl_apu.h"
#include "snes/audio/apu.h"
#include "snes/machine/snes.h"
#include "tests/mods/mods_test_util.h"

using namespace RERIReriru;

namespace {

int g_ticks;
int g_port0_writes, g_port1_writes;
void tick() { ++g_ticks; }
int eat_port1(uint16_t address, uint8_t) {
  if (address == 0x2140) ++g_port0_writes;
  if (address != 0x2141) return 0;
  ++g_port1_writes;
  return 1;
}

std::vector<uint8_t> guest_image() {
  std::string bytes = read_bytes(std::string(KAVOSET_GUEST_DIR) + "/mods_hooks.sfc");
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

struct LiveHooks : ::testing::Test {
  std::vector<uint8_t> image = guest_image();
  static inline GameInfo info;
  void SetUp() override {
    ASSERT_GT(image.size(), 1024u) << "guest image missing";
    info = GameInfo{};
    info.id = "mods-hooks-test";
    info.run_frame = snes_beam_frame_driver_run_frame;
    info.draw_ppu_frame = snes_beam_frame_driver_draw_ppu_frame;
    info.save_prefix = "save";
    RtlRegisterGame(&info);
    ASSERT_NE(SnesInit(image.data(), static_cast<int>(image.size())), nullptr);
    RtlReset(1);
    cpu_select_interpreted_program();
  }
  void TearDown() override {
    // Activation over an initialised record empties the hook lists again.
    state() = Runtime{};
    state().initialized = true;
    mod_runtime_activate_plugins();
    state() = Runtime{};
    snes_mod_audio_stop_all();
  }
};

}  // namespace

TEST_F(LiveHooks, FrameTickAndApuWriteFilter) {
  RtlRunFrame(0);
  RtlRunFrame(0);
  Apu* apu = g_snes->apu;
  EXPECT_EQ(apu->portIn[1], 0x5A) << "without a filter the writes reach the audio unit";

  state() = Runtime{};
  state().initialized = true;
  mod_runtime_activate_plugins();
  ASSERT_EQ(snes_mod_register_frame_callback(tick), 1);
  ASSERT_EQ(snes_mod_register_apu_write_callback(eat_port1), 1);
  ASSERT_NE(SnesInit(image.data(), static_cast<int>(image.size())), nullptr);
  RtlReset(1);
  g_ticks = g_port0_writes = g_port1_writes = 0;
  for (int i = 0; i < 3; ++i) RtlRunFrame(0);
  EXPECT_EQ(g_ticks, 3);
  EXPECT_GT(g_port1_writes, 100);
  EXPECT_GT(g_port0_writes, 100);
  EXPECT_NE(g_snes->apu->portIn[1], 0x5A) << "consumed writes never reach the audio unit";
  RtlSetSpeculativeFrame(true);
  RtlRunFrame(0);
  RtlSetSpeculativeFrame(false);
  EXPECT_EQ(g_ticks, 3) << "no tick for a speculative frame";
}

TEST_F(LiveHooks, ModAudioIsMixedIntoTheAudioPull) {
  RtlRunFrame(0);
  double rate = RtlAudioOutputRate();
  RtlSetAudioOutputRate(48000);
  std::vector<int16_t> quiet(256 * 2);
  RtlRenderAudio(quiet.data(), 256, 2);
  std::vector<int16_t> tone(48000, 1000);
  uint32_t clip = snes_mod_audio_register_pcm_s16(tone.data(), static_cast<uint32_t>(tone.size()), 48000, 1);
  ASSERT_NE(clip, 0u);
  ASSERT_EQ(snes_mod_audio_play(clip, 100), 1);
  RtlRunFrame(0);
  std::vector<int16_t> after(256 * 2), loud(256 * 2);
  RtlRenderAudio(loud.data(), 256, 2);
  // The console itself is silent here; the clip's level comes on top.
  int above = 0;
  for (size_t i = 0; i < loud.size(); ++i) above += loud[i] >= 900 && loud[i] <= 1100;
  EXPECT_GT(above, static_cast<int>(loud.size()) / 2);
  snes_mod_audio_stop_all();  // as a machine reset or state load does
  RtlRenderAudio(after.data(), 256, 2);
  int quiet_now = 0;
  for (int16_t s : after) quiet_now += s > -100 && s < 100;
  EXPECT_GT(quiet_now, static_cast<int>(after.size()) / 2);
  snes_mod_audio_unregister(clip);
  RtlSetAudioOutputRate(rate);
}
