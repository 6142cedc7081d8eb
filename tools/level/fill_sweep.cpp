#include "tools/level/fill_sweep.h"

#include <algorithm>
#include <utility>

#include "tools/level/fill_flips.h"

namespace leveltool::filler {

namespace {

// Shapes with holes are filled by a sweep from left to right, which needs no
// bridges. The sweep cuts the ground into pieces that each vertical line
// crosses at most once and fills every piece as it passes, by the stack
// method for such pieces: a piece keeps the corners it has not finished, a
// chain bending away from the ground, and each new corner cuts off the
// triangles it can see. Where a hole begins inside a piece, the piece is
// split along a diagonal to the corner the sweep reached last in it; where
// a hole ends, the pieces above and below it go on as one, and the next
// corner the sweep reaches in it is joined to the hole's end. Points are
// taken in (x, y) order, so those on one vertical line come from the bottom
// up, as if the line leant a little. Every test is exact. Should anything
// the sweep meets not fit together (it does not happen for rings that lie
// apart), it gives up, and the holes are joined by bridges instead.
class SweepFiller {
public:
    // The outline counter-clockwise, the holes clockwise: the ground lies
    // left of every edge.
    explicit SweepFiller(const std::vector<GridRing>& rings) {
        std::size_t n = 0;
        for (const GridRing& ring : rings) n += ring.size();
        points_.reserve(n);
        prev_.resize(n);
        next_.resize(n);
        for (const GridRing& ring : rings) {
            const auto first = static_cast<std::uint32_t>(points_.size()), size = static_cast<std::uint32_t>(ring.size());
            for (std::uint32_t k = 0; k < size; ++k) {
                points_.push_back(ring[k]);
                prev_[first + k] = first + (k + size - 1) % size;
                next_[first + k] = first + (k + 1) % size;
            }
        }
        spots_.reserve(n);
        for (GridPoint g : points_) spots_.push_back(spotOf(g));
        holes_ = rings.size() - 1;
    }

    const GridRing& points() const { return points_; }

    // The triangles, counter-clockwise, as numbers of points(), with their
    // neighbours; false when the sweep gave up.
    bool run(std::vector<IdTriangle>& tris, std::vector<Neighbours>& neighbours) {
        const auto n = static_cast<std::uint32_t>(points_.size());
        std::vector<SweepStop> stops(n);
        for (std::uint32_t p = 0; p < n; ++p) stops[p] = {points_[p].x, points_[p].y, p};
        sortAlongSweep(stops);
        rank_.resize(n);
        for (std::uint32_t k = 0; k < n; ++k) {
            if (k > 0 && stops[k].x == stops[k - 1].x && stops[k].y == stops[k - 1].y) return false;
            rank_[stops[k].point] = k;
        }
        edgePiece_.assign(n, none);
        tris_ = &tris;
        neighbours_ = &neighbours;
        tris.clear();
        neighbours.clear();
        tris.reserve(n + 2 * holes_);
        neighbours.reserve(n + 2 * holes_);
        edgeOwner_.reserve(n + 2 * holes_);
        for (const SweepStop& stop : stops)
            if (!visit(stop.point)) return false;
        return ok_ && status_.empty() && tris.size() == n + 2 * holes_ - 2;
    }

private:
    static constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();
    enum Side : std::uint8_t { Lower, Upper, Unknown };

    // A piece of ground between two edges of the sweep line (edge e runs
    // from point e to its next point). Its unfinished corners: stack[0], then
    // a chain on one side (chainSide) that bends away from the ground. When
    // two pieces have met behind a hole, pendingUp is the piece above, still
    // with its own stack; both stacks end at the hole's last point.
    // Each side of a triangle to be is an open edge: none on the rings,
    // else a number under which the first triangle to take it waits for the
    // second (links[i] for stack[i - 1] to stack[i]). A piece's sides beyond
    // its last corners are always edges of the rings: a diagonal is drawn
    // when the sweep reaches its right end, and taken there at once.
    struct Piece {
        std::vector<std::uint32_t> stack, links;
        Side chainSide = Unknown;
        std::uint32_t pendingUp = none;
        std::uint32_t lowerEdge = none, upperEdge = none;
    };

