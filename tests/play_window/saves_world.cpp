// The saves world's folder and program, and the one test every table of
// sequences instantiates.
#include "tests/play_window/saves_world.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace saves_world {

World::World(bool digest) : digest_(digest) {
  // The shipped program names no digest in the default build; a build
  // configured with one is tested through the test host alone.
  shipped_ = !digest && std::string(KAVOSET_BUILD_IMAGE_SHA256).empty();
  exe_ = shipped_ ? KAVOSET_EXE : KAVOSET_E2E_HOST;
  legacy_ = shipped_ ? "saves/kavoset.srm" : "saves/e2e.srm";
  dir_.write("launcher-window.ini", "logical_width=1100\nlogical_height=880\n");
  collection_sha_ = sha256_hex(read(kCollection));
  other_sha_ = sha256_hex(read(kOther));
}

std::map<std::string, std::string> World::files() const {
  std::map<std::string, std::string> out;
  std::error_code ec;
  if (!fs::exists(dir_.file("saves"))) return out;
  for (auto it = fs::recursive_directory_iterator(dir_.file("saves"), ec); it != fs::end(it); it.increment(ec))
    if (it->is_regular_file())
      out[fs::relative(it->path(), dir_.path).string()] = sha256_hex(read(it->path().string()));
  return out;
}

std::vector<std::string> World::holding(const std::string& bytes) const {
  std::vector<std::string> out;
  const std::string want = sha256_hex(bytes);
  for (const auto& [name, sum] : files())
    if (sum == want) out.push_back(name);
  return out;
}

std::string World::listing() const {
  std::string out;
  for (const auto& [name, sum] : files()) out += "  " + sum.substr(0, 16) + "  " + name + "\n";
  return out;
}

std::string World::run(const std::string& image, bool autosave, int frames) {
  Play p;
  p.autosave = autosave;
  p.frames = frames;
  return play(image, p);
}

std::string World::play(const std::string& image, const Play& p) {
  write_config(p.autosave, p.paced, p.config);
  std::vector<std::string> args = {image};
  if (!p.script.empty()) args = {"--script", put("script.txt", p.script), image};
  std::vector<std::string> env = {"SDL_VIDEODRIVER=dummy", "SDL_VIDEO_DRIVER=dummy",
                                  "RERIRERIRU_RUN_FRAMES=" + std::to_string(p.frames)};
  return finish(args, env, "exit: RUN_FRAMES reached", p.file_limit ? 1 : 0, p.file_limit);
}

std::string World::play_killed_after_write(const std::string& image, const std::string& script,
                                           const std::string& file) {
  write_config(true);
  const std::string before = get(file);
  std::vector<std::string> env = {"SDL_VIDEODRIVER=dummy", "SDL_VIDEO_DRIVER=dummy", "RERIRERIRU_RUN_FRAMES=100000000"};
  if (digest_) env.push_back("E2E_ROM_SHA256=" + collection_sha_);
  testdir::XWindowRun run(dir_, nullptr);
  run.start(exe_, {"--script", put("script.txt", script), image}, env);
  int status = -1;
  const auto until = Clock::now() + std::chrono::seconds(120);
  while ((status = run.ended()) < 0 && get(file) == before && Clock::now() < until) usleep(20 * 1000);
  EXPECT_NE(get(file), before) << "no write during play\n" << run.log();
  usleep(300 * 1000);
  if (status < 0) kill(run.pid(), SIGKILL);
  while (status < 0 && (status = run.ended()) < 0) usleep(5 * 1000);
  last_ = run.log();
  EXPECT_EQ(status, 128 + SIGKILL) << last_;
  return last_;
}

