#pragma once

#include <xcb/xcb.h>

namespace quendix::x11 {

// xcb_connect, one caller at a time in the process: libXau, which finds the
// display's credentials for it, keeps the authority file's path in one
// static buffer that every connecting thread rewrites. Same arguments and
// answer as xcb_connect.
xcb_connection_t* connect(const char* display, int* screen);

}  // namespace quendix::x11