    bool sweepsBefore(std::uint32_t p, std::uint32_t q) const { return rank_[p] < rank_[q]; }

    // The first place in the sweep line whose edge does not pass strictly
    // below point v.
    std::size_t placeOf(std::uint32_t v) const {
        const Spot p = spots_[v];
        std::size_t low = 0, high = status_.size();
        while (low < high) {
            const std::size_t middle = (low + high) / 2;
            const std::uint32_t e = status_[middle], f = next_[e];
            const bool forward = sweepsBefore(e, f);
            const Spot a = spots_[forward ? e : f], b = spots_[forward ? f : e];
            if (orient(a, b, p) > 0)
                low = middle + 1;
            else
                high = middle;
        }
        return low;
    }

    bool at(std::size_t place, std::uint32_t edge) const { return place < status_.size() && status_[place] == edge; }

    std::uint32_t newPiece() {
        if (!spare_.empty()) {
            const std::uint32_t id = spare_.back();
            spare_.pop_back();
            Piece& piece = pieces_[id];
            piece.stack.clear();
            piece.links.clear();
            piece.chainSide = Unknown;
            piece.pendingUp = none;
            return id;
        }
        pieces_.emplace_back();
        return static_cast<std::uint32_t>(pieces_.size() - 1);
    }
    void release(std::uint32_t id) { spare_.push_back(id); }

    std::uint32_t openEdge() {
        edgeOwner_.push_back(none);
        return static_cast<std::uint32_t>(edgeOwner_.size() - 1);
    }

    // Triangle a, b, c with the open edges of its sides a-b, b-c and c-a.
    void emit(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t ab, std::uint32_t bc, std::uint32_t ca) {
        const int turn = orient(spots_[a], spots_[b], spots_[c]);
        if (turn == 0) ok_ = false;
        const auto t = static_cast<std::uint32_t>(tris_->size());
        tris_->push_back(turn > 0 ? IdTriangle{a, b, c} : IdTriangle{a, c, b});
        neighbours_->push_back({noTriangle, noTriangle, noTriangle});
        const std::uint32_t sides[3] = {turn > 0 ? ab : ca, bc, turn > 0 ? ca : ab};
        for (std::uint32_t k = 0; k < 3; ++k) {
            const std::uint32_t e = sides[k];
            if (e == none) continue;
            std::uint32_t& owner = edgeOwner_[e];
            if (owner == none) {
                owner = 3 * t + k;
            } else {
                (*neighbours_)[t][k] = owner / 3;
                (*neighbours_)[owner / 3][owner % 3] = t;
            }
        }
    }

    // u sees every corner of the stack; the open edge from its first corner
    // to u is a ring's, the one from its last corner is given.
    void fan(const Piece& piece, std::uint32_t u, std::uint32_t fromLast) {
        const std::vector<std::uint32_t>& stack = piece.stack;
        std::uint32_t incoming = none;
        for (std::size_t i = 1; i < stack.size(); ++i) {
            const std::uint32_t outgoing = i + 1 == stack.size() ? fromLast : openEdge();
            emit(stack[i - 1], stack[i], u, piece.links[i], outgoing, incoming);
            incoming = outgoing;
        }
    }

    // The next corner u of a piece, on its lower or upper side, reached
    // along the open edge `incoming` from the last corner on that side.
    void step(Piece& piece, std::uint32_t u, Side side, std::uint32_t incoming) {
        std::vector<std::uint32_t>& stack = piece.stack;
        std::vector<std::uint32_t>& links = piece.links;
        if (stack.size() == 1) {
            stack.push_back(u);
            links.push_back(incoming);
            piece.chainSide = side;
            return;
        }
        if (side != piece.chainSide) {
            const std::uint32_t toLast = openEdge();
            fan(piece, u, toLast);
            const std::uint32_t last = stack.back();
            stack.assign({last, u});
            links.assign({none, toLast});
            piece.chainSide = side;
            return;
        }
        // The ground lies left of a lower chain and right of an upper one.
        const int convex = side == Lower ? 1 : -1;
        while (stack.size() >= 2 && orient(spots_[stack[stack.size() - 2]], spots_[stack.back()], spots_[u]) == convex) {
            const std::uint32_t cut = openEdge();
            emit(stack[stack.size() - 2], stack.back(), u, links.back(), incoming, cut);
            stack.pop_back();
            links.pop_back();
            incoming = cut;
        }
        stack.push_back(u);
        links.push_back(incoming);
    }

