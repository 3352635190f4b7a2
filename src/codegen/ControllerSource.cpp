// The controller on the console runs the same routing as the console program:
// its stop moves, its couplers, its mixtures and its relay-card calls come
// from this text, compiled into its firmware against its own library
// ("L_INCLUDE.H", which provides byte, m_som, clav64, clav64acc, O_testreg,
// O_Move_N1_N2 and the L_Out_Org* card calls). The text must therefore agree
// line for line with what the routing pass and the relay bus do.
#include "codegen/ControllerSource.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "gfx/MessageBox.h"
#include "organ/Organ.h"
#include "platform/Files.h"
#include "platform/Text.h"

namespace {

constexpr const char* kFileName = "O_MOVES.H";

// Kind letters of a move's destination: a keyboard (coupler) or a rank.
constexpr char kKeyboardLetter = 'C';
constexpr char kRankLetter = 'R';
constexpr char kCouplerBlockMark = 'T';

// A CARTE2X64 carries two ranks; bits 8-9 of the card address say which half
// (or the third call the controller knows, which the console itself never sends).
constexpr int kHalfShift = 8;
constexpr int kHalfMask = 3;
constexpr int kNoHalf = 3;
constexpr int kBusAddressMask = 0xFF;

void appendf(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void appendf(std::string& out, const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n > 0) out.append(buffer, std::min<size_t>(static_cast<size_t>(n), sizeof buffer - 1));
}

// Fixed-size texts of the organ records, up to their terminator or their end.
std::string textOf(const char* field, size_t capacity) {
  return std::string(field, strnlen(field, capacity));
}

bool hasKindLetter(char kind) { return kind == kKeyboardLetter || kind == kRankLetter; }

// Moves that name a keyboard or a rank the organ does not have: the
// controller would index its arrays past their end, so they are left out of
// the text and listed in one box once the text is made.
constexpr int kReportLines = 16;  // more would not fit the screen
struct LeftOut {
  std::string lines;
  int count = 0;

