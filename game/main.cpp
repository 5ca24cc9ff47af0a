// Kavoset: the title's entry point.
#include "game/game_rtl.h"
#include "host/app/host_main.h"
#include "host/base/host_report.h"
#include "runtime/core/save_slots.h"

int main(int argc, char** argv) {
  // Slot saves and loads leave a crash-report breadcrumb.
  rtl_set_save_note(host_report_breadcrumb);
  return rerireriru_desktop_main(&kGameHost, argc, argv);
}
