// The terminal as the host takes it and gives it back. Keys come raw from
// standard input (no echo, no line editing, no signals from Ctrl+C: the host
// reads those keys itself), and the picture owns the alternate screen with
// the cursor hidden. Whatever ends the program (the show's end, a signal, a
// crash) leaves the terminal as it found it: the same settings (stty -a),
// the main screen, the cursor, the default colours, the keyboard protocol
// off. After a hangup nothing more is written.
#pragma once

#include <string>

namespace termhost {

// Takes standard input raw, if it is a terminal, and installs the handlers
// that give the terminal back on a hangup or a crash. Returns the
// descriptor the picture is written on: its own open of the terminal on
// standard output, which does not block (so that a terminal that falls
// behind never holds the host), or standard output itself when that fails.
int TakeTerminal();
// Standard input as the terminal's keys; -1 when it is no terminal.
int KeyInput();
// The terminal's size in cells; false when it does not say.
bool TerminalSize(int& cols, int& rows);

// The picture takes the screen (the alternate one, cursor hidden, colours
// and keyboard protocol as given), or gives it back to the text screen.
// Written whole on standard output, which blocks.
void EnterPicture();
void LeavePicture();
// The terminal answered the kitty keyboard protocol's query: keys with
// releases from now on, on whichever screen is showing.
void UseKittyKeyboard();
bool KittyKeyboard();
// Asks whether the terminal speaks the kitty keyboard protocol (once).
void AskForKittyKeyboard();
// The answer to the device attributes' query, which ends the terminal's
// answers, came; whether it is still awaited.
void TerminalAnswered();
bool AnswerAwaited();

// Everything back as it was (the settings, the main screen, the cursor,
// the protocol); at the program's end.
void GiveBackTerminal();
// The same from a signal handler: async-signal-safe.
void GiveBackTerminalFromSignal();

// Set once the terminal hung up (SIGHUP): nothing is written after.
bool HungUp();

}  // namespace termhost