    // u lies on a side of the piece. A piece waiting behind a hole is first
    // cut from the hole's end to u, and the part that u ends is closed.
    void arrive(std::uint32_t id, std::uint32_t u, Side side) {
        Piece& piece = pieces_[id];
        std::uint32_t incoming = none;
        if (piece.pendingUp != none) {
            Piece& up = pieces_[piece.pendingUp];
            incoming = openEdge();
            if (side == Upper) {
                fan(up, u, incoming);
            } else {
                fan(piece, u, incoming);
                std::swap(piece.stack, up.stack);
                std::swap(piece.links, up.links);
                piece.chainSide = up.chainSide;
            }
            release(piece.pendingUp);
            piece.pendingUp = none;
        }
        step(piece, u, side, incoming);
    }

    void close(std::uint32_t id, std::uint32_t u) {
        Piece& piece = pieces_[id];
        if (piece.pendingUp != none) {
            const Piece& up = pieces_[piece.pendingUp];
            const std::uint32_t cut = openEdge();
            fan(up, u, cut);
            fan(piece, u, cut);
            release(piece.pendingUp);
        } else {
            if (piece.stack.size() < 2) ok_ = false;
            fan(piece, u, none);
        }
        release(id);
    }

    // A hole (or a notch of the outline) begins at u inside the piece, cut
    // from the corner the sweep reached last in it: the piece above it is
    // new, the piece below keeps the lower edge.
    void split(std::uint32_t id, std::uint32_t u) {
        std::uint32_t above = pieces_[id].pendingUp;
        const std::uint32_t cut = openEdge();
        if (above != none) {
            pieces_[id].pendingUp = none;
            step(pieces_[above], u, Lower, cut);
            step(pieces_[id], u, Upper, cut);
        } else {
            above = newPiece();
            Piece &piece = pieces_[id], &up = pieces_[above];
            const std::uint32_t last = piece.stack.back();
            if (piece.chainSide == Lower) {
                std::swap(up.stack, piece.stack);
                std::swap(up.links, piece.links);
                up.chainSide = Lower;
                step(up, u, Lower, cut);
                piece.stack.assign({last, u});
                piece.links.assign({none, cut});
                piece.chainSide = Upper;
            } else {
                up.stack.assign({last, u});
                up.links.assign({none, cut});
                up.chainSide = Lower;
                step(piece, u, Upper, cut);
            }
        }
        Piece &piece = pieces_[id], &up = pieces_[above];
        up.lowerEdge = u;
        up.upperEdge = piece.upperEdge;
        edgePiece_[u] = above;
        edgePiece_[up.upperEdge] = above;
        piece.upperEdge = prev_[u];
        edgePiece_[prev_[u]] = id;
    }

