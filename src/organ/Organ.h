// The loaded organ: configuration read from the organ description file, the
// stop blocks with their stops, the output ranks on relay cards, the
// combination memory, the key masks, the console's controls and state flags.
// One Organ exists at a time; the cycle loop replaces it at each restart.
//
// The console's words, as the organist and the organ file say them:
//   ENREG      store: the current stop settings go into the current combination.
//   ENVOI      the "send" switch: while on, recalls and switching it on send
//              every stop's state to the sound generator; on at start.
//   RENVOI     general cancel: every stop off, one control change sent.
//   INCR/DECR  step to the next / previous combination (the sequencer).
//   TIRASSES   the couplers' block (isCouplerBlock 'T'): its stops move keys
//              of one keyboard onto another.
//   PRESETS    a stop that recalls a combination instead of sounding (stopKind 1).
//   APPEL      a call stop: recalls its combination and sets or clears the
//              stops it names (stopKind 2); APPEL_ANCHES, the reed call, is a
//              command without action.
//   SENSITIF   the SENSITIF / CLASSIQUE switch of the sound generator.
//   TACET      silence: one control change to the sound generator, and the
//              button flashed.
//   T box      the small "T" square under every stop: set on a drawn stop, it
//              makes the stop beat with the pulse generator (a tremulant or a
//              drum on the sampler), whose phase it shows and announces.
//   FOND       a rank's fourth word in the organ file: a foundation rank (the
//              flue chorus, "les fonds"), as opposed to reeds and mixtures;
//              kept with the rank (OutputRank::foundation) for the organ
//              builder, the console itself routes every rank alike.
//   m_som      one 64-bit pipe mask per output rank (relay card), active-low.
//   heldKeys   keys as each source holds them (the MIDI thread writes the
//              console's), one mask per source and keyboard;
//   clav64     all sources, after transposition; clav64acc after the
//              couplers (TIRASSES).
#pragma once
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "gfx/BitmapImage.h"
#include "gfx/Button.h"
#include "gfx/Rect.h"
#include "organ/RoutingPlan.h"

constexpr int kKeyboardSlots = 8;       // key mask arrays have room for 8 keyboards
constexpr int kMaxStopsPerBlock = 64;
constexpr int kMaxExtensions = 6;
constexpr int kCombinationCount = 1000;
constexpr int kCombinationNameSize = 64;
constexpr int kDeviceButtons = 16;
constexpr int kMenuButtons = 11;
constexpr uint64_t kAllReleased = ~uint64_t{0};  // key masks are active-low
// Bit 0 of a stop's state byte: the stop is drawn (on). Bits 1..6 are its
// extension boxes.
constexpr uint8_t kStopDrawn = 0x01;
// A stop's shownState before its first drawing: no state byte equals it.
constexpr uint8_t kNotShown = 0xFF;

// What a redraw shows (Organ::activeScreen). One byte, so that the MIDI
// thread's store and the main loop's load stay single lock-free accesses.
enum ActiveScreen : uint8_t {
  kScreenPanel = 1,
  kScreenRanks = 2,
  kScreenKeypad = 3,
  kScreenNameKeyboard = 4,
  kScreenVirtualKeyboards = 5,
  kScreenPlayer = 6,                // a MIDI file plays: the player draws its own window
  kScreenRecorder = 7,              // the recorder screen, drawn by the recorder itself
  kScreenNameKeyboardDragged = 32,  // or-ed in while a finger drags on the name keyboard
};
static_assert(std::atomic<ActiveScreen>::is_always_lock_free);

// outputFlags bits (OUTPUTDB25).
enum OutputFlag : uint8_t {
  kDriveRelayCards = 1,
  kReadPortInputs = 2,
  kWriteControllerFiles = 4,
  kLaunchSampler = 8,
};

// One key-range move: keys [firstSource, firstSource + count) of the source
// keyboard sound keys from firstDestination on the destination (a keyboard
// for a coupler, an output rank for a stop). Key positions are 1-based.
struct Move {
  int destination = 0;
  char destinationKind = 0;  // 'C', 'R' or 0
  int source = 0;
  char sourceKind = 0;
  int firstDestination = 0;
  int firstSource = 0;
  int count = 0;
};

