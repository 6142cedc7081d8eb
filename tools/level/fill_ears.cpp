#include "tools/level/fill_ears.h"

#include "tools/level/fill_cells.h"

namespace leveltool::filler {

// Ear clipping of one counter-clockwise outline that may touch itself along
// bridges. Only corners that are not strictly convex, and the bridge ends,
// can lie inside a candidate ear, so only they are tested, and only those
// filed under the cells the ear covers. The triangles come with their
// neighbours across each edge: a cut ear's new edge is the edge of the
// triangle that later takes it.
std::string clipEars(const std::vector<Spot>& at, const std::vector<std::uint32_t>& ids, std::size_t distinct,
                     std::vector<IdTriangle>& out, std::vector<Neighbours>& neighbours) {
    const std::size_t n = at.size();
    std::vector<std::uint32_t> prev(n), next(n);
    for (std::size_t i = 0; i < n; ++i) {
        prev[i] = static_cast<std::uint32_t>((i + n - 1) % n);
        next[i] = static_cast<std::uint32_t>((i + 1) % n);
    }
    std::vector<std::uint32_t> uses(distinct, 0);
    for (std::uint32_t id : ids) ++uses[id];
    auto convex = [&](std::size_t i) { return orient(at[prev[i]], at[i], at[next[i]]) > 0; };
    std::vector<char> isBridgeEnd(n, 0);
    // Per corner, kept up to date: only the two corners beside a cut ear change.
    std::vector<char> isConvex(n, 0);
    std::vector<std::uint32_t> blockers;  // may lie inside an ear
    for (std::size_t i = 0; i < n; ++i) {
        isBridgeEnd[i] = uses[ids[i]] > 1;
        isConvex[i] = convex(i);
        if (!isConvex[i] || isBridgeEnd[i]) blockers.push_back(static_cast<std::uint32_t>(i));
    }
    // Cells over the blockers' own box: they often gather in one part of
    // the shape (a star's inner corners).
    Spot low = at[blockers.empty() ? 0 : blockers[0]], high = low;
    for (std::uint32_t b : blockers) {
        low = {std::min(low.x, at[b].x), std::min(low.y, at[b].y)};
        high = {std::max(high.x, at[b].x), std::max(high.y, at[b].y)};
    }
    const CellGrid grid(low, high, blockers.size());
    CellLists cells = fileUnderCells(grid.cellCount(), blockers.size(),
                                     [&](std::size_t b, auto&& file) { file(grid.cellOf(at[blockers[b]])); });
    // A cell holds only the corners that can still spoil an ear: a corner
    // leaves its cell when it is cut off, or when it turns convex and is no
    // bridge end. Cutting an ear only narrows the corners beside it, so a
    // convex corner never turns back, and only those two corners change.
    // Each cell's corners are kept with their coordinates, which the ear
    // tests read in a row.
    struct Blocker {
        double x, y;
        std::uint32_t corner;
    };
    std::vector<Blocker> filed(cells.items.size());
    std::vector<std::uint32_t> cellEnd(cells.start.begin() + 1, cells.start.end());
    std::vector<std::uint32_t> slot(n, noTriangle);  // per corner: its place in filed
    for (std::uint32_t k = 0; k < cells.items.size(); ++k) {
        const std::uint32_t r = blockers[cells.items[k]];
        filed[k] = {at[r].x, at[r].y, r};
        slot[r] = k;
    }
    // One bit per cell that holds a blocker, so that the ear tests pass
    // over empty cells 64 at a time (a wide ear crosses thousands of them).
    const std::size_t wordsPerRow = (static_cast<std::size_t>(grid.columns()) + 63) / 64;
    std::vector<std::uint64_t> occupied(wordsPerRow * (grid.cellCount() / grid.columns()), 0);
    auto bitOf = [&](std::size_t cell) {
        const std::size_t r = cell / grid.columns(), c = cell % grid.columns();
        return std::pair{r * wordsPerRow + c / 64, std::uint64_t{1} << (c % 64)};
    };
    for (std::size_t cell = 0; cell < grid.cellCount(); ++cell)
        if (cellEnd[cell] > cells.start[cell]) {
            const auto [word, bit] = bitOf(cell);
            occupied[word] |= bit;
        }
    std::size_t liveBlockers = blockers.size();
    auto retire = [&](std::uint32_t r) {
        if (slot[r] == noTriangle) return;
        const std::size_t cell = grid.cellOf(at[r]);
        const std::uint32_t last = --cellEnd[cell];
        if (last == cells.start[cell]) {
            const auto [word, bit] = bitOf(cell);
            occupied[word] &= ~bit;
        }
        const Blocker moved = filed[last];
        filed[slot[r]] = moved;
        slot[moved.corner] = slot[r];
        slot[r] = noTriangle;
        --liveBlockers;
    };
    auto retireIfConvex = [&](std::uint32_t r) {
        isConvex[r] = convex(r);
        if (!isBridgeEnd[r] && isConvex[r]) retire(r);
    };

    // The corner that last spoiled a corner's ear often still does: tried first.
    std::vector<std::uint32_t> spoiler(n, noTriangle);
    auto isEar = [&](std::size_t i) {
        if (!isConvex[i]) return false;
        if (liveBlockers == 0) return true;
        const std::size_t ia = prev[i], ic = next[i];
        const Spot corners[3] = {at[ia], at[i], at[ic]};
        const Spot a = corners[0], b = corners[1], c = corners[2];
        const std::uint32_t idA = ids[ia], idB = ids[i], idC = ids[ic];
        const double left = std::min({a.x, b.x, c.x}), right = std::max({a.x, b.x, c.x});
        const double bottom = std::min({a.y, b.y, c.y}), top = std::max({a.y, b.y, c.y});
        auto spoils = [&](const Blocker& p) {
            if (p.x < left || p.x > right || p.y < bottom || p.y > top) return false;
            const std::uint32_t r = p.corner;
            if (r == ia || r == i || r == ic) return false;
            if (ids[r] == idA || ids[r] == idB || ids[r] == idC) return false;
            return orient(a, b, p) >= 0 && orient(b, c, p) >= 0 && orient(c, a, p) >= 0;
        };
        if (spoiler[i] != noTriangle && slot[spoiler[i]] != noTriangle && spoils(filed[slot[spoiler[i]]])) return false;
        auto blockedInRow = [&](int row, int first, int last) {
            const std::uint64_t* words = occupied.data() + static_cast<std::size_t>(row) * wordsPerRow;
            const std::size_t rowStart = static_cast<std::size_t>(row) * grid.columns();
            for (int w = first / 64; w <= last / 64; ++w) {
                std::uint64_t bits = words[w];
                if (w == first / 64) bits &= ~std::uint64_t{0} << (first % 64);
                if (w == last / 64 && last % 64 != 63) bits &= (std::uint64_t{1} << (last % 64 + 1)) - 1;
                for (; bits != 0; bits &= bits - 1) {
                    const std::size_t cell = rowStart + 64 * static_cast<std::size_t>(w) + __builtin_ctzll(bits);
                    for (std::uint32_t k = cells.start[cell]; k < cellEnd[cell]; ++k) {
                        if (spoils(filed[k])) {
                            spoiler[i] = filed[k].corner;
                            return true;
                        }
                    }
                }
            }
            return false;
        };
        // The cells of the ear's box: cells are found by a rounding that
        // never decreases, so they hold every blocker in the closed box.
        const int firstColumn = grid.columnOf(left), lastColumn = grid.columnOf(right);
        for (int row = grid.rowOf(bottom), lastRow = grid.rowOf(top); row <= lastRow; ++row)
            if (blockedInRow(row, firstColumn, lastColumn)) return false;
        return true;
    };

    // owner[v]: the triangle edge (3 * triangle + edge) that the outline's
    // edge from v to next[v] is, once an ear cut has made it.
    std::vector<std::uint32_t> owner(n, noTriangle);
    neighbours.reserve(n);
    auto addTriangle = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c, int outlineEdges) {
        const auto t = static_cast<std::uint32_t>(out.size());
        out.push_back({ids[a], ids[b], ids[c]});
        neighbours.push_back({noTriangle, noTriangle, noTriangle});
        const std::uint32_t from[3] = {a, b, c};
        for (int k = 0; k < outlineEdges; ++k) {
            const std::uint32_t edge = owner[from[k]];
            if (edge == noTriangle) continue;
            neighbours[edge / 3][edge % 3] = t;
            neighbours[t][k] = edge / 3;
        }
        return t;
    };

