#include "eval/evaluate.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <initializer_list>
#include <iterator>
#include <utility>

#include "eval/bitbase.h"
#include "eval/endgame.h"
#include "eval/evalcache.h"
#include "eval/recognizers.h"
#include "eval/tables.h"
#include "eval/terms.h"

namespace {

constexpr int32_t kTempo = 5;         // the side to move's bonus
constexpr int32_t kDrawishTempo = 1;  // the same in the drawish equal-material endings

// Scales of the material rules: how much of the advantage of the side ahead counts.
constexpr int32_t kDrawnScale = 0;                   // none: the side ahead cannot win
constexpr int32_t kHardWinScale = 12;                // rook and minor against rook or two minors, no pawns
constexpr int32_t kDrawishScale = 25;                // pawnless and close, or drawn by the side's own material
constexpr int32_t kNearDrawScale = 51;               // three minors against two without pawns; minor and pawn against minor
constexpr int32_t kOppositeBishopsScale = 128;       // opposite bishops alone with the pawns
constexpr int32_t kLowMaterialScale = 192;           // equal material up to a rook, pawns level within one
constexpr int32_t kOppositeBishopsRooksScale = 230;  // opposite bishops beside one or two rooks each

constexpr int32_t kEqualMaterial = 10;           // non-pawn material this close counts as equal
constexpr int32_t kPawnlessCloseMaterial = 400;  // pawnless material this close is drawish
constexpr int32_t kPieceMajorityBonus = 8;       // per piece after the first, for the side ahead with more pieces
constexpr int32_t kMaterialAheadBonus = 50;      // midgame, for the side ahead without more pieces
constexpr int32_t kLoneKnightPenalty = 150;      // endgame, for a lone knight against pawns or nothing

constexpr int kMobilityUnit = 16;    // mobility table values per centipawn
constexpr int kPhaseWeightUnit = 8;  // phase weights per whole
constexpr int kKingSafetyPhase = 3;  // enemy phase count (with a queen) from which king safety counts
constexpr int kBitbaseMen = 4;       // men of the endings the bitbases hold, at most
constexpr int kBitbasePawns = 2;     // pawns among them, at most

// Enemy phase counts beyond the weight tables weigh as their last entry.
constexpr int kMaxPhase = int(std::size(midPhaseWeight)) - 1;

using TermFunction = void (*)(const Position&, const PlyRecord&, EvalWork&);

// The piece, king, passer and space terms in the order they run.
struct TermStep {
    const char* name;
    TermFunction run;
};

// A complete traced run writes 13 rows: the pawns, these 11 steps and the material. A new step
// therefore needs space for one more in the trace's rows.
constexpr TermStep kTermSteps[] = {
    {"candidates", evalCandidateDistances},
    {"knights", evalKnights},
    {"bishops", evalBishops},
    {"rooks", evalRooks},
    {"queens", evalQueens},
    {"zone control", evalKingZoneControl},
    {"kings", evalKings},
    {"passed pawns", evalPassedPawns},
    {"blocked centre", evalBlockedCentre},
    {"space", evalSpace},
    {"king safety", evalKingSafety},
};

// Adds a row to the running trace: what the scores gained since the last row.
// Tracing is chosen when compiling, so the search's evaluations carry no trace code.
template <bool Traced>
void traceRow(EvalWorker& eval, const EvalWork& work, const char* name) {
    if constexpr (Traced) {
        EvalTraceRow& row = eval.trace->rows[eval.trace->rowCount++];
        row.name = name;
        for (int c = 0; c < 2; ++c) {
            row.mid[c] = work.midScore[c] - eval.tracedMid[c];
            row.end[c] = work.endScore[c] - eval.tracedEnd[c];
            eval.tracedMid[c] = work.midScore[c];
            eval.tracedEnd[c] = work.endScore[c];
        }
    }
}

// Runs the term steps in order, each a direct call, with its trace row.
template <bool Traced, std::size_t... Step>
void runTermSteps(EvalWorker& eval, EvalWork& work, const Position& pos, const PlyRecord& record,
                  std::index_sequence<Step...>) {
    ((kTermSteps[Step].run(pos, record, work), traceRow<Traced>(eval, work, kTermSteps[Step].name)), ...);
}

int32_t finish(EvalPly& result, int32_t score, int32_t kind) {
    result.kind = kind;
    result.valid = 1;
    result.partial = 0;
    result.score = score;
    return score;
}

// Limits can only tighten a scale, so the order of these calls does not matter. A scale of 256
// keeps the whole advantage, 51 about a fifth, and 0 turns it into a draw score.
void lowerScale(int32_t& scale, int32_t limit) { scale = std::min(scale, limit); }

int count(const Position& pos, int type, int colour) { return pos.pieceCount[pieceCode(type, colour)]; }
int minors(const Position& pos, int colour) { return count(pos, kBishop, colour) + count(pos, kKnight, colour); }

// A recognizer of the material signatures may settle the position;
// otherwise its scale factors start the material scales.
bool recognize(EvalWorker& eval, EvalWork& work, const Position& pos, const PlyRecord& record, EvalPly& evaluation,
               int32_t& score) {
    const int black = pos.materialSignature[kBlack], white = pos.materialSignature[kWhite];
    RecognizerResult result;
    if ((recognizerMask[black] >> white & 1) && recognizerTable[black][white](eval, pos, record, result)) {
        if (!result.certain && result.kind != kEvalRecognised && !isQuiet(pos, record)) result.kind = kEvalRecognised;
        ++eval.stats.recognized;
        score = finish(evaluation, result.score, result.kind);
        return true;
    }
    work.materialScale[kBlack] = result.scale[kBlack];
    work.materialScale[kWhite] = result.scale[kWhite];
    return false;
}

// The pawn entry's scores and attacks start each colour's terms.
void startTerms(const Position& pos, EvalWork& work) {
    for (int c = 0; c < 2; ++c) {
        const PawnSide& side = work.pawns->side[c];
        work.kingSafetyActive[c] = pos.pieces[kBlackQueen + (c ^ 1)] && work.phaseCount[c ^ 1] >= kKingSafetyPhase;
        work.midScore[c] = side.midPawns + side.rearSpace;
        work.endScore[c] = side.endPawns;
        work.attackSet[c] = side.pawnAttacks;
    }
    setKingZones(pos, work);
}

// Material terms of colour c, ahead of e by more than a pawn: the imbalance
// and the drawish material of the side ahead.
void aheadTerms(const Position& pos, EvalWork& work, int c) {
    const int e = c ^ 1;
    const int32_t own = work.material[c], opp = work.material[e];
    const bool noPawn = count(pos, kPawn, c) == 0;
    const int majors = count(pos, kQueen, 0) + count(pos, kQueen, 1) + count(pos, kRook, 0) + count(pos, kRook, 1);
    int32_t& scale = work.materialScale[c];
    if (work.phaseCount[c] > work.phaseCount[e]) {
        work.midScore[c] += (work.phaseCount[c] - 2) * kPieceMajorityBonus;
        work.endScore[c] += (work.phaseCount[c] - 2) * kPieceMajorityBonus;
        if (majors == 0) {
            if (minors(pos, c) == 2 && minors(pos, e) == 1 && noPawn) {
                lowerScale(scale, kDrawnScale);
            } else if (minors(pos, c) == 3 && minors(pos, e) == 2 && noPawn) {
                lowerScale(scale, kNearDrawScale);
            } else if (own == kKnightValue && noPawn) {
                work.endScore[c] -= kLoneKnightPenalty;
                lowerScale(scale, kDrawnScale);
            }
        } else if (own == kRookValue + kBishopValue && noPawn && opp == kRookValue) {
            lowerScale(scale, kHardWinScale);
        } else if (own == kQueenValue + kBishopValue && noPawn && opp == kQueenValue) {
            lowerScale(scale, kDrawnScale);
        }
    }
    if (work.phaseCount[c] <= work.phaseCount[e]) {
        work.midScore[c] += kMaterialAheadBonus;
        if (noPawn && own == kRookValue && (opp == kKnightValue || opp == kBishopValue))
            lowerScale(scale, kDrawnScale);
        else if ((own == kRookValue + kKnightValue || own == kRookValue + kBishopValue) && opp >= 2 * kKnightValue &&
                 noPawn)
            lowerScale(scale, kHardWinScale);
    }
}

// Material terms of colour c when both sides' material is about equal.
void equalTerms(const Position& pos, EvalWork& work, int c) {
    const int32_t own = work.material[c];
    const int pawnDifference = std::abs(count(pos, kPawn, 1) - count(pos, kPawn, 0));
    if ((own == kKnightValue || own == kBishopValue) && count(pos, kPawn, c) == 1) {
        lowerScale(work.materialScale[c], kNearDrawScale);
    } else if (pawnDifference <= 1 && own <= kRookValue) {
        if (own != 0) lowerScale(work.materialScale[c], kLowMaterialScale);
        work.tempoBonus = kDrawishTempo;
    }
}

// Material terms: at most one side is ahead by more than a pawn, and when the
// material is about equal both sides' terms count; then the mobility of both.
void materialTerms(const Position& pos, EvalWork& work) {
    const int32_t lead = work.material[kWhite] - work.material[kBlack];
    if (lead > kPawnValue) {
        aheadTerms(pos, work, kWhite);
    } else if (lead < -kPawnValue) {
        aheadTerms(pos, work, kBlack);
    } else if (std::abs(lead) <= kEqualMaterial) {
        equalTerms(pos, work, kBlack);
        equalTerms(pos, work, kWhite);
    }
    for (int c = 0; c < 2; ++c) {
        work.midScore[c] += work.mobilitySum[c] / kMobilityUnit;
        work.endScore[c] += work.mobilitySum[c] / kMobilityUnit;
    }
}

// Opposite bishops: one bishop each on squares of different colour.
void oppositeBishops(const Position& pos, EvalWork& work) {
    const int pawnDifference = std::abs(count(pos, kPawn, 1) - count(pos, kPawn, 0));
    if (std::abs(work.material[1] - work.material[0]) > kEqualMaterial || pawnDifference > 2) return;
    if (count(pos, kBishop, 0) != 1 || count(pos, kBishop, 1) != 1) return;
    if (pos.pieces[kBlackQueen] | pos.pieces[kWhiteQueen] | pos.pieces[kBlackKnight] | pos.pieces[kWhiteKnight])
        return;
    if (isDarkSquare(work.bishopSquare[0]) == isDarkSquare(work.bishopSquare[1])) return;
    const int rooks = count(pos, kRook, 0) + count(pos, kRook, 1);
    int32_t limit = kFullScale;
    if (rooks == 0)
        limit = kOppositeBishopsScale;
    else if ((pawnDifference <= 1 && rooks == 2) || (pawnDifference == 0 && rooks == 4))
        limit = kOppositeBishopsRooksScale;
    lowerScale(work.materialScale[0], limit);
    lowerScale(work.materialScale[1], limit);
}

// One-sided recognizers: each colour's material judged as if the enemy had a bare king.
void oneSidedRecognizers(EvalWorker& eval, EvalWork& work, const Position& pos, const PlyRecord& record) {
    const int signature[2] = {pos.materialSignature[kBlack], pos.materialSignature[kWhite]};
    for (int c : {kWhite, kBlack}) {
        const int black = c == kBlack ? signature[kBlack] : 0, white = c == kWhite ? signature[kWhite] : 0;
        if (!(recognizerMask[black] >> white & 1)) continue;
        RecognizerResult result;
        if (!recognizerTable[black][white](eval, pos, record, result)) continue;
        lowerScale(work.materialScale[c], result.scale[c]);
        if (result.kind == kEvalExact && result.score == 0) lowerScale(work.materialScale[c], kDrawishScale);
    }
}

// Both phases weighted by the enemy's material, the difference
// scaled for the side ahead and rounded toward zero to an even number.
// Each side's total is kept in a scalar of its own (totals stored by colour
// and read back at once wait for the stores), and the scale of the side
// ahead is chosen without a branch on the sign, which is anybody's guess.
template <bool Traced>
int32_t combine(EvalWorker& eval, const EvalWork& work, const PlyRecord& record) {
    const int stm = record.side, opp = stm ^ 1;
    const int32_t ownBase = record.ownPawnMaterial + record.ownMaterial + work.tempoBonus;
    const int32_t oppBase = record.oppPawnMaterial + record.oppMaterial - work.tempoBonus;
    auto totalOf = [&work](int c, int32_t base) {
        int p = std::min(work.phaseCount[c ^ 1], kMaxPhase);
        return work.trappedPenalty[c] + base + work.midScore[c] * midPhaseWeight[p] / kPhaseWeightUnit +
               work.endScore[c] * endPhaseWeight[p] / kPhaseWeightUnit;
    };
    const int32_t ownTotal = totalOf(stm, ownBase), oppTotal = totalOf(opp, oppBase);
    int32_t d = ownTotal - oppTotal;
    if constexpr (Traced) {
        eval.trace->base[stm] = ownBase, eval.trace->base[opp] = oppBase;
        eval.trace->total[stm] = ownTotal, eval.trace->total[opp] = oppTotal;
        eval.trace->difference = d;
    }
    d = d * (d > 0 ? work.materialScale[stm] : work.materialScale[opp]) / kFullScale;
    return d >= 0 ? d & ~1 : -((-d) & ~1);
}

template <bool Traced>
int32_t fullEvaluation(EvalWorker& eval, EvalWork& work, const Position& pos, const PlyRecord& record,
                       EvalPly& result) {
    work = EvalWork{};
    work.tempoBonus = kTempo;
    int pawns = 0;
    for (int c = 0; c < 2; ++c) {
        work.phaseCount[c] = 1 + count(pos, kQueen, c) + count(pos, kRook, c) + count(pos, kBishop, c) +
                             count(pos, kKnight, c);
        pawns += count(pos, kPawn, c);
    }
    int32_t score;
    bool bitbaseEnding = pawns <= kBitbasePawns && work.phaseCount[0] + work.phaseCount[1] + pawns <= kBitbaseMen;
    if (bitbaseEnding && probeBitbase(pos, record.side, score, eval.bitbaseHits)) {
        ++eval.stats.recognized;
        return finish(result, score, kEvalExact);
    }
    if (recognize(eval, work, pos, record, result, score)) return score;

    result.partial = 1;
    work.pawns = &evaluatePawns(eval, pos, record);
    work.material[record.side] = record.ownMaterial;
    work.material[record.otherSide] = record.oppMaterial;
    if (record.ownPawnMaterial + record.oppPawnMaterial == 0) {
        if (std::abs(work.material[1] - work.material[0]) <= kPawnlessCloseMaterial) {
            lowerScale(work.materialScale[0], kDrawishScale);
            lowerScale(work.materialScale[1], kDrawishScale);
        }
        if (pawnlessEnding(pos, record, work, score)) return score;
    }
    if (wrongBishopRule(pos, record, work, score)) return score;

    startTerms(pos, work);
    if constexpr (Traced) eval.tracedMid[0] = eval.tracedMid[1] = eval.tracedEnd[0] = eval.tracedEnd[1] = 0;
    traceRow<Traced>(eval, work, "pawns");
    runTermSteps<Traced>(eval, work, pos, record, std::make_index_sequence<std::size(kTermSteps)>());
    materialTerms(pos, work);
    traceRow<Traced>(eval, work, "material");
    oppositeBishops(pos, work);
    oneSidedRecognizers(eval, work, pos, record);
    int32_t d = combine<Traced>(eval, work, record);
    if constexpr (Traced) eval.trace->complete = true;
    ++eval.stats.evaluations;
    evalCacheStore(eval.cache, record, d);
    return finish(result, d, kEvalPlain);
}

}  // namespace

