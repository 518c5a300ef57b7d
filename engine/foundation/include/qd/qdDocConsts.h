// Enumerations shared by the engine's foundation helpers and its core: the measurement units.
#pragma once

// The measurement units of the engine's interface; the native unit is the screen pixel.
enum TqdUnitType { muPixels, muInches, muMM, muPoints, muTwips };