    bool visit(std::uint32_t v) {
        const std::uint32_t a = prev_[v], b = next_[v];
        const bool fromLeft = sweepsBefore(a, v), toRight = sweepsBefore(v, b);
        const std::size_t place = placeOf(v);
        if (fromLeft == toRight) {
            // The ground goes on past v: along its lower side when the edges
            // run to the right, along its upper side when they run back.
            const std::uint32_t ending = fromLeft ? a : v, starting = fromLeft ? v : a;
            const std::uint32_t id = edgePiece_[ending];
            if (!at(place, ending) || id == none) return false;
            if ((fromLeft ? pieces_[id].lowerEdge : pieces_[id].upperEdge) != ending) return false;
            arrive(id, v, fromLeft ? Lower : Upper);
            (fromLeft ? pieces_[id].lowerEdge : pieces_[id].upperEdge) = starting;
            edgePiece_[starting] = id;
            status_[place] = starting;
            return true;
        }
        const bool convex = orient(spots_[a], spots_[v], spots_[b]) > 0;
        if (toRight) {
            if (convex) {
                // A new piece, between v's edges.
                const std::uint32_t id = newPiece();
                Piece& piece = pieces_[id];
                piece.stack.push_back(v);
                piece.links.push_back(none);
                piece.lowerEdge = v;
                piece.upperEdge = a;
                edgePiece_[v] = edgePiece_[a] = id;
            } else {
                // v lies inside the piece whose lower edge is the one below it.
                if (place == 0) return false;
                const std::uint32_t below = status_[place - 1], id = edgePiece_[below];
                if (id == none || pieces_[id].lowerEdge != below || !at(place, pieces_[id].upperEdge)) return false;
                split(id, v);
            }
            const std::uint32_t lowerNew = convex ? v : a, upperNew = convex ? a : v;
            const std::uint32_t pair[2] = {lowerNew, upperNew};
            status_.insert(status_.begin() + static_cast<std::ptrdiff_t>(place), pair, pair + 2);
            return true;
        }
        if (convex) {
            // The piece between v's edges ends at v.
            const std::uint32_t id = edgePiece_[a];
            if (!at(place, a) || !at(place + 1, v) || id == none || pieces_[id].lowerEdge != a || pieces_[id].upperEdge != v)
                return false;
            close(id, v);
        } else {
            // A hole ends at v: the pieces above and below it go on as one.
            const std::uint32_t up = edgePiece_[a], down = edgePiece_[v];
            if (!at(place, v) || !at(place + 1, a) || up == none || down == none || up == down ||
                pieces_[up].lowerEdge != a || pieces_[down].upperEdge != v)
                return false;
            arrive(up, v, Lower);
            arrive(down, v, Upper);
            Piece& piece = pieces_[down];
            piece.pendingUp = up;
            piece.upperEdge = pieces_[up].upperEdge;
            edgePiece_[piece.upperEdge] = down;
        }
        status_.erase(status_.begin() + static_cast<std::ptrdiff_t>(place), status_.begin() + static_cast<std::ptrdiff_t>(place) + 2);
        return true;
    }

    GridRing points_;
    std::vector<Spot> spots_;
    std::vector<std::uint32_t> prev_, next_, rank_;
    std::size_t holes_ = 0;
    std::vector<std::uint32_t> status_;     // edges across the sweep line, from the bottom up
    std::vector<std::uint32_t> edgePiece_;  // per edge on the sweep line: the piece it bounds
    std::vector<Piece> pieces_;
    std::vector<std::uint32_t> spare_;
    std::vector<std::uint32_t> edgeOwner_;  // per open edge: the triangle side that took it first
    std::vector<IdTriangle>* tris_ = nullptr;
    std::vector<Neighbours>* neighbours_ = nullptr;
    bool ok_ = true;
};

// The sweep's triangles cover the ground exactly: each turns
// counter-clockwise (checked as they are made) and together they have its
// area, in exact integers.
bool coversTheArea(const std::vector<IdTriangle>& tris, const GridRing& points, const std::vector<GridRing>& rings) {
    Wide ground = 0, covered = 0;
    for (const GridRing& ring : rings) ground += twiceArea(ring);
    for (const IdTriangle& t : tris) covered += cross(points[t[0]], points[t[1]], points[t[2]]);
    return ground == covered;
}

}  // namespace

// The sweep's filling, flipped as the ear clipping's is; false (and nothing
// filled) when the sweep gave up.
bool fillBySweep(const std::vector<GridRing>& rings, FillOutcome& outcome) {
    SweepFiller sweep(rings);
    std::vector<IdTriangle> tris;
    std::vector<Neighbours> neighbours;
    if (!sweep.run(tris, neighbours) || !coversTheArea(tris, sweep.points(), rings)) return false;
    const GridRing& points = sweep.points();
    flipEdges(tris, std::move(neighbours), points, {}, FlipOrder::LastMadeFirst);
    outcome.triangles.reserve(tris.size());
    for (const IdTriangle& t : tris)
        outcome.triangles.push_back({toWorld(points[t[0]]), toWorld(points[t[1]]), toWorld(points[t[2]])});
    return true;
}

}  // namespace leveltool::filler
