// Fuzz target: the command line. The input is split at zero bytes into the
// arguments after the program name; the parser must read any of them safely
// and leave terminated texts of bounded length. A profile position it
// accepts goes through the set-up check.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/context.h"
#include "engine/startup.h"
#include "engine/validate.h"
#include "fuzz_support.h"

namespace {

constexpr size_t kMaxArguments = 64;

EngineContext* engine = nullptr;

bool terminatedWithin(const char* text, size_t size) { return std::memchr(text, '\0', size) != nullptr; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    silenceEngineOutput();
    engine = buildEngine(1 << 20);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> words{"quillon"};
    std::string current;
    for (size_t i = 0; i < size && words.size() < kMaxArguments; ++i) {
        if (data[i] == 0) {
            words.push_back(current);
            current.clear();
        } else {
            current.push_back(static_cast<char>(data[i]));
        }
    }
    if (!current.empty() && words.size() < kMaxArguments) words.push_back(current);
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    StartupSettings settings;
    bool accepted = parseCommandLine(static_cast<int>(words.size()), argv.data(), settings);
    if (!terminatedWithin(settings.bookFile, sizeof settings.bookFile) ||
        !terminatedWithin(settings.egbbDir, sizeof settings.egbbDir) ||
        !terminatedWithin(settings.profileFen, sizeof settings.profileFen))
        std::abort();
    if (accepted && settings.profileFen[0]) {
        if (settings.profileTime < 0) std::abort();
        setValidatedBoard((*engine), settings.profileFen);
    }
    return 0;
}
