#pragma once
struct Display;

// Reads the screen settings of "Options.wri" in the working folder into the
// Display. Ends the program (899) when the file is missing.
void readOptionsFile(Display& display);

// The screen line of a configuration file: ECRANS, then the screen count in
// hexadecimal and the surface width and height. Shared with the organ file.
struct ConfigReader;
void readScreenLine(ConfigReader& reader, Display& display);
