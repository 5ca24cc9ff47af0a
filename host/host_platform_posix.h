// POSIX crash plumbing: fault and abort signals on an alternate stack.
#pragma once

#include "host/post_mortem.h"

// on_fault runs for SIGSEGV, SIGBUS, SIGILL and SIGFPE with what the signal
// told; afterwards the signal is delivered again with its default action, so
// the process ends as killed by it. on_abort runs for SIGABRT and must not
// return. A second fault while a handler runs ends the process at once; a
// handler still running after 10 seconds is ended by SIGALRM.
void host_platform_install_crash_handlers(void (*on_fault)(const PostMortemException*), void (*on_abort)(int));

// Identity of the calling thread for the report.
uint64_t host_platform_thread_id();
void host_platform_thread_name(char* out, size_t size);
