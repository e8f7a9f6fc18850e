// Hovra: program entry.
#include <stdio.h>

int main(int argc, char **argv) {
  if (argc > 2 || (argc == 2 && argv[1][0] == '-')) {
    fprintf(stderr, "usage: %s [ROM]\n", argv[0]);
    return 2;
  }
  fprintf(stderr, "Hovra: the game host is not part of this build yet.\n");
  return 0;
}