constexpr int kMixtureRows = 7;
constexpr int kMixtureNotes = 64;

struct MixtureRecord {
  int32_t stopNumber = 0;
  int32_t pipeBits[kMixtureRows][kMixtureNotes] = {};
  int32_t mixtureKeyboard = 0;
  int32_t rowCount = 0;
  int32_t noteCount = 0;
  uint8_t keyPositions[96] = {};
  int32_t rankIndexes[kMixtureRows][kMixtureNotes] = {};
};

// Card words of the organ file (OutputRank::cardType).
enum CardType : uint8_t {
  kCardNone = 0,  // any other word: the rank drives nothing
  kCard1x64 = 1,  // CARTE1X64: bits sent as a transposed 8 x 8 matrix
  kCard2x64 = 2,  // CARTE2X64: two halves, chosen by the control base
  kCard4x64 = 4,  // CARTE4X64: sub-addresses counted downwards
  kCard3x64 = 5,  // CARTE3X64: not driven from the console
};

// Stop::stopKind values.
enum StopKind : uint8_t { kOrdinaryStop = 0, kPresetsStop = 1, kAppelStop = 2 };

struct OutputRank {
  BitmapImage onImage;
  BitmapImage offImage;
  int32_t cardAddress = 0;
  CardType cardType = kCardNone;   // 1 CARTE1X64, 2 CARTE2X64, 4 CARTE4X64, 5 CARTE3X64, 0 other
  uint8_t bus = 0;                 // the relay bus its card hangs on (RelayBus::number)
  char rankName[32] = {};
  char foundation = 'A';  // 'F' for FOND
};

struct Stop {
  BitmapImage onImage;
  BitmapImage offImage;
  // bit 0 drawn; bits 1..6 extension boxes (the organist's registration).
  std::atomic<uint8_t> stateByte{0};
  int32_t stopNumber = -1;
  uint8_t extCount = 0;
  char stopName[65] = {};
  int32_t presetNumber = -1;
  Rect buttonArea{0, 0, 0, 0};
  Rect tBoxArea{0, 0, 0, 0};
  Rect extensionAreas[kMaxExtensions] = {};
  uint8_t tState = 0;
  uint8_t tStateAnnounced = 0;
  // What the screen last showed of the stop (main loop): the refresh draws a
  // stop whose state byte or T box differs from these.
  uint8_t shownState = kNotShown;
  uint8_t tShown = 0;
  StopKind stopKind = kOrdinaryStop;   // 0 ordinary, 1 PRESETS, 2 APPEL
  // What the layers beside the drawn registration make of the stop, combined
  // once a pass (StopLayers): layerOn sounds it though it is not drawn,
  // layerOff silences it though it is. The state byte stays the organist's.
  uint8_t layerOn = 0;
  uint8_t layerOff = 0;
};

// Whether the stop speaks: drawn or brought on by a layer, and not taken
// away by one.
inline bool stopSounds(const Stop& s) {
  return (((s.stateByte.load(std::memory_order_relaxed) & kStopDrawn) | s.layerOn) & ~s.layerOff) != 0;
}

struct StopBlock {
  int32_t stopCount = 0;
  std::unique_ptr<Stop[]> stops;
  uint8_t columns = 1;
  uint8_t shifted = 0;
  int32_t lastTouched = 0;
  char isCouplerBlock = 0;   // 'T' for "TIRASSES"
  std::unique_ptr<std::unique_ptr<Move[]>[]> moves;
  std::unique_ptr<int32_t[]> moveCounts;
  char blockName[32] = {};
  int32_t originX = 0;
  int32_t originY = 0;
  Rect bounds{0, 0, 0, 0};

  // Makes count fresh stops with empty move lists.
  void createStops(int count);
};

struct Slider {
  int32_t minimum = 1;
  int32_t maximum = 100;
  int32_t value = 100;
  char title[64] = "VOLUME";
  int32_t touched = 0;
  Rect area{0, 0, 0, 0};
  uint8_t horizontal = 1;
};

