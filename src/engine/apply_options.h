#pragma once

struct EngineContext;

// Engine thread, at the start of every think: carries out the pending option
// changes (priority, hash size, book, bitbases) and any hash-clear request.
void applyOptionChanges(EngineContext& ctx);
