#pragma once

// Start-up shared by the fuzz targets: engine output goes to /dev/null (the
// fuzzer reports on standard error), and the board and evaluation tables are
// built the way start-up builds them.

#include <fcntl.h>
#include <unistd.h>

#include "board/attacks.h"
#include "board/position.h"
#include "engine/startup.h"
#include "eval/endgame.h"
#include "eval/evalcache.h"
#include "eval/pawns.h"
#include "eval/tables.h"

inline void silenceEngineOutput() {
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
        dup2(null, STDOUT_FILENO);
        close(null);
    }
}

