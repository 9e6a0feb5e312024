// The team page's car pictures: each team's race car model drawn by the engine on the headless
// display, cut out of the frame and reduced to a small picture of layout texels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

// A reduced car: width x height texels, one texel per layout unit across and two screen rows
// down, 0xAARRGGBB with alpha the share of the texel the car covers (0 where it is clear).
struct CarPicture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// The cars of all teams, in team order, each scaled to fit width x height texels and centred
// in them, seen from ahead on the car's left and a little above as the race draws a car (body,
// wheels, arms and driver). Writes the teams' cars and the car extras into a scratch directory,
// starts the host headless on it (a host already running is stopped), draws each car twice over
// two clear colours (what stays the same is the car) and stops the host again. The memory pool
// and the texture memory are its own while it draws: call it while nothing else uses them or the
// host. False with the reason on failure.
bool DrawTeamCarPictures(int width, int height, std::vector<CarPicture>& pictures,
                         std::string& error);

}  // namespace tools
