// Termination signals: an orderly shut-down request while the program runs,
// the end of the process while a modal box would keep it waiting.
#include <gtest/gtest.h>
#include <signal.h>

#include "host/base/host_platform_posix.h"
#include "host_test_util.h"

namespace {

TEST(StopSignals, TermIntAndHupAskForAShutDown) {
  TempDir dir;
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    int status = run_child(dir, [sig] {
      host_platform_install_stop_handlers();
      raise(sig);
      _exit(host_platform_stop_signal() == sig ? 0 : 1);
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "signal " << sig << ", status " << status;
  }
}

TEST(StopSignals, EndTheProcessWhileABoxIsUp) {
  TempDir dir;
  for (int sig : {SIGTERM, SIGHUP}) {
    int status = run_child(dir, [sig] {
      host_platform_install_stop_handlers();
      host_platform_modal(true);
      raise(sig);
      _exit(0);  // not reached: the box would have waited forever
    });
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "signal " << sig << ", status " << status;
  }
  // A signal that came before the box ends the process instead of showing it.
  int status = run_child(dir, [] {
    host_platform_install_stop_handlers();
    raise(SIGTERM);
    host_platform_modal(true);
    _exit(0);
  });
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
}

}  // namespace
