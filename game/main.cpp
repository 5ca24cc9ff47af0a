// Kavoset: the title's entry point.
#include "game/game_rtl.h"
#include "host/app/host_main.h"

int main(int argc, char** argv) { return rerireriru_desktop_main(&kGameHost, argc, argv); }
