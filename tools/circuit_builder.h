// The circuit builder: a circuit described as a polygon of corners, each rounded by an arc, becomes
// the coherent set of files the game loads: the world file with its track sections, the racing
// lines with the pit lane and its boxes, the five circuit data files and the world textures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/resource_set_writer.h"

namespace tools {

// What lies beyond the kerbs on one side of the track.
enum class Verge : uint8_t {
    Grass,    // grass
    Gravel,   // a strip of grass, then a gravel trap
    Runoff,   // paved run-off
    Apron,    // the pit apron: pit lane and boxes (the pit straight's pit side only)
    Barrier,  // a narrow paved strip before the wall (street circuits, bridges)
};

// How a circuit dresses its verges by default.
enum class CircuitStyle : uint8_t { Classic, Modern, Street };

// Flags of the edge that leaves a corner (the straight to the next corner).
enum : uint32_t {
    EDGE_TUNNEL = 1,  // the straight runs through a tunnel
    EDGE_BRIDGE = 2,  // the straight is a bridge over another part of the circuit
};

// One corner of the circuit's polygon, in metres on the ground (x, z), in driving order. The
// centre line runs straight from corner to corner and round each corner on an arc of `radius`.
struct CornerSpec {
    double x = 0, z = 0;
    double radius = 50;
    double height = 0;  // metres above the start, at the middle of the corner's arc
    double bank = 0;    // degrees, the inside lower
    uint32_t edge = 0;  // EDGE_* flags of the straight that leaves this corner
};

// A whole circuit. Corner 0 to corner 1 is the pit straight, with the start line `startAt` metres
// along it; the polygon is scaled so that the lap along the centre line is `lapMetres` long.
struct CircuitDesign {
    int32_t id = 0;
    double lapMetres = 4000;
    double halfWidth = 6.5;  // half the tarmac's width, metres
    int32_t pitSide = 1;     // 1: pit lane on the right (lane 0's side), -1 on the left
    CircuitStyle style = CircuitStyle::Classic;
    double camber = 0;     // cross slope of the pit straight, degrees (the right side lower)
    double startAt = 250;  // metres from the start of the pit straight's straight part
    uint32_t palette = 0;  // which colours the world textures take
    double rotation = 0;   // degrees the whole plan is turned by, clockwise
    std::vector<CornerSpec> corners;
};

// The files of one circuit, by their place in the circuit's directory.
struct BuiltCircuit {
    std::string directory;                // INGAME\<directory>
    std::vector<uint8_t> world;           // world.wpc
    std::vector<ResourceEntry> resource;  // RESOURCE: <directory>.AI and the five data files
    std::vector<ResourceEntry> textures;  // TEXTURES: the world textures
    std::vector<ResourceEntry> backdrop;  // BACKGRND: the 16 backdrop images
    double lapMetres = 0;                 // the centre line's length
    double scale = 0;                     // the factor the polygon was scaled by
    double estimatedLapMs = 0;            // the racing line driven at its target speeds
    int32_t trackSections = 0;
    int32_t lineSections = 0;
};

// Builds a circuit's files from its design and the directory name of its row of the circuit
// table. False with `error` set when the design cannot be built (corners whose arcs do not fit,
// a pit straight too short for the pit lane, coordinates out of range).
bool BuildCircuit(const CircuitDesign& design, const std::string& directory, BuiltCircuit& out,
                  std::string& error);

// Writes a built circuit under outDir\INGAME\<directory>: world.wpc, RESOURCE and TEXTURES. Only
// files whose bytes differ from what is there are written; `written` gets the paths written.
bool WriteCircuit(const std::string& outDir, const BuiltCircuit& circuit,
                  std::vector<std::string>& written, std::string& error);

}  // namespace tools
