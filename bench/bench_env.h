// Environment variables a benchmark sets for its own run, put back as they
// were when it ends: the benchmarks share one process, and a setting left
// behind changes what the next one measures (run in any order).
#pragma once

#include <stdlib.h>

#include <string>
#include <vector>

class BenchEnv {
 public:
  BenchEnv() = default;
  BenchEnv(const BenchEnv&) = delete;
  BenchEnv& operator=(const BenchEnv&) = delete;
  ~BenchEnv() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->had)
        setenv(it->name.c_str(), it->value.c_str(), 1);
      else
        unsetenv(it->name.c_str());
    }
  }
  void set(const char* name, const char* value) {
    const char* old = getenv(name);
    saved_.push_back(Saved{name, old ? old : "", old != nullptr});
    setenv(name, value, 1);
  }

 private:
  struct Saved {
    std::string name, value;
    bool had;
  };
  std::vector<Saved> saved_;
};
