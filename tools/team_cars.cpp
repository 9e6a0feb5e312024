// The teams' cars of the default data.
#include "tools/team_cars.h"

#include <cstdio>

#include "platform/bytes.h"
#include "tools/spr_writer.h"
#include "tools/wmf_writer.h"

namespace tools {

namespace {

// Base, accent and trim of each team, in team order.
const LiveryColours LIVERIES[TEAM_CAR_COUNT] = {
    {0xB01E24, 0xF2F0EA, 0x1A1A1A}, {0x16306A, 0xF07A1E, 0xF2F0EA}, {0x0E6B3A, 0xF4D03F, 0xF2F0EA},
    {0xE8E6E0, 0x1F4E9C, 0xC0392B}, {0x1A1A1A, 0xD4AF37, 0xF2F0EA}, {0xF4D03F, 0x1A1A1A, 0xF2F0EA},
    {0x5B2C83, 0xF2F0EA, 0x48C9B0}, {0x2E86C1, 0xF2F0EA, 0x1A1A1A}, {0xE67E22, 0x16306A, 0xF2F0EA},
    {0x7B7D7D, 0xC0392B, 0xF2F0EA}, {0x0B5345, 0xE8E6E0, 0xF39C12}, {0x922B21, 0xF4D03F, 0x1A1A1A},
    {0x48C9B0, 0x1A1A1A, 0xF2F0EA},
};

std::string TeamFile(int team, const char* suffix) {
    char name[16];
    std::snprintf(name, sizeof name, "CAR%02d%s", team, suffix);
    return name;
}

}  // namespace

LiveryColours TeamLivery(int team) {
    return LIVERIES[team];
}

std::string TeamLiveryName(int team) {
    char name[16];
    std::snprintf(name, sizeof name, "TEAMLV%02d", team);
    return name;
}

WmfModel FarCarBody(const std::string& liveryName) {
    return FarCarBodyModel(liveryName);
}

WmfModel MinimalCarBody(const std::string& liveryName) {
    return MinimalCarBodyModel(liveryName);
}

std::vector<uint8_t> CarGeometryFile() {
    // lateral, up, forward: the wheels the body is built around, the arms' inner ends just
    // inside the sides of the nose and of the engine bay, the helmet in the cockpit (stored so that
    // the car drawing puts its middle 66 units up, its top above the headrest).
    const int16_t points[10][3] = {
        {-130, -30, 156}, {130, -30, 156}, {-130, -30, -190}, {130, -30, -190}, {-28, 0, 146},
        {28, 0, 146},     {-30, 0, -200},  {30, 0, -200},     {0, -81, 10},     {0, 0, -240},
    };
    std::vector<uint8_t> file(62, 0);
    for (int k = 0; k < 10; ++k)
        for (int c = 0; c < 3; ++c) PutLE16(&file[2 + 6 * k + 2 * c], points[k][c]);
    return file;
}

std::vector<ResourceEntry> TeamCarModelEntries() {
    std::vector<ResourceEntry> entries;
    const std::vector<uint8_t> geometry = CarGeometryFile();
    for (int team = 0; team < TEAM_CAR_COUNT; ++team) {
        const std::string livery = TeamLiveryName(team);
        entries.push_back({TeamFile(team, ".WMF"), BuildWmf(DefaultCarBody(livery)).value()});
        entries.push_back({TeamFile(team, "F.WMF"), BuildWmf(FarCarBody(livery)).value()});
        entries.push_back({TeamFile(team, "M.WMF"), BuildWmf(MinimalCarBody(livery)).value()});
        entries.push_back({TeamFile(team, ".DAT"), geometry});
    }
    return entries;
}

std::vector<ResourceEntry> TeamCarTextureEntries() {
    std::vector<ResourceEntry> entries;
    for (int team = 0; team < TEAM_CAR_COUNT; ++team) {
        entries.push_back({TeamLiveryName(team) + ".SPR",
                           BuildSpriteSpr(DrawCarLivery(TeamLivery(team))).value()});
    }
    return entries;
}

}  // namespace tools