std::string World::play_in_window(const std::string& image, const Play& p,
                                  const std::function<void(testdir::XWindowRun&)>& act) {
  write_config(p.autosave, true, p.config);
  std::vector<std::string> args = {image};
  if (!p.script.empty()) args = {"--script", put("script.txt", p.script), image};
  std::vector<std::string> env = {"RERIRERIRU_RUN_FRAMES=100000000"};
  if (digest_) env.push_back("E2E_ROM_SHA256=" + sha256_hex(read(image)));
  testdir::XWindowRun run(dir_, KAVOSET_XWIN);
  run.start(exe_, args, env);
  act(run);
  const int status = run.stop(30);
  last_ = run.log();
  EXPECT_EQ(status, 0) << last_;
  return last_;
}

std::string World::launcher(const std::string& image, const std::string& script) {
  write_config(false);
  return finish({"--launcher", image},
                {"LIBGL_ALWAYS_SOFTWARE=1", "DUD_FORCE_USABLE_BOUNDS=1280x1024",
                 "DUD_SCRIPT=wait:8;" + script + ";wait:3;quit"},
                "exit: player quit from the launcher");
}

void World::write_config(bool autosave, bool paced, const std::string& more) const {
  dir_.write("config.ini", std::string("[General]\nDisableFrameDelay = ") + (paced ? "0" : "1") +
                               "\nAutosave = " + (autosave ? "1" : "0") + "\n[Sound]\nEnableAudio = 0\n" + more);
}

std::string World::finish(const std::vector<std::string>& args, std::vector<std::string> env, const char* end,
                          int want, rlim_t file_limit) {
  if (digest_) env.push_back("E2E_ROM_SHA256=" + collection_sha_);
  testdir::XWindowRun run(dir_, nullptr);
  // The limit binds the program (it ignores SIGXFSZ, so writes fail with
  // EFBIG); the test's own limit is put back at once.
  struct rlimit keep {};
  EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &keep), 0);
  struct rlimit low = {file_limit, keep.rlim_max};
  if (file_limit) {
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &low), 0);
  }
  run.start(exe_, args, env);
  if (file_limit) {
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &keep), 0);
  }
  int status = -1;
  const auto until = Clock::now() + std::chrono::seconds(120);
  while ((status = run.ended()) < 0 && Clock::now() < until) usleep(20 * 1000);
  last_ = run.log();
  EXPECT_EQ(status, want) << last_;
  EXPECT_TRUE(has(last_, end)) << last_;
  return last_;
}

bool wait_for_word(const World& w, const std::string& file, int value) {
  const auto until = Clock::now() + std::chrono::seconds(60);
  while (word(w.get(file)) != value && Clock::now() < until) usleep(50 * 1000);
  return word(w.get(file)) == value;
}

std::string poke(int value) {
  char text[64];
  std::snprintf(text, sizeof text, "wait 5\npoke 20 %02X%02X\n", value & 0xFF, value >> 8);
  return text;
}

void plays_run(World& w, const std::string& srm, const std::string& newest) {
  for (int play = 0; play < 3; ++play) {
    const std::string out = w.run(kWord, true);
    EXPECT_EQ(has(out, kNotLoaded), play == 0) << play << "\n" << out;
    EXPECT_EQ(has(out, "*** Loading slot 1"), play > 0) << play << "\n" << out;
    EXPECT_EQ(w.held(srm), World::about(newest)) << play << "\n" << out << w.listing();
  }
}

std::string load_past_a_write(World& w, int frames, std::string* newer) {
  w.run(kWord, true);
  *newer = w.get(w.first(kWord) + "/save.srm");
  EXPECT_EQ(word(*newer), 0) << w.last();
  if (newer->size() > 3) (*newer)[2] = (*newer)[3] = 0x43;
  World::Play p;
  p.autosave = false;
  p.paced = true;
  p.frames = frames;
  p.script = "wait 5\npoke 20 4343\nwait 240\nloadstate 1\n";
  return w.play(kWord, p);
}

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.sequence->name << (c.digest ? ", with a digest" : ", without a digest");
}

TEST_P(SavesSequence, NoSaveMovesToAnotherImageOrComesBack) {
  const Case& c = GetParam();
  if (c.sequence->launcher && !std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under xvfb-run)";
  World w(c.digest);
  c.sequence->steps(w);
}

}  // namespace saves_world
