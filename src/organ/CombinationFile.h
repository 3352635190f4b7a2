// The combination memory and its file: 1000 combinations of stop state
// bytes, then 1000 names of 64 bytes, no header.
#pragma once
struct Organ;

// One byte per stop per block for each combination, all off. Made once the
// organ file has given the blocks, before the file is read into it.
void createCombinationMemory(Organ& organ);
// Reads organ.combinationFilePath; creates it, empty, when missing (ends the
// program with -3 when it cannot be created).
void loadCombinationFile(Organ& organ);
// Writes the whole memory (ends the program with -2 when it cannot); a
// failure or a crash in the middle leaves the old file whole.
void saveCombinationFile(Organ& organ);
