// The 13 teams' cars for the default data: near, far and minimal models and the geometry file
// of each team, built on the default car body, and each team's livery in its own colours.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/default_car.h"
#include "tools/resource_set_writer.h"

namespace tools {

constexpr int TEAM_CAR_COUNT = 13;

// Team t's livery colours and its texture's name ("TEAMLVtt"; the default body's own livery
// is "LIVERY00").
LiveryColours TeamLivery(int team);
std::string TeamLiveryName(int team);

// The far model: the far body, its front wing part 2 (the car drawing hides the far model's
// part 2 for a lost front wing); the minimal model: the minimal body.
WmfModel FarCarBody(const std::string& liveryName);
WmfModel MinimalCarBody(const std::string& liveryName);

// The car geometry file of the default body: wheel centres, arm ends, helmet and spare point.
std::vector<uint8_t> CarGeometryFile();

// CARMODS entries "CARtt.WMF", "CARttF.WMF", "CARttM.WMF" and "CARtt.DAT" for every team, and
// CARS entries "TEAMLVtt.SPR".
std::vector<ResourceEntry> TeamCarModelEntries();
std::vector<ResourceEntry> TeamCarTextureEntries();

}  // namespace tools
