// The league as a picture: the ratings with their 95% intervals, and the
// win matrix as a heat map. Drawn once with cairo, written as SVG or PNG.
#pragma once

#include <string>

#include "league/table.h"

namespace quarvex {

// Whether path names a picture this program can write (.png or .svg).
bool isPlotPath(const std::string& path);

// Writes the picture; false with why set when it could not be written.
bool writePlot(const std::string& path, const TLeagueTable& standings, std::string& why);

}  // namespace quarvex
