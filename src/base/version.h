#pragma once

// The engine's name and version, as the banner and both protocols give it.
constexpr const char* kEngineName = "Quillon 0.6b17";
