// The main of a layer probe (cmake/hovra.cmake, hovra_layer_probes): the program is only
// linked, never run; its link holds every object of one layer.
int main(void) { return 0; }