  void add(int blockIndex, const StopBlock& block, const Stop& stop, int moveIndex, const char* what,
           int value, int limit) {
    if (count++ >= kReportLines) return;
    char line[240];
    std::snprintf(line, sizeof line, "\nbloc %d %.31s, jeu %d %.64s, mouvement %d : %s %d (%d)", blockIndex,
                  block.blockName, stop.stopNumber, stop.stopName, moveIndex + 1, what, value, limit);
    lines += line;
  }
};

// Checks the move's keyboard and rank numbers; false (and a report line)
// when one does not exist.
bool movePresent(const Organ& organ, int b, const StopBlock& block, int s, int m, bool coupler, LeftOut& report) {
  const Move& move = block.moves[s][m];
  const int keyboards = std::clamp<int>(organ.keyboardCount, 0, kKeyboardSlots);
  const int ranks = std::max(organ.rankCount, 0);
  if (coupler && (move.destination < 0 || move.destination >= keyboards)) {
    report.add(b, block, block.stops[s], m, "clavier", move.destination, keyboards);
    return false;
  }
  if (!coupler && (move.destination < 0 || move.destination >= ranks)) {
    report.add(b, block, block.stops[s], m, "registre", move.destination, ranks);
    return false;
  }
  if (move.source < 0 || move.source >= keyboards) {
    report.add(b, block, block.stops[s], m, "clavier", move.source, keyboards);
    return false;
  }
  return true;
}

void writeHeaderAndStopMoves(const Organ& organ, std::string& out, LeftOut& report) {
  appendf(out, "//%s\n", textOf(organ.organFilePath, sizeof organ.organFilePath).c_str());
  appendf(out, "#define NBCLAV %d\n", organ.keyboardCount);
  appendf(out, "#define NBSOM %d\n", organ.rankCount);
  appendf(out, "#define NBSTOPS %d\n", organ.stopCountBeforeLastBlock);
  out += "#include \"L_INCLUDE.H\"\n";
  out += "void\tO_moves_prog(void)\n{";
  for (int b = 0; b < organ.blockCount && organ.stopBlocks; ++b) {
    const StopBlock& block = organ.stopBlocks[b];
    if (block.isCouplerBlock != 0) continue;
    for (int s = 0; s < block.stopCount; ++s) {
      const Stop& stop = block.stops[s];
      appendf(out, "//%s\n", textOf(stop.stopName, sizeof stop.stopName).c_str());
      int count = block.moveCounts[s];
      if (count <= 0 || !block.moves[s]) continue;
      appendf(out, "   if(O_testreg(%d))\n\t{\n", stop.stopNumber);
      for (int m = 0; m < count; ++m) {
        const Move& move = block.moves[s][m];
        // A stop sounds ranks; a keyboard destination belongs in the couplers.
        if (hasKindLetter(move.destinationKind)) {
          showMessageBox("***ERREUR MOVES TIRASSES", "erreur");
          continue;
        }
        if (!movePresent(organ, b, block, s, m, false, report)) continue;
        appendf(out, "\tO_Move_N1_N2(&m_som[%d],&clav64acc[%d],%d,%d,%d);\n", move.destination,
                move.source, move.firstDestination, move.firstSource, move.count);
      }
      out += "\n\t}\n";
    }
    out += "\n";
  }
  out += "\t}\n\n";
}

void writeCouplerMoves(const Organ& organ, std::string& out, LeftOut& report) {
  out += "void\tO_movtirasses(void)\n{\n";
  for (int b = 0; b < organ.blockCount && organ.stopBlocks; ++b) {
    const StopBlock& block = organ.stopBlocks[b];
    if (block.isCouplerBlock != kCouplerBlockMark) continue;
    for (int s = 0; s < block.stopCount; ++s) {
      appendf(out, "if(\tO_testreg(%d))\n{\n", block.stops[s].stopNumber);
      int count = block.moves[s] ? block.moveCounts[s] : 0;
      for (int m = 0; m < count; ++m) {
        const Move& move = block.moves[s][m];
        // A coupler feeds one keyboard from another, never a rank.
        if (move.destinationKind != kKeyboardLetter) {
          showMessageBox("***ERREUR TIRASSES", "mixtures.h");
          continue;
        }
        if (!movePresent(organ, b, block, s, m, true, report)) continue;
        appendf(out, "\tO_Move_N1_N2(&clav64acc[%d],&clav64[%d],%d,%d,%d);", move.destination,
                move.source, move.firstDestination, move.firstSource, move.count);
      }
      out += "\n}";
    }
  }
  out += "\n}\n\n";
}

// One byte array: the mixture count, then per mixture its stop, its shape and
// per note the key followed by (rank, pipe) for every row. Keys and pipes are
// written 1-based, as the organ file gives them.
void writeMixtureTable(const Organ& organ, std::string& out) {
  int mixtureCount = organ.mixtures ? std::max(organ.mixtureCount, 0) : 0;
  appendf(out, "#define NBMIXT %d\n", mixtureCount);
  out += "byte mixtxt[]={\n";
  appendf(out, "%d,//m_nbmixtfichier,\n", mixtureCount);
  if (mixtureCount == 0) {
    out += "\n};\n";
    return;
  }
  int elements = 1;
  for (int i = 0; i < mixtureCount; ++i) {
    const MixtureRecord& mixture = organ.mixtures[i];
    // The table must describe exactly the rows and notes it lists; the record
    // holds no more than its arrays.
    int rows = std::clamp(mixture.rowCount, 0, kMixtureRows);
    int notes = std::clamp(mixture.noteCount, 0, kMixtureNotes);
    appendf(out, "%d,\n", mixture.stopNumber);
    appendf(out, "%d,%d,%d,\n", rows, notes, mixture.mixtureKeyboard);
    for (int j = 0; j < notes; ++j) {
      // Key and pipe back as the file wrote them, as far as the table holds
      // them: the key was kept to its byte, the pipe modulo 2^32.
      appendf(out, "%d,", static_cast<uint8_t>(mixture.keyPositions[j] + 1));
      for (int k = 0; k < rows; ++k)
        appendf(out, "%d, %d,", mixture.rankIndexes[k][j],
                static_cast<int32_t>(static_cast<uint32_t>(mixture.pipeBits[k][j]) + 1));
      out += "\n";
    }
    out += "\n";
    elements += 4 + notes * (1 + 2 * rows);
  }
  appendf(out, "};//adr %d\n", elements);
}

void writeCardOutputs(const Organ& organ, std::string& out) {
  out += "void O_output_notes(void)\n{\n";
  for (int r = 0; r < organ.rankCount && organ.ranks; ++r) {
    const OutputRank& rank = organ.ranks[r];
    int address = rank.cardAddress & kBusAddressMask;
    switch (rank.cardType) {
      case kCard1x64:
        appendf(out, "\tL_Out_Org1x64(0x%X,&m_som[%d]);\n", address, r);
        break;
      case kCard2x64: {
        int half = (rank.cardAddress >> kHalfShift) & kHalfMask;
        if (half != kNoHalf) appendf(out, "\tL_Out_Org2x64(0x%X,&m_som[%d],%d);\n", address, r, half);
        break;
      }
      case kCard4x64:
        appendf(out, "\tL_Out_Org4x64(0x%X,&m_som[%d]);\n", address, r);
        break;
      default:  // CARTE3X64 and unknown cards: no call
        break;
    }
  }
  out += "}\n";
}

}  // namespace

std::string controllerSourceText(const Organ& organ) {
  std::string out;
  LeftOut report;
  writeHeaderAndStopMoves(organ, out, report);
  writeCouplerMoves(organ, out, report);
  writeMixtureTable(organ, out);
  writeCardOutputs(organ, out);
  if (report.count > 0) {
    std::string text = W("***ERREUR MOVES TIRASSES : clavier ou registre inexistant, mouvement non écrit") +
                       report.lines;
    if (report.count > kReportLines) appendf(text, "\n... et %d autres", report.count - kReportLines);
    showMessageBox(text, kFileName);
  }
  return out;
}

void writeControllerSource(Organ& organ) {
  std::string text = controllerSourceText(organ);
  // Written whole or not at all: a controller built from half a file would
  // play a half-routed organ. A file that cannot be written costs only the
  // controller's copy; the console loads on.
  platform::writeFileAtomically(kFileName, text.data(), text.size());
}
