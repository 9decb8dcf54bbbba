// The line edits that turn one module text into another: where the texts
// differ, found by Myers' comparison, each region changed in at most two
// calls, and never a line deleted before the lines that replace it are in.
#include "model/ModuleEdits.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <cstdlib>
#include <unordered_map>
#include <unordered_set>

namespace {

// Beyond this many differing lines the comparison's trace would take more
// memory than it is worth.
const long kMaxDifferences = 2000;
// Larger stretches are first cut at the lines each text has once, which
// both keep in the same order.
const size_t kAnchoredFrom = 400;

using Region = ChangedRegion;

class Comparison {
public:
    Comparison(const std::vector<std::wstring>& before, const std::vector<std::wstring>& after)
        : before_(before), after_(after), a_(before.size()), b_(after.size()) {
        // Lines compared by their hashes first.
        std::hash<std::wstring> hash;
        for (size_t i = 0; i < before.size(); ++i) a_[i] = hash(before[i]);
        for (size_t j = 0; j < after.size(); ++j) b_[j] = hash(after[j]);
    }

    std::vector<Region> Regions() {
        Compare(0, before_.size(), 0, after_.size());
        return std::move(regions_);
    }

private:
    bool Same(size_t i, size_t j) const { return a_[i] == b_[j] && before_[i] == after_[j]; }

    void Emit(size_t i, size_t n, size_t j, size_t m) {
        if (n == 0 && m == 0) return;
        // Neighbouring differences make one region.
        if (!regions_.empty()) {
            Region& last = regions_.back();
            if (last.beforeStart + last.beforeCount == i && last.afterStart + last.afterCount == j) {
                last.beforeCount += n;
                last.afterCount += m;
                return;
            }
        }
        regions_.push_back({i, n, j, m});
    }

    // before[i, i + n) against after[j, j + m), top to bottom.
    void Compare(size_t i, size_t n, size_t j, size_t m) {
        // What both begin and end with stays out of the comparison.
        while (n > 0 && m > 0 && Same(i, j)) ++i, ++j, --n, --m;
        size_t tail = 0;
        while (tail < n && tail < m && Same(i + n - 1 - tail, j + m - 1 - tail)) ++tail;
        n -= tail;
        m -= tail;
        if (n == 0 || m == 0) {
            Emit(i, n, j, m);
            return;
        }
        if (n + m >= kAnchoredFrom && Anchored(i, n, j, m)) return;
        // Tracing cannot pay where the texts differ in more lines than it
        // traces, or share none.
        long apart = long(n) - long(m);
        if (std::labs(apart) <= kMaxDifferences && ShareALine(i, n, j, m) && Traced(i, n, j, m)) return;
        Emit(i, n, j, m);
    }

    // Cut at the lines that stand once in each text, in the same order (the
    // longest such run); false when there are none.
    bool Anchored(size_t i, size_t n, size_t j, size_t m) {
        std::unordered_map<size_t, std::pair<int, size_t>> inBefore, inAfter;  // hash -> count, place
        for (size_t k = i; k < i + n; ++k) {
            auto& entry = inBefore[a_[k]];
            ++entry.first;
            entry.second = k;
        }
        for (size_t k = j; k < j + m; ++k) {
            auto& entry = inAfter[b_[k]];
            ++entry.first;
            entry.second = k;
        }
        std::vector<std::pair<size_t, size_t>> pairs;  // (before, after), in before's order
        for (size_t k = i; k < i + n; ++k) {
            auto b = inBefore.find(a_[k]);
            auto a = inAfter.find(a_[k]);
            if (b->second.first == 1 && a != inAfter.end() && a->second.first == 1 && Same(k, a->second.second))
                pairs.push_back({k, a->second.second});
        }
        if (pairs.empty()) return false;
        // The longest run rising in after's order too (patience sorting).
        std::vector<size_t> tops, back(pairs.size(), SIZE_MAX);
        for (size_t p = 0; p < pairs.size(); ++p) {
            auto at = std::lower_bound(tops.begin(), tops.end(), pairs[p].second,
                                       [&](size_t top, size_t value) { return pairs[top].second < value; });
            if (at != tops.begin()) back[p] = *(at - 1);
            if (at == tops.end())
                tops.push_back(p);
            else
                *at = p;
        }
        std::vector<std::pair<size_t, size_t>> anchors;
        for (size_t p = tops.back(); p != SIZE_MAX; p = back[p]) anchors.push_back(pairs[p]);
        std::reverse(anchors.begin(), anchors.end());
        size_t bi = i, aj = j;
        for (const auto& [bk, ak] : anchors) {
            Compare(bi, bk - bi, aj, ak - aj);
            bi = bk + 1;
            aj = ak + 1;
        }
        Compare(bi, i + n - bi, aj, j + m - aj);
        return true;
    }

