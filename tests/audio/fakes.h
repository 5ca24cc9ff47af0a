#pragma once

#include <cstdint>

struct FakeWorld {
  bool runahead;
  uint64_t catchupCalls;
  uint64_t modStops;
  int modMixRate;
  int modMixChannels;
};
extern FakeWorld g_fake;
