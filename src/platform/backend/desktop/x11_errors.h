// X11 errors that the desktop window can meet without fault of its own.
#pragma once

namespace hh::backend {

// Under X11, keeps late wake-ups from ending the program: SDL wakes a
// waiting event loop by sending an event to its window over a second
// connection, and one sent just before the window is destroyed can reach
// the server after it. Xlib's default handler would end the process with
// status 1 on the BadWindow that follows; this drops exactly that error and
// hands every other one to the handler that was in place. Called before
// SDL's video starts: SDL then chains its own handler to this one and puts
// this one back when it stops, so it is in place when the closing display
// connection reads the error. Does nothing when libX11 is not loaded.
void IgnoreLateWakeUpErrors();

}  // namespace hh::backend
