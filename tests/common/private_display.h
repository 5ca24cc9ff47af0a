// A display of the test's own: an Xvfb server started for it (the server
// picks a free number and says it through -displayfd), DISPLAY pointing at
// it while the value lives and put back after. Window tests that press keys,
// move the pointer or take the focus then never meet another test's window,
// so they run side by side. Test programs built with OWN_DISPLAY (see
// kavoset_test) run every test on one: ctest starts each test in a process
// of its own.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "tests/common/test_dir.h"

namespace testdir {

class PrivateDisplay {
 public:
  PrivateDisplay();
  ~PrivateDisplay();
  PrivateDisplay(const PrivateDisplay&) = delete;
  PrivateDisplay& operator=(const PrivateDisplay&) = delete;

  // ":N" once the server is up; empty when it could not start (error says
  // why, DISPLAY is then left as it was).
  const std::string& name() const { return name_; }
  const std::string& error() const { return error_; }

 private:
  pid_t pid_ = -1;
  std::string name_, error_;
  std::optional<ScopedEnv> display_;
};

}  // namespace testdir
