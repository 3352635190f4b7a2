// The stop-learning prompt, for wiring a console: a right press touches the
// stop under it as a left press would, then waits for the console's board to
// send a register command and shows the controller number it carried.
#include <cstdio>

#include "gfx/Display.h"
#include "organ/Controls.h"
#include "organ/Organ.h"
#include "organ/StopPanel.h"
#include "platform/Text.h"

namespace {

constexpr int kBoxX = 200, kBoxY = 180;
constexpr int kPollMs = 100;
constexpr int kCancel = 1, kOk = 2;
constexpr int kFramed = 1;
constexpr int kPanelRedrawAll = 1;

// A modal wait: the prompt looks at its own presses between delays.
int pressedField(Display& d) {
  if (d.leftPress == 0) return -1;
  d.leftPress = 0;
  return confirmBoxHit(d, d.press());
}

// The whole box goes, then the panel it covered is drawn again.
void closePrompt(Display& d) {
  eraseConfirmBox(d);
  d.panelRedraw.fetch_or(kPanelRedrawAll);
}

}  // namespace

void waitForRegisterCommand(Organ& o, Display& d) {
  d.rightPress = 0;
  o.lastControlNumber.store(-1, std::memory_order_relaxed);
  DrawingIn main(d, kMainWindow);
  touchStops(o, d, d.press());
  showConfirmBox(d, kBoxX, kBoxY, "Attente commande de registre", kFramed);
  for (;;) {
    d.delay(kPollMs);
    if (o.lastControlNumber.load(std::memory_order_relaxed) != -1) break;
    const int field = pressedField(d);
    if (field == kCancel) {
      closePrompt(d);
      return;
    }
    if (field == kOk) break;
  }
  char text[64];
  std::snprintf(text, sizeof text, "%s %d", W("Numéro de Registre recu").c_str(),
                o.lastControlNumber.load(std::memory_order_relaxed));
  showConfirmBox(d, kBoxX, kBoxY, text, kFramed);
  for (;;) {
    d.delay(kPollMs);
    const int field = pressedField(d);
    if (field == kCancel || field == kOk) break;
  }
  d.selectFill(kBlack);
  d.fillRect(o.messageButton.area);
  closePrompt(d);
}
