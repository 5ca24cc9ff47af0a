// Kavoset: the title's entry point.
#include <cstdio>
#include <cstring>

static void print_usage(std::FILE* out) {
  std::fputs("usage: kavoset [options] [path/to/image.sfc]\n"
             "Kavoset plays the game collection \"Kavoset\" from the player's own cartridge image.\n"
             "The desktop host is not built yet: this build only prints this text.\n",
             out);
}

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      print_usage(stdout);
      return 0;
    }
  }
  print_usage(stdout);
  return 0;
}
