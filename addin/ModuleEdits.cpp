// The line edits that turn one module text into another: where the texts
// differ, found by Myers' comparison, each region changed in at most two
// calls, and never a line deleted before the lines that replace it are in.
#include "Encapsulate.h"

#include <algorithm>
#include <functional>

namespace {

// Beyond this many differing lines the comparison's trace would take more
// memory than it is worth: the middle then counts as one region.
const long kMaxDifferences = 2000;

struct Region {
    size_t beforeStart, beforeCount, afterStart, afterCount;
};

// The regions where the texts differ, top to bottom.
std::vector<Region> ChangedRegions(const std::vector<std::wstring>& before, const std::vector<std::wstring>& after) {
    // What both begin and end with stays out of the comparison.
    size_t head = 0;
    while (head < before.size() && head < after.size() && before[head] == after[head]) ++head;
    size_t tail = 0;
    while (tail < before.size() - head && tail < after.size() - head &&
           before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
        ++tail;
    long n = long(before.size() - head - tail), m = long(after.size() - head - tail);
    if (n == 0 && m == 0) return {};
    if (n == 0 || m == 0) return {{head, size_t(n), head, size_t(m)}};

    // Lines compared by their hashes first.
    std::hash<std::wstring> hash;
    std::vector<size_t> a(static_cast<size_t>(n)), b(static_cast<size_t>(m));
    for (long i = 0; i < n; ++i) a[size_t(i)] = hash(before[head + size_t(i)]);
    for (long j = 0; j < m; ++j) b[size_t(j)] = hash(after[head + size_t(j)]);
    auto same = [&](long i, long j) {
        return a[size_t(i)] == b[size_t(j)] && before[head + size_t(i)] == after[head + size_t(j)];
    };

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
            while (x < n && y < m && same(x, y)) ++x, ++y;
            v[size_t(offset + k)] = x;
            if (x >= n && y >= m) {
                found = d;
                break;
            }
        }
    }
    if (found < 0) return {{head, size_t(n), head, size_t(m)}};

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

    std::vector<Region> regions;
    long i = 0, j = 0;
    kept.push_back({n, m});
    for (const auto& [ki, kj] : kept) {
        if (ki > i || kj > j)
            regions.push_back({head + size_t(i), size_t(ki - i), head + size_t(j), size_t(kj - j)});
        i = ki + 1;
        j = kj + 1;
    }
    return regions;
}

std::wstring Joined(const std::vector<std::wstring>& lines, size_t start, size_t count) {
    std::wstring text;
    for (size_t k = start; k < start + count; ++k) text += (k > start ? L"\r\n" : L"") + lines[k];
    return text;
}

}  // namespace

std::vector<ModuleEdit> ModuleEdits(const std::vector<std::wstring>& before, const std::vector<std::wstring>& after) {
    std::vector<ModuleEdit> edits;
    // Top to bottom: the module above a region already reads as `after`, so
    // the region begins at its line in `after`.
    for (const Region& r : ChangedRegions(before, after)) {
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