struct PulseGenerator {
  uint8_t phase = 0;
  uint8_t drawnPhase = 0;
  uint8_t restartPeriod = 0;  // a new generator starts its period at its first step
  Slider periodSlider;
  Slider ratioSlider;
};

// The pulse's timing, in centiseconds. It belongs to the process, not to one
// organ: a reload keeps what the sliders last set and only restarts the
// current period when the new organ's generator first steps.
struct PulseTiming {
  int32_t period = 50;
  int32_t threshold = 30;
  int32_t start = 0;   // start of the current period
  int32_t clock = 0;   // time noted at each pass
};
extern PulseTiming gPulseTiming;

// No card write yet for this rank (RankMask::sentAtUs).
constexpr uint64_t kNeverSent = ~uint64_t{0};

// A rank's 64-bit pipe mask, the mask as last drawn in the ranks window, the
// mask its relay card holds, and when the card last got the whole rank (the
// relay bus: a change goes out byte by byte, the refresh a rank at a time).
struct RankMask {
  uint64_t mask = kAllReleased;
  uint64_t drawn = kAllReleased;
  uint64_t sent = kAllReleased;
  uint64_t sentAtUs = kNeverSent;
  // A refresh that gave way to input: the card bytes it wrote, and when it
  // began.
  uint8_t refreshed = 0;
  uint64_t refreshStartUs = 0;
};

// Who holds keys down. Each source has its own mask per keyboard and only
// ever changes its own: a note-off of the console's keyboard never lets go
// of a key the replay or a virtual key holds. The routing pass combines them
// once at its top (played keys are the AND of every source's, active-low).
enum KeySource : uint8_t {
  kKeysConsole = 0,   // the console's keyboards by MIDI (the MIDI thread writes them)
  kKeysPort = 1,      // key contacts read from the parallel port
  kKeysVirtual = 2,   // the virtual keyboards on the screen
  kKeysReplay = 3,    // a performance replayed on the pipes
  kKeysScript = 4,    // headless scripts' "action key"
  kKeysRemote = 5,    // keys the phones ask for
  kKeySources = 6,
};

// What the MIDI thread's input handler reads and writes, and nothing more:
// the handler is given this record, not the Organ. Its fields are atomics,
// or set at load before the Organ is attached to the handler and left
// alone while it may run. Everything but the notes goes to the main loop as
// requests (Requests.h).
struct OrganMidiShared {
  // Fixed while attached.
  int32_t keyboardCount = 0;
  uint8_t blockCount = 0;
  std::unique_ptr<StopBlock[]> stopBlocks;
  // The keys each source holds, by keyboard (active-low). The console's
  // keyboards are written by the handler, the other sources by the main loop.
  std::atomic<uint64_t> heldKeys[kKeySources][kKeyboardSlots];
  // The last controller number received on the command or the stop
  // channel (the stop-learning prompt waits for it).
  std::atomic<int32_t> lastControlNumber{0};
  std::atomic<ActiveScreen> activeScreen{kScreenPanel};
  // Read by the handler.
  std::atomic<uint8_t> noteOnInverse{0};
  std::atomic<uint8_t> inputMonitorActive{0};
};

// The keys played on keyboard k, every source together (active-low).
inline uint64_t playedKeys(const OrganMidiShared& o, int k) {
  uint64_t keys = kAllReleased;
  for (int s = 0; s < kKeySources; ++s) keys &= o.heldKeys[s][k].load(std::memory_order_relaxed);
  return keys;
}
// Every source lets go of every key of every keyboard slot.
inline void releaseAllKeys(OrganMidiShared& o) {
  for (auto& source : o.heldKeys)
    for (auto& k : source) k.store(kAllReleased, std::memory_order_relaxed);
}
// Source s holds (down) or lets go of the keys in bits on keyboard k.
inline void holdKeys(OrganMidiShared& o, KeySource s, int k, uint64_t bits, bool down) {
  if (down)
    o.heldKeys[s][k].fetch_and(~bits, std::memory_order_relaxed);
  else
    o.heldKeys[s][k].fetch_or(bits, std::memory_order_relaxed);
}

