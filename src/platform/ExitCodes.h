// Every exit code of the console in one table. The values are fixed: what
// starts the console tells the failures apart by them. The parent sees only
// the low 8 bits (801 reads as 33, -1 as 255).
#pragma once

enum ExitCode : int {
  kExitNormal = 0,
  kExitLibraryExit = 1,              // a library ended the process (the display server went away)
  kExitBadOption = 2,                // a wrong command line
  kExitNoDisplay = 3,                // no display to open the windows on
  kExitOrganFileUnreadable = -1,     // the organ file cannot be read, or a value is out of range
  kExitSaveFailed = -2,              // the combination file cannot be written
  kExitBadSlider = -2,               // a slider with no range (same code as a failed save)
  kExitCreateFailed = -3,            // the combination file cannot be created
  kExitNoBoutons = 800,              // BOUTONS missing from the organ file
  // 801 has two meanings: an organ file without its block count, and the
  // organist closing the console. The code alone cannot tell them apart; the
  // first one shows its box before it ends.
  kExitNoBlockCount = 801,           // the block count after BOUTONS is missing
  kExitMainWindowClosed = 801,       // the organist closed the main window
  kExitNoOptionsFile = 899,          // Options.wri missing
  kExitNoOutputDb25 = 980,           // OUTPUTDB25 missing from the organ file
  kExitOutputPrepareFailed = 987,    // the MIDI output cannot be prepared
  kExitPictureMissing = 988,         // a button picture cannot be opened
  kExitOutputInvalidHandle = 989,    // the MIDI output's handle is invalid
  kExitEndOfData = 994,              // a file ended before the value it must hold
};
