#pragma once
// Translation of SDL keyboard and mouse state into the Windows key numbers and
// VCL shift states the game speaks.
#include <cstdint>

#include "platform/Platform.h"

// The virtual-key code of an SDL key (keycode and scancode of the event), or 0
// for a key the game has no number for.
uint16_t VirtualKeyFromSdl(int32_t keycode, int scancode);

// ssShift, ssCtrl and ssAlt from SDL's modifier bits.
TShiftState ShiftFromSdlMods(uint16_t mods);

// ssLeft, ssRight and ssMiddle from SDL's mouse button mask.
TShiftState ShiftFromSdlButtons(uint32_t buttons);
