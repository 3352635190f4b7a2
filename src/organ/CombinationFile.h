// The combination file: 1000 combinations of stop state bytes, then 1000
// names of 64 bytes, no header.
#pragma once
struct Organ;

// Reads organ.combinationFilePath; creates it with empty names when missing.
void loadCombinationFile(Organ& organ);
// Writes the whole memory; a crash in the middle leaves the old file whole.
void saveCombinationFile(Organ& organ);
