#include "tools/level/crossing_count.h"

#include <algorithm>
#include <cmath>


namespace leveltool {

namespace {

using Wide = __int128;

// The turn from a through b to c, exactly: 1 left, -1 right, 0 straight on.
// Clipper's coordinates reach 2^62, so the differences are taken wide too.
int turn(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by, std::int64_t cx, std::int64_t cy) {
    const Wide v = (Wide(bx) - ax) * (Wide(cy) - ay) - (Wide(by) - ay) * (Wide(cx) - ax);
    return (v > 0) - (v < 0);
}

bool crossProperly(const GridSegment& e, const GridSegment& f) {
    const int o1 = turn(e.ax, e.ay, e.bx, e.by, f.ax, f.ay), o2 = turn(e.ax, e.ay, e.bx, e.by, f.bx, f.by);
    if (o1 * o2 >= 0) return false;
    const int o3 = turn(f.ax, f.ay, f.bx, f.by, e.ax, e.ay), o4 = turn(f.ax, f.ay, f.bx, f.by, e.bx, e.by);
    return o3 * o4 < 0;
}

bool placedNearby(const GridSegment& e, const GridSegment& f, std::int64_t nearby) {
    if (e.line == 0 || e.line != f.line) return false;
    std::int64_t apart = e.place > f.place ? e.place - f.place : f.place - e.place;
    if (e.period > 0) apart = std::min(apart, e.period - apart);
    return apart <= nearby;
}

// A segment's box, as the sweep keeps it.
struct Span {
    double minX, maxX, minY, maxY;
    std::size_t index;
};

// The sweep's segments, kept in strips across x so that a new segment is
// compared only with those in the strips it covers: a drawing's edges are
// mostly short, and side by side they mostly lie far apart in x. A segment
// covering more than a few strips is kept apart and compared with all. A
// pair of narrow segments is compared in one strip only, the one holding
// the left end of the x range they share.
class StripSweep {
public:
    StripSweep(double minX, double maxX, std::size_t segments)
        : minX_(minX),
          strips_(std::clamp<std::size_t>(static_cast<std::size_t>(std::sqrt(static_cast<double>(segments))), 1, 4096)),
          width_((maxX - minX) / static_cast<double>(strips_.size())) {}

    // Compares next with every segment kept whose span in y it reaches,
    // calling meet(kept, next) for those whose boxes overlap; visits counts
    // the segments looked at. Then keeps next. Stops early when meet
    // returns true.
    template <typename Meet>
    bool add(const Span& next, std::size_t& visits, Meet meet) {
        const std::size_t first = stripOf(next.minX), last = stripOf(next.maxX);
        for (std::size_t s = first; s <= last; ++s)
            if (compare(strips_[s], next, visits, meet, s)) return true;
        if (compare(wide_, next, visits, meet, kAnyStrip)) return true;
        if (last - first >= kWideStrips) {
            wide_.push_back(next);
        } else {
            for (std::size_t s = first; s <= last; ++s) strips_[s].push_back(next);
        }
        return false;
    }

private:
    static constexpr std::size_t kWideStrips = 8;
    static constexpr std::size_t kAnyStrip = SIZE_MAX;

    std::size_t stripOf(double x) const {
        if (!(width_ > 0)) return 0;
        const double s = std::floor((x - minX_) / width_);
        return s <= 0 ? 0 : std::min(strips_.size() - 1, static_cast<std::size_t>(s));
    }

    template <typename Meet>
    bool compare(std::vector<Span>& kept, const Span& next, std::size_t& visits, Meet meet, std::size_t strip) {
        for (std::size_t k = 0; k < kept.size();) {
            const Span& other = kept[k];
            if (other.maxY < next.minY) {  // the sweep has passed it
                kept[k] = kept.back();
                kept.pop_back();
                continue;
            }
            ++k;
            ++visits;
            if (other.maxX < next.minX || next.maxX < other.minX) continue;
            if (strip != kAnyStrip && stripOf(std::max(other.minX, next.minX)) != strip) continue;
            if (meet(other, next)) return true;
        }
        return false;
    }

    double minX_;
    std::vector<std::vector<Span>> strips_;
    double width_;
    std::vector<Span> wide_;
};

}  // namespace

std::size_t mostSideBySide(const std::vector<GridSegment>& segments) {
    // At equal heights the ends come before the starts.
    std::vector<std::pair<std::int64_t, int>> events;
    events.reserve(2 * segments.size());
    for (const GridSegment& s : segments) {
        if (s.ay == s.by) continue;
        events.emplace_back(std::min(s.ay, s.by), 1);
        events.emplace_back(std::max(s.ay, s.by), -1);
    }
    std::sort(events.begin(), events.end());
    long crossing = 0, most = 0;
    for (const auto& event : events) {
        crossing += event.second;
        most = std::max(most, crossing);
    }
    return static_cast<std::size_t>(most);
}

CrossingTally countCrossings(const std::vector<GridSegment>& segments, std::size_t cap, double pairBudget,
                             std::int64_t nearby) {
    std::vector<Span> spans;
    spans.reserve(segments.size());
    double minX = INFINITY, maxX = -INFINITY;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const GridSegment& s = segments[i];
        const double x0 = static_cast<double>(s.ax), x1 = static_cast<double>(s.bx);
        const double y0 = static_cast<double>(s.ay), y1 = static_cast<double>(s.by);
        spans.push_back({std::min(x0, x1), std::max(x0, x1), std::min(y0, y1), std::max(y0, y1), i});
        minX = std::min(minX, spans.back().minX);
        maxX = std::max(maxX, spans.back().maxX);
    }
    std::sort(spans.begin(), spans.end(), [](const Span& p, const Span& q) { return p.minY < q.minY; });
    CrossingTally tally;
    StripSweep sweep(minX, maxX, spans.size());
    auto meet = [&](const Span& kept, const Span& next) {
        const GridSegment& e = segments[kept.index];
        const GridSegment& f = segments[next.index];
        if (crossProperly(e, f) && !placedNearby(e, f, nearby) && ++tally.crossings > cap) tally.overCap = true;
        return tally.overCap;
    };
    for (const Span& next : spans) {
        if (sweep.add(next, tally.pairsTested, meet)) return tally;
        if (static_cast<double>(tally.pairsTested) > pairBudget) {
            tally.overBudget = true;
            return tally;
        }
    }
    return tally;
}

}  // namespace leveltool
