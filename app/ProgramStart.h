#pragma once
// The program's run from start to end: module start-up in dependency
// order, the welcome window and its message loop, then shut-down in reverse
// order. main() only calls RunProgram.

// Runs the program on its command line and returns its exit code. Qt takes
// its own options off argc/argv first. When the diagnostic log is asked for
// and cannot be written the reason is shown in a message box and the
// program ends with 1.
int RunProgram(int& argc, char** argv);

// Removes the hidden files that saves killed half-way (a power cut) left
// beside their targets in the program folder and in the last export
// folder, and in the picture folders of web reports there; those of a
// program still running stay. RunProgram calls it first.
void RemoveFilesOfKilledSaves();
