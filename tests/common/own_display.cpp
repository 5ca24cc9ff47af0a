// The display of a test program built with OWN_DISPLAY: one private Xvfb
// for the program's run, which under ctest is one test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "tests/common/private_display.h"

namespace testdir {
namespace {

// Started before the program's first test and stopped after its last, so
// the guard of every test sees the same environment on both sides.
class OwnDisplay : public testing::Environment {
 public:
  void SetUp() override {
    // Without any display the window tests skip, as they do everywhere else.
    if (!std::getenv("DISPLAY")) return;
    display_.emplace();
    if (display_->name().empty()) GTEST_FAIL() << "no display of this test's own: " << display_->error();
  }
  void TearDown() override { display_.reset(); }

 private:
  std::optional<PrivateDisplay> display_;
};

[[maybe_unused]] const bool g_own_display = [] {
  testing::AddGlobalTestEnvironment(new OwnDisplay);
  return true;
}();

}  // namespace
}  // namespace testdir
