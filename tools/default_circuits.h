// The 18 circuits of the default data set: their designs, built, checked and written.
#pragma once

#include <string>
#include <vector>

#include "tools/circuit_builder.h"

namespace tools {

// The design of circuit `id` (0 to 17).
CircuitDesign DefaultCircuitDesign(int32_t id);

// Builds, validates and writes all 18 circuits under outDir\INGAME. Only files whose bytes
// changed are written; `written` gets their paths. False with `error` naming the circuit and the
// reason when one cannot be built or breaks a rule of the loaders.
bool WriteDefaultCircuits(const std::string& outDir, std::vector<std::string>& written,
                          std::string& error);

}  // namespace tools
