// The platform of the web build: no window, no sound device, no file system.
// The page hands the engine the asset pack's bytes; the loader reads them
// through the files interface as if they were "Data/Data.pp".
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Serves `pack` (kept by the caller) as every file the loader opens.
void UsePackInMemory(const std::vector<uint8_t>* pack);
