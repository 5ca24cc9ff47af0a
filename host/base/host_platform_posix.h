// POSIX signal plumbing: fault and abort signals on an alternate stack, and
// the termination signals that ask for an orderly shut-down.
#pragma once

#include "host/base/post_mortem.h"

// on_fault runs for SIGSEGV, SIGBUS, SIGILL and SIGFPE with what the signal
// told; afterwards the signal is delivered again with its default action, so
// the process ends as killed by it. on_abort runs for SIGABRT and must not
// return. A second fault while a handler runs ends the process at once; a
// handler still running after 10 seconds is ended by SIGALRM.
void host_platform_install_crash_handlers(void (*on_fault)(const PostMortemException*), void (*on_abort)(int));

// Identity of the calling thread for the report.
uint64_t host_platform_thread_id();
void host_platform_thread_name(char* out, size_t size);

// SIGTERM, SIGINT and SIGHUP (a closed terminal) ask for the shut-down a
// window close gives: the signal is noted and the main loop ends, writing
// battery RAM. While a modal box or dialog is up nothing would look, so the
// signal then ends the process at once, as killed by it.
void host_platform_install_stop_handlers();
// A write beyond the file-size limit (ulimit -f) fails with EFBIG instead of
// ending the process by SIGXFSZ, so a save in progress reports its failure
// and keeps the previous file.
void host_platform_ignore_file_size_limit();
// The termination signal received so far, or 0.
int host_platform_stop_signal();
// The exit reason for it ("SIGTERM", "SIGINT", "SIGHUP (terminal closed)"),
// or null while none came.
const char* host_platform_stop_reason();
// Brackets a blocking box or dialog.
void host_platform_modal(bool shown);
// The status a stop signal during a box ends the process with instead of as
// killed by the signal (0: by the signal): the exit's box of unsaved
// progress keeps the status 1 its words promise.
void host_platform_stop_status(int status);
