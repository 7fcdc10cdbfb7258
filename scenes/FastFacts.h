#pragma once

// The rotating "fast facts" of the end screen: short texts about the studio
// and its pond, shown one at a time on the fact panel.
constexpr int FactCount = 14;
extern const char* const FactTexts[FactCount];
