#pragma once
// A uniform grid of cells over a box, and items filed under its cells: how
// the filler finds what lies near an edge, an ear or a bridge without
// looking at everything.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <vector>

namespace leveltool::filler {

// A uniform grid of cells over a box, for finding what lies near a triangle
// or an edge without looking at everything. Cell arithmetic is in doubles;
// the covered cells are widened by a margin, so that no exact point of the
// shape is missed, and every decision is then made exactly.
class CellGrid {
public:
    template <typename P>
    CellGrid(P low, P high, std::size_t wantedCells) {
        originX_ = static_cast<double>(low.x);
        originY_ = static_cast<double>(low.y);
        const double w = static_cast<double>(high.x - low.x), h = static_cast<double>(high.y - low.y);
        const double cells = static_cast<double>(std::max<std::size_t>(wantedCells, 1));
        size_ = std::max({std::sqrt(w * h / cells), w / cells, h / cells, 1.0});
        perCell_ = 1 / size_;
        columns_ = static_cast<int>(w / size_) + 1;
        rows_ = static_cast<int>(h / size_) + 1;
    }
    std::size_t cellCount() const { return static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_); }
    template <typename P>
    std::size_t cellOf(P p) const {
        return static_cast<std::size_t>(row(static_cast<double>(p.y))) * columns_ + column(static_cast<double>(p.x));
    }

    int columns() const { return columns_; }
    int columnOf(double x) const { return column(x); }
    int rowOf(double y) const { return row(y); }

    // Calls visit(cell) for every cell that the convex polygon of k corners
    // (a triangle, or a segment when k is 2) may reach, row by row; stops
    // and returns true as soon as visit does.
    template <typename Corner, typename Visit>
    bool cover(const Corner* corners, int k, Visit&& visit) const {
        return coverRows(corners, k, [&](int r, int first, int last) {
            const std::size_t rowStart = static_cast<std::size_t>(r) * columns_;
            for (int c = first; c <= last; ++c)
                if (visit(rowStart + c)) return true;
            return false;
        });
    }

    // The same cells as cover, a row at a time: visitRow(row, first column,
    // last column).
    template <typename Corner, typename VisitRow>
    bool coverRows(const Corner* corners, int k, VisitRow&& visitRow) const {
        struct Side {
            double ux, uy, slope, low, high;
        };
        Side sides[3];
        const int sideCount = k == 2 ? 1 : k;
        double top = INFINITY, bottom = -INFINITY;
        for (int i = 0; i < sideCount; ++i) {
            const Corner u = corners[i], v = corners[(i + 1) % k];
            Side& side = sides[i];
            side.ux = static_cast<double>(u.x);
            side.uy = static_cast<double>(u.y);
            const double vx = static_cast<double>(v.x), vy = static_cast<double>(v.y);
            side.slope = vy == side.uy ? 0 : (vx - side.ux) / (vy - side.uy);
            side.low = std::min(side.uy, vy);
            side.high = std::max(side.uy, vy);
            top = std::min(top, side.low);
            bottom = std::max(bottom, side.high);
            if (vy == side.uy) {
                // A level side: its whole x range lies in any band that meets it.
                side.ux = std::min(side.ux, vx);
                side.slope = std::max(static_cast<double>(u.x), vx);
            }
        }
        const double margin = 1 + 1e-3 * size_;
        const int firstRow = row(top - margin), lastRow = row(bottom + margin);
        for (int r = firstRow; r <= lastRow; ++r) {
            const double bandTop = std::max(top, originY_ + r * size_ - margin);
            const double bandBottom = std::min(bottom, originY_ + (r + 1) * size_ + margin);
            double left = INFINITY, right = -INFINITY;
            for (int i = 0; i < sideCount; ++i) {
                const Side& side = sides[i];
                const double low = std::max(side.low, bandTop), high = std::min(side.high, bandBottom);
                if (low > high) continue;
                double x1, x2;
                if (side.low == side.high) {
                    x1 = side.ux;
                    x2 = side.slope;
                } else {
                    x1 = side.ux + (low - side.uy) * side.slope;
                    x2 = side.ux + (high - side.uy) * side.slope;
                }
                left = std::min({left, x1, x2});
                right = std::max({right, x1, x2});
            }
            if (left > right) continue;
            if (visitRow(r, column(left - margin), column(right + margin))) return true;
        }
        return false;
    }

private:
    int column(double x) const { return clampIndex((x - originX_) * perCell_, columns_); }
    int row(double y) const { return clampIndex((y - originY_) * perCell_, rows_); }
    static int clampIndex(double at, int count) {
        if (!(at > 0)) return 0;
        return at >= count - 1 ? count - 1 : static_cast<int>(at);
    }

    double originX_, originY_, size_, perCell_;
    int columns_, rows_;
};

// Items filed under cells, stored in one array (cell c holds
// items[start[c] .. start[c + 1]), in the items' order), and the cells of
// each item (item i is under cellsOf[itemStart[i] .. itemStart[i + 1])).
struct CellLists {
    std::vector<std::uint32_t> start;
    std::vector<std::uint32_t> items;
    std::vector<std::uint32_t> itemStart;
    std::vector<std::uint32_t> cellsOf;
};

template <typename ForEachCellOf>
CellLists fileUnderCells(std::size_t cells, std::size_t count, ForEachCellOf&& forEachCellOf) {
    CellLists lists;
    lists.itemStart.reserve(count + 1);
    for (std::size_t i = 0; i < count; ++i) {
        lists.itemStart.push_back(static_cast<std::uint32_t>(lists.cellsOf.size()));
        forEachCellOf(i, [&](std::size_t c) { lists.cellsOf.push_back(static_cast<std::uint32_t>(c)); });
    }
    lists.itemStart.push_back(static_cast<std::uint32_t>(lists.cellsOf.size()));
    lists.start.assign(cells + 1, 0);
    for (std::uint32_t c : lists.cellsOf) ++lists.start[c + 1];
    std::partial_sum(lists.start.begin(), lists.start.end(), lists.start.begin());
    lists.items.resize(lists.cellsOf.size());
    std::vector<std::uint32_t> fill(lists.start.begin(), lists.start.end() - 1);
    for (std::uint32_t i = 0; i < count; ++i)
        for (std::uint32_t k = lists.itemStart[i]; k < lists.itemStart[i + 1]; ++k) lists.items[fill[lists.cellsOf[k]]++] = i;
    return lists;
}

}  // namespace leveltool::filler
