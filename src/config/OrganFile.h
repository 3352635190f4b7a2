// The organ description file: where the parallel ports are, which MIDI
// devices the organ uses, its screens and keyboards, its output ranks on
// relay cards, its stop blocks with every stop's pictures and routing, the
// pistons and control buttons, and the mixtures. The file is read forward
// with one ConfigReader, held by readOrganFile, in one fixed sequence, so the
// keywords must come in that order; the parts below continue each where the
// previous one stopped.
#pragma once
#include <string>

#include "midi/MidiProtocol.h"
#include "platform/ExitCodes.h"

struct Organ;
struct ConfigReader;
struct Display;

// Format limits beyond which a file is refused.
constexpr int kMaxKeyboards = 8;
constexpr int kMaxBlocks = 255;
constexpr int kMaxPistons = 255;
constexpr int kMaxRanks = 999;          // JEUX is read with three digits
constexpr int kMaxMovesPerStop = 1024;
constexpr int kMaxMixtures = 1024;
constexpr int kNameLength = 31;         // rank, block and stop names

// Loads the file into a reader of its own and reads all of it. Ends the
// program on a fatal error, with the error's box and exit code. The file's
// screen line sets the display's screens, and the pictures' sizes follow them.
void readOrganFile(Organ& organ, Display& display, const char* path);

// The parts, in reading order.
void readGeneralSettings(Organ& organ, Display& display, ConfigReader& reader);  // PORT_BASE .. OUTPUTDB25, sampler launch
void readOutputRanks(Organ& organ, const Display& display, ConfigReader& reader);   // the JEUX lines and their pictures
void readStopBlocks(Organ& organ, Display& display, ConfigReader& reader);       // BOUTONS .. the last block, extension boxes
void readControlButtons(Organ& organ, const Display& display, ConfigReader& reader);  // COMBINAISONS .. port register addresses
void readMixtures(Organ& organ, ConfigReader& reader);         // the MIXTURES section
void createPulseGenerator(Organ& organ);

// Asks for the sampler program; whether it starts is not our concern.
void launchSampler();

// A value beyond the format's limits: a box naming the keyword, the value and
// the accepted range, then the end of an unreadable organ file.
[[noreturn]] void refuseOrganValue(const char* keyword, long long value, long long low,
                                   long long high);

// "boutons\" + file: the folder of the console's pictures.
std::string buttonPicture(const char* file);
