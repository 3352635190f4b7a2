// The console command word. The console's board posts commands by MIDI on
// its own thread; the main loop performs them here on its next pass, in a
// fixed order. A bit is cleared before its action runs: the same command
// posted again while the action waits (a button flash) stays set for the
// next pass instead of being lost.
#include "organ/CommandBits.h"
#include "organ/Combinations.h"
#include "organ/Controls.h"
#include "organ/Organ.h"
#include "organ/StopPanel.h"

namespace {

bool take(Organ& o, uint32_t bit) {
  if ((o.pendingCommands.load(std::memory_order_acquire) & bit) == 0) return false;
  o.pendingCommands.fetch_and(~bit, std::memory_order_acq_rel);
  return true;
}

}  // namespace

void dispatchCommands(Organ& o, Display& d) {
  if (take(o, kCmdNextCombination)) nextCombinationRemote(o, d);
  if (take(o, kCmdPreviousCombination)) previousCombinationRemote(o, d);
  if (take(o, kCmdStoreCurrent)) storeCurrentRemote(o, d);
  if (take(o, kCmdGeneralCancel)) cancelAllStopsRemote(o, d);
  // Bits 0x010 to 0x080 have no command, and the reed call (kCmdNoAction)
  // has no action: once posted they stay set, without effect.
  if (take(o, kCmdTacetFlash)) tacetFlash(o, d);
  if (take(o, kCmdRecallSelected)) recallSelectedRemote(o, d);
  if (take(o, kCmdRecallPreset)) recallPresetRemote(o, d);
}
