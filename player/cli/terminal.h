// The terminal while a song plays: raw keyboard input, its width.
#pragma once

// Puts stdin, when it is a terminal, into raw mode (no line buffering, no
// echo; signals from the keyboard still come); true when it is in it. Ctrl-Z
// gives the terminal back while the program is stopped.
bool terminal_enter_raw();
// Whether Ctrl-Z (SIGTSTP) came while the terminal was raw; then
// terminal_stop_now gives the terminal back, stops the program, and takes
// the terminal again once it continues.
bool terminal_stop_requested();
void terminal_stop_now();
// Gives the terminal its mode back; harmless when it was never taken.
void terminal_leave_raw();

// Columns of the terminal on that descriptor; 80 when it does not say.
int terminal_width(int descriptor);