int32_t evaluate(EvalWorker& eval, const Position& pos, const PlyRecord& record, EvalPly& result) {
    if (result.valid && !result.partial) return result.score;
    ++eval.stats.calls;
    result.kind = kEvalPlain;
    if (const EvalCacheEntry* hit = evalCacheProbe(eval.cache, record)) {
        ++eval.stats.cacheHits;
        ++eval.stats.evaluations;
        return finish(result, hit->score, kEvalPlain);
    }
    EvalWork work;
    return fullEvaluation<false>(eval, work, pos, record, result);
}

void prefetchEvaluation(const EvalWorker& eval, const PlyRecord& record) {
    evalCachePrefetch(eval.cache, record);
    pawnHashPrefetch(eval.pawnHash, record);
}

int32_t evaluateAnew(EvalWorker& eval, const Position& pos, const PlyRecord& record, EvalPly& result) {
    result.valid = 0;
    return evaluate(eval, pos, record, result);
}

int32_t evaluateTraced(EvalWorker& eval, const Position& pos, const PlyRecord& record, EvalPly& result,
                       EvalTrace& trace) {
    trace = EvalTrace{};
    eval.trace = &trace;
    result.kind = kEvalPlain;
    int32_t score = fullEvaluation<true>(eval, trace.work, pos, record, result);
    eval.trace = nullptr;
    return score;
}
