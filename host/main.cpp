// Hovra: program entry.
#include "host/host_app.h"

int main(int argc, char **argv) { return HovraMain(argc, argv); }