// The organ file and what it sets, read at load.
struct OrganConfig {
  char organFilePath[256] = {};
  int32_t rankCount = 64;
  int32_t stopCountBeforeLastBlock = 0;
  int32_t combinationCapacity = kCombinationCount;
  int32_t keyboardSpacing = 0;
  std::unique_ptr<Rect[]> virtualKeyboardOrigins;  // left = x, top = y
  std::unique_ptr<OutputRank[]> ranks;
  uint8_t outputFlags = 0;
  int32_t transpositionMax = 20;
  int32_t portBase = 0;
  int32_t stopGapX = 5;
  int32_t stopGapY = 0;
  char midiInputName[256] = {};
  char midiOutputName[256] = {};
  std::unique_ptr<MixtureRecord[]> mixtures;
  int32_t mixtureCount = 0;
  // Moves and mixtures resolved at load for the routing pass (prepareRouting).
  RoutingPlan routing;
};

// The combination memory, its names and its file.
struct OrganCombinations {
  char combinationFilePath[512] = {};
  char combinationNames[kCombinationCount][kCombinationNameSize] = {};
  // [combination][block][stop]: offsets into one table, sized at load.
  std::unique_ptr<uint8_t[]> combinationMemory;
  std::unique_ptr<int32_t[]> blockOffsets;   // start of each block in one combination
  int32_t combinationStride = 0;             // bytes of one combination
  FILE* combinationFile = nullptr;
  char combinationNameText[66] = {};
  int32_t currentCombination = 0;

  // Bytes of combination c, block b (stop count of the block long).
  uint8_t* combination(int c, int b) {
    return combinationMemory.get() + static_cast<size_t>(c) * combinationStride + blockOffsets[b];
  }
};

// The stop panel's controls, pictures and buttons, made at load.
struct OrganPanel {
  std::unique_ptr<Stop[]> blockRenvoiButtons;
  StopBlock pistonBlock;
  Stop enregButton;
  Stop envoiButton;
  Stop renvoiButton;
  Stop incrButton;
  Stop decrButton;
  Stop copyButton;
  Stop pasteButton;
  Stop sensitifButton;
  StopBlock numericKeypad;
  StopBlock textKeyboard;
  BitmapImage background;
  BitmapImage extensionOnImage;
  BitmapImage extensionOffImage;
  BitmapImage tacetOnImage;
  BitmapImage tacetOffImage;
  Button combinationFileButton;
  Button midiInputButtons[kDeviceButtons];
  Button midiOutputButtons[kDeviceButtons];
  Button menuButtons[kMenuButtons];
  uint8_t menuButtonCount = kMenuButtons;
  Button combinationNumberButton;
  Button combinationNameButton;
  Button programButton, programUpButton, programDownButton;
  Button keyboardModeButton;
  Button noteOnModeButton;
  Button transposeUpButton, transposeValueButton, transposeDownButton;
  Button touchedNoteButton;
  Button expressionButton;
  Button messageButton;
  std::unique_ptr<PulseGenerator> pulse;
  Rect menuRect{0, 120, 0, 20};
  Slider volumeSlider;
  uint8_t pistonCount = 0;
};

// Layers that add stops to the drawn registration or take stops away from
// it without changing it (what combinations store and cancels clear stays
// the organist's): the crescendo, the tutti. Each keeps, by the stop's
// position through every block (0-based, the board's order), 1 where it
// brings the stop on and 1 where it takes it away; a taking away wins.
enum StopLayerId : uint8_t { kStopLayerCrescendo = 0, kStopLayerTutti = 1, kStopLayers = 2 };
struct StopLayer {
  std::unique_ptr<uint8_t[]> on;
  std::unique_ptr<uint8_t[]> off;
};
struct StopLayers {
  StopLayer layer[kStopLayers];
  int32_t stops = 0;       // positions in each layer's tables
  uint8_t changed = 0;     // a layer changed since the last combination
  uint8_t inUse = 0;       // some stop is brought on or taken away
};

