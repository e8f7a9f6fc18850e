// UDP port and endpoint helpers of the netplay pages. A probe binds a UDP socket to all IPv4
// interfaces and closes it at once; nothing stays open. Endpoints are texts "host:port", the
// port after the last ':'.
#pragma once
#include <stddef.h>

enum { LAUNCHER_NETPLAY_PORT = 7777, LAUNCHER_GUEST_FIRST_PORT = 7778 };

// 1 when a UDP socket binds to 0.0.0.0:port, else 0 (0 without trying for port 0 or ports from
// 65536 upwards).
int launcher_udp_port_available(int port);
// The first port from start (outside 1..65535: 7777) for which the probe succeeds, probing at
// most `tries` ports (below 1: 32) and never past 65535; -1 when none does.
int launcher_udp_find_free_port(int start, int tries);
// Probes 7778..7809; at the first that binds writes "0.0.0.0:<port>" into buf: 0 when it fit,
// -1 when cut, when no port binds, or when buf is NULL or size below 16.
int launcher_udp_prepare_guest_bind(char *buf, size_t size);
// The port after the last ':' of text when it is in 1..65535 (read as a decimal number from
// its start), else 7777 (also for NULL, empty, no ':' or nothing after it).
int launcher_endpoint_port(const char *text);
// Rewrites text as "<host>:<port>": the host part is what stands before the last ':' (the whole
// text without one), cut to 63 characters, "0.0.0.0" when empty. 0 when it fit in size bytes;
// -1 when cut (text then holds the cut result), or unchanged for NULL text, size below 4 or a
// port outside 1..65535.
int launcher_endpoint_set_port(char *text, size_t size, int port);
