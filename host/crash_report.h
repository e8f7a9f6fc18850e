// Breadcrumbs, the remembered fatal message, the crash report's JSON fields and Die, the one way
// the program stops on an unrecoverable error. Breadcrumbs and the fatal text may come from any
// thread (one mutex guards them); everything else runs on the main thread.
#pragma once
#include <stdint.h>
#include <stdio.h>

enum { kHostReportRingSize = 160, kHostReportTextMax = 191 };

// printf-style: one breadcrumb, stored in the ring and echoed to standard error.
void host_report_breadcrumb(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Remembers the fatal text (null is "(null)") and adds the breadcrumb "FATAL: %s".
void host_report_fatal(const char *text);
int host_report_has_fatal(void);
// Sets the game name and version (null keeps the current one) and adds a breadcrumb.
void host_report_init(const char *game, const char *version);
// A non-empty path replaces the output directory of crash copies.
void host_report_set_output_directory(const char *path);
// Writes the report's fields (the caller writes the enclosing braces).
void host_report_dump_json(FILE *out);
int host_report_write_minidump(void);
// Copies a report to "<output directory>/crash_report_<UTC time>.json"; the copy's path or null.
const char *host_report_preserve_crash_copy(const char *path);
// The crash drill (LUMACART_CRASH_TEST), for a host to call once per frame.
void host_report_crash_test_tick(void);
// Forgets every breadcrumb, the fatal text and the drill state. For tests.
void host_report_reset_for_tests(void);

// A function Die calls once before it exits (the save flush), or null.
void host_report_set_exit_flush(void (*fn)(void));
// Runs the flush set with host_report_set_exit_flush once (and forgets it): Die does, and the
// host runs it when the process exits by any other way through exit().
void host_report_run_exit_flush(void);
// Reports the text as fatal, shows it in a message box, prints "Error: %s" and exits with 1.
[[noreturn]] void Die(const char *text);

// The PPU-DMA recorder of the crash report: disabled in this program. The console's DMA start
// and the frame driver report to it (the runtime's services table); both reports do nothing.
void ppudma_record_dma(int channel, int from_b, uint8_t a_bank, uint16_t a_addr, uint8_t b_addr, uint16_t count);
void ppudma_frame_snapshot(int frame);
void ppudma_dump_json(FILE *out);
