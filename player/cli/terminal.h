// The terminal while a song plays: raw keyboard input, its width.
#pragma once

// Puts stdin, when it is a terminal, into raw mode (no line buffering, no
// echo; signals from the keyboard still come); true when it is in it. Ctrl-Z
// gives the terminal back while the program is stopped.
bool terminal_enter_raw();
// Gives the terminal its mode back; harmless when it was never taken.
void terminal_leave_raw();

// Columns of the terminal on that descriptor; 80 when it does not say.
int terminal_width(int descriptor);