    std::size_t remaining = n, cursor = 0, misses = 0;
    std::uint32_t pivot = noTriangle, skipped = noTriangle;
    std::vector<char> alive(n, 1);
    while (remaining > 3) {
        if (isEar(cursor)) {
            const std::uint32_t a = prev[cursor], c = next[cursor];
            // Its edge c -> a is new: the outline's edge from c goes elsewhere.
            const std::uint32_t t = addTriangle(a, static_cast<std::uint32_t>(cursor), c, 2);
            owner[a] = 3 * t + 2;  // the outline goes on from a to c along this triangle's edge c -> a
            next[a] = c;
            prev[c] = a;
            retire(static_cast<std::uint32_t>(cursor));
            retireIfConvex(a);
            retireIfConvex(c);
            --remaining;
            misses = 0;
            alive[cursor] = 0;
            // Cutting on at c would fan out from a, in ever longer slivers
            // that reach across many cells: a second cut from a goes on
            // past c instead, and comes back to c when no ear lies ahead.
            if (a == pivot) {
                skipped = c;
                cursor = next[c];
            } else {
                cursor = c;
            }
            pivot = a;
        } else {
            cursor = next[cursor];
            pivot = noTriangle;
            if (++misses > remaining) return "the outline cannot be filled (it is degenerate)";
            if (misses == 16 && skipped != noTriangle && alive[skipped]) {
                cursor = skipped;
                skipped = noTriangle;
                misses = 0;
            }
        }
    }
    const std::uint32_t a = prev[cursor], c = next[cursor];
    if (orient(at[a], at[cursor], at[c]) <= 0) return "the outline cannot be filled (it is degenerate)";
    addTriangle(a, static_cast<std::uint32_t>(cursor), c, 3);
    return "";
}

}  // namespace leveltool::filler
