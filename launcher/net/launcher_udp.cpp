/*
 * Probes UDP ports by binding a throwaway IPv4 socket and closing it at once, scans upward for a
 * free port, and reads or rewrites the port at the end of "host:port" texts.
 */
#include "launcher/net/launcher_udp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

int launcher_udp_port_available(int port) {
  if (port <= 0 || port > 65535) return 0;
  // SOCK_CLOEXEC keeps the probe socket from being inherited across exec by a child started
  // meanwhile.
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  struct sockaddr_in addr;
  memset(&addr, 0, sizeof addr);
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_ANY);
  addr.sin_port = htons((uint16_t)port);
  int ok = bind(fd, (const struct sockaddr *)&addr, sizeof addr) == 0;
  close(fd);
  return ok;
}

int launcher_udp_find_free_port(int start, int tries) {
  if (start < 1 || start > 65535) start = LAUNCHER_NETPLAY_PORT;
  if (tries < 1) tries = 32;
  // Starting at 65530 with 32 tries, only 65530..65535 are probed.
  for (int i = 0; i < tries && start + i <= 65535; i++)
    if (launcher_udp_port_available(start + i)) return start + i;
  return -1;
}

int launcher_udp_prepare_guest_bind(char *buf, size_t size) {
  for (int port = LAUNCHER_GUEST_FIRST_PORT; port < LAUNCHER_GUEST_FIRST_PORT + 32; port++) {
    if (!launcher_udp_port_available(port)) continue;
    // The buffer is checked only once a port binds, so with no free port a NULL buffer also gives
    // -1.
    if (!buf || size < 16) return -1;
    int n = snprintf(buf, size, "0.0.0.0:%d", port);
    return n >= 0 && (size_t)n < size ? 0 : -1;
  }
  return -1;
}

int launcher_endpoint_port(const char *text) {
  if (!text || !text[0]) return LAUNCHER_NETPLAY_PORT;
  const char *colon = strrchr(text, ':');
  if (!colon || !colon[1]) return LAUNCHER_NETPLAY_PORT;
  long port = strtol(colon + 1, NULL, 10);
  return port >= 1 && port <= 65535 ? (int)port : LAUNCHER_NETPLAY_PORT;
}

int launcher_endpoint_set_port(char *text, size_t size, int port) {
  if (!text || size < 4 || port < 1 || port > 65535) return -1;
  const char *colon = strrchr(text, ':');
  size_t host_len = colon ? (size_t)(colon - text) : strlen(text);
  if (host_len > 63) host_len = 63;
  char host[64];
  memcpy(host, text, host_len);
  host[host_len] = '\0';
  int n = snprintf(text, size, "%s:%d", host_len ? host : "0.0.0.0", port);
  return n >= 0 && (size_t)n < size ? 0 : -1;
}