    bool ShareALine(size_t i, size_t n, size_t j, size_t m) const {
        std::unordered_set<size_t> hashes(a_.begin() + long(i), a_.begin() + long(i + n));
        for (size_t k = j; k < j + m; ++k)
            if (hashes.count(b_[k])) return true;
        return false;
    }

    // Myers' comparison; false when the texts differ in more lines than it
    // traces.
    bool Traced(size_t i0, size_t n0, size_t j0, size_t m0) {
        long n = long(n0), m = long(m0);
        long limit = std::min(n + m, kMaxDifferences);
        long offset = limit + 1;
        std::vector<long> v(size_t(2 * offset + 1), 0);
        std::vector<std::vector<long>> trace;  // v before each round, diagonals -d..d
        long found = -1;
        for (long d = 0; d <= limit && found < 0; ++d) {
            trace.emplace_back(v.begin() + (offset - d), v.begin() + (offset + d + 1));
            for (long k = -d; k <= d; k += 2) {
                long x = (k == -d || (k != d && v[size_t(offset + k - 1)] < v[size_t(offset + k + 1)]))
                             ? v[size_t(offset + k + 1)]
                             : v[size_t(offset + k - 1)] + 1;
                long y = x - k;
                while (x < n && y < m && Same(i0 + size_t(x), j0 + size_t(y))) ++x, ++y;
                v[size_t(offset + k)] = x;
                if (x >= n && y >= m) {
                    found = d;
                    break;
                }
            }
        }
        if (found < 0) return false;
        // Back from the end: the lines both keep, last first.
        std::vector<std::pair<long, long>> kept;
        long x = n, y = m;
        for (long d = found; d > 0; --d) {
            const std::vector<long>& prev = trace[size_t(d)];  // diagonals -d..d as round d found them
            auto at = [&](long k) { return prev[size_t(k + d)]; };
            long k = x - y;
            long prevK = (k == -d || (k != d && at(k - 1) < at(k + 1))) ? k + 1 : k - 1;
            long prevX = at(prevK), prevY = prevX - prevK;
            long startX = prevK == k + 1 ? prevX : prevX + 1;
            long startY = startX - k;
            while (x > startX && y > startY) kept.push_back({--x, --y});
            x = prevX;
            y = prevY;
        }
        while (x > 0 && y > 0) kept.push_back({--x, --y});
        std::reverse(kept.begin(), kept.end());
        long pi = 0, pj = 0;
        kept.push_back({n, m});
        for (const auto& [ki, kj] : kept) {
            Emit(i0 + size_t(pi), size_t(ki - pi), j0 + size_t(pj), size_t(kj - pj));
            pi = ki + 1;
            pj = kj + 1;
        }
        return true;
    }

    const std::vector<std::wstring>& before_;
    const std::vector<std::wstring>& after_;
    std::vector<size_t> a_, b_;
    std::vector<Region> regions_;
};

std::wstring Joined(const std::vector<std::wstring>& lines, size_t start, size_t count) {
    std::wstring text;
    for (size_t k = start; k < start + count; ++k) text += (k > start ? L"\r\n" : L"") + lines[k];
    return text;
}

}  // namespace

std::vector<ChangedRegion> ChangedRegions(const std::vector<std::wstring>& before,
                                          const std::vector<std::wstring>& after) {
    return Comparison(before, after).Regions();
}

std::vector<ModuleEdit> ModuleEdits(const std::vector<std::wstring>& before, const std::vector<std::wstring>& after) {
    std::vector<ModuleEdit> edits;
    // Top to bottom: the module above a region already reads as `after`, so
    // the region begins at its line in `after`.
    for (const Region& r : Comparison(before, after).Regions()) {
        long line = long(r.afterStart) + 1;
        if (r.beforeCount == 1 && r.afterCount == 1) {
            edits.push_back({ModuleEdit::Replace, line, 0, after[r.afterStart]});
            continue;
        }
        if (r.afterCount > 0) edits.push_back({ModuleEdit::Insert, line, 0, Joined(after, r.afterStart, r.afterCount)});
        if (r.beforeCount > 0)
            edits.push_back({ModuleEdit::Delete, line + long(r.afterCount), long(r.beforeCount), L""});
    }
    return edits;
}