// The keys after the MIDI thread, and the pipes they sound (main loop).
struct OrganKeys {
  // Key masks after transposition, after the couplers, and as last drawn.
  uint64_t clav64[kKeyboardSlots];
  uint64_t clav64acc[kKeyboardSlots];
  uint64_t drawnKeys[kKeyboardSlots];
  std::unique_ptr<RankMask[]> m_som;
  std::atomic<int32_t> transposition{0};
  StopLayers stopLayers;
  // Pipes the tuner holds on one rank whatever the stops (the remote):
  // cleared bits of heldPipes sound on rank heldRank; -1 when none is held.
  int32_t heldRank = -1;
  uint64_t heldPipes = kAllReleased;
};

// A name typed on the name keyboard for something other than the current
// combination (a recording's new name, from the recorder screen): where the
// letters go, and the label that shows them as they are typed.
struct NameEntry {
  char* text = nullptr;       // null: the keyboard types the combination's name
  int maxLength = 0;          // characters, without the zero
  Button* label = nullptr;    // in the main window
  uint8_t confirmed = 0;      // OK was pressed: the caller takes the name
};

// A button lit a moment by an action that cannot wait for the screen (the
// board's ENREG, RENVOI, INCR, DECR; TACET): the screen shows it on its
// next refresh and puts it out once its time is up.
struct Light {
  const BitmapImage* on = nullptr;
  const BitmapImage* off = nullptr;
  Stop* stop = nullptr;       // a stop drawn again afterwards instead of off
  int32_t ms = 0;
  uint64_t untilMs = 0;       // 0 until shown
};
constexpr int kLights = 8;

// A fault the MIDI thread found in what it received, waiting for its box.
struct MidiFaultWaiting {
  uint8_t kind = 0;           // MidiFault (Requests.h); 0 none
  int32_t channel = 0;
  int32_t keyboards = 0;
};

// What the organist is doing at the console: entries, modes, latches (main loop).
struct OrganState {
  NameEntry otherName;
  int32_t programNumber = 0;
  int32_t touchedKeyboard = 0;
  int32_t typedNumber = 0;
  int32_t typedDigits = 0;   // digits of typedNumber typed so far
  uint8_t buttonTextColour = 0;
  uint8_t virtualKeyboardMode = 0;
  uint8_t nameEntryActive = 0;
  uint8_t numberEntryActive = 0;
  uint8_t panelActive = 1;
  uint8_t ranksWindowShown = 0;
  uint8_t sensitifState = 0;
  uint8_t renvoiLatch = 0;
  uint8_t sensitifLatch = 0;
  uint8_t menuOpen = 0;
  int32_t expressionTouched = 0;
  int32_t expressionValue = 0;
  // Outside 0..20 until the first press, so that press is always shown and sent.
  int32_t expressionSent = -1;
  // What organ actions changed that the next refresh must draw (RedrawMark).
  uint8_t redrawMarks = 0;
  // A request asked for the whole screen again (the board's recall, step,
  // transposition, stop switch).
  uint8_t screenRedrawWanted = 0;
  // Buttons lit a moment without a wait (Lights.h).
  Light lights[kLights];
  // The cycle's end was done (closeOrgan): nothing is saved twice.
  uint8_t closed = 0;
  // The folder the organ was loaded in, and the one its combination file's
  // bare name means (the folder a combination chooser last moved to): a
  // chooser that opened another organ has moved the current folder since.
  char organFolder[4096] = {};
  char combinationFolder[4096] = {};
  // The board asked for the power-off; a MIDI fault waits for its box.
  uint8_t shutdownRequested = 0;
  MidiFaultWaiting midiFault;
  std::atomic<uint8_t> wheelEventPending{0};
  std::atomic<uint8_t> quitRequested{0};
};

struct Organ : OrganConfig, OrganCombinations, OrganPanel, OrganKeys, OrganState, OrganMidiShared {
  // Which organ this is since the program started (1, 2, ...). A reload
  // builds a new Organ that may take the old one's memory: what holds on to
  // an organ across passes (a replay, a recording) compares this number,
  // not the address.
  const uint64_t serial;

  Organ();
  ~Organ();
  Organ(const Organ&) = delete;
  Organ& operator=(const Organ&) = delete;
};

