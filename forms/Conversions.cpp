/*
 * Converts text to numbers and shapes text for messages. TryTextToLong and LeadingNumber skip
 * leading spaces and tabs, then share ParseNumber. TryTextToLong also rounds half to even and
 * checks the 32-bit range. The rest trims, lowercases, pads to two digits, turns a Windows error
 * code into its message, and keeps message text short by quoting long names by their start,
 * capping lists and breaking long unbroken runs.
 */
#include "Forms.h"

#include <cmath>
#include <cwctype>
#include <limits>

namespace forms {

// A tie goes to the even neighbour: 2.5 gives 2, 3.5 gives 4, and -2.5 (floor -3, fmod -1) gives
// -2.
double RoundHalfEven(double value) {
    double floor = std::floor(value);
    double diff = value - floor;
    if (diff > 0.5) return floor + 1;
    if (diff < 0.5) return floor;
    return std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
}

namespace {

// Parses an optionally signed decimal number with fraction and exponent at
// text[pos]; returns the count of characters used (0: no number).
size_t ParseNumber(const std::wstring& text, size_t pos, double& value) {
    size_t i = pos;
    std::string digits;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) digits += char(text[i++]);
    bool anyDigit = false;
    while (i < text.size() && std::iswdigit(text[i])) { digits += char(text[i++]); anyDigit = true; }
    if (i < text.size() && text[i] == L'.') {
        digits += '.';
        ++i;
        while (i < text.size() && std::iswdigit(text[i])) { digits += char(text[i++]); anyDigit = true; }
    }
    // A lone sign or point, such as "-" or ".", is no number.
    if (!anyDigit) return 0;
    if (i < text.size() && (text[i] == L'e' || text[i] == L'E')) {
        size_t j = i + 1;
        std::string exponent = "e";
        if (j < text.size() && (text[j] == L'+' || text[j] == L'-')) exponent += char(text[j++]);
        // An "e" without digits is left unread: "12e" uses two characters, so TryTextToLong then
        // fails on the trailing "e".
        if (j < text.size() && std::iswdigit(text[j])) {
            while (j < text.size() && std::iswdigit(text[j])) exponent += char(text[j++]);
            digits += exponent;
            i = j;
        }
    }
    // strtod reads the ASCII copy; an exponent too large gives infinity, which both callers reject
    // with isfinite.
    value = std::strtod(digits.c_str(), nullptr);
    return i - pos;
}

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

}  // namespace

bool TryTextToLong(const std::wstring& text, int32_t& result) {
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    double value = 0;
    size_t used = ParseNumber(text, i, value);
    if (used == 0) return false;
    i += used;
    while (i < text.size() && IsBlank(text[i])) ++i;
    // Anything but blanks after the number fails the whole text.
    if (i != text.size() || !std::isfinite(value)) return false;
    double rounded = RoundHalfEven(value);
    // The range is checked on the double before the cast, since converting an out-of-range double
    // to int32_t is undefined.
    if (rounded < double(std::numeric_limits<int32_t>::min()) ||
        rounded > double(std::numeric_limits<int32_t>::max()))
        return false;
    result = int32_t(rounded);
    return true;
}

double LeadingNumber(const std::wstring& text) {
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    double value = 0;
    if (ParseNumber(text, i, value) == 0) return 0;
    return std::isfinite(value) ? value : 0;
}

std::wstring Trim(const std::wstring& text) {
    // Only spaces are trimmed, not tabs; an empty or all-space text gives an empty result.
    size_t first = text.find_first_not_of(L' ');
    if (first == std::wstring::npos) return L"";
    size_t last = text.find_last_not_of(L' ');
    return text.substr(first, last - first + 1);
}

std::wstring LCase(const std::wstring& text) {
    std::wstring result = text;
    // Most text is ASCII, lowered here; other scripts as Windows lowers them.
    for (wchar_t& c : result) {
        // At the first non-ASCII character the whole buffer is lowered by Windows, then the loop
        // stops.
        if (c >= 0x80) {
            CharLowerBuffW(&result[0], DWORD(result.size()));
            break;
        }
        if (c >= L'A' && c <= L'Z') c = wchar_t(c + (L'a' - L'A'));
    }
    return result;
}

std::wstring Format00(long value) {
    std::wstring digits = std::to_wstring(value < 0 ? -value : value);
    // 5 gives "05", -5 gives "-05", 123 stays "123".
    if (digits.size() < 2) digits.insert(0, 2 - digits.size(), L'0');
    return value < 0 ? L"-" + digits : digits;
}

std::wstring SystemErrorText(long code) {
    wchar_t* buffer = nullptr;
    DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, DWORD(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = length ? std::wstring(buffer, length) : std::wstring();
    if (buffer) LocalFree(buffer);
    // Drops the line break and trailing space that system messages end with.
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
        text.pop_back();
    // A code with no system text becomes "Error 0x" with eight hex digits.
    if (text.empty()) {
        wchar_t hex[16];
        wsprintfW(hex, L"0x%08X", unsigned(code));
        text = L"Error " + std::wstring(hex);
    }
    return text;
}

void ResumeNext(const std::function<void()>& statement) {
    try {
        // Only RuntimeError is swallowed; any other exception still propagates.
        statement();
    } catch (const RuntimeError&) {
    }
}

namespace {
// Both keep a message box well inside a screen of 1,024 pixels at 144 DPI.
const size_t kQuotedWhole = 40;    // longer names are quoted by their start
const size_t kQuotedStart = 24;
const size_t kLongestRun = 80;     // characters without a blank on one line
const size_t kMostListed = 20;     // items a message lists, the rest counted
}  // namespace

std::wstring Listed(const std::vector<std::wstring>& items) {
    std::wstring text;
    // Each item starts on its own line; 25 items list 20, then "and 5 more".
    for (size_t i = 0; i < items.size() && i < kMostListed; ++i) text += L"\r\n" + items[i];
    if (items.size() > kMostListed) text += L"\r\nand " + std::to_wstring(items.size() - kMostListed) + L" more";
    return text;
}

std::wstring Quoted(const std::wstring& name) {
    if (name.size() <= kQuotedWhole) return L"'" + name + L"'";
    // A 50-character name shows its first 24 characters, an ellipsis and "(50 characters)".
    return L"'" + name.substr(0, kQuotedStart) + L"\u2026' (" + std::to_wstring(name.size()) + L" characters)";
}

std::wstring FoldLongRuns(const std::wstring& text) {
    std::wstring folded;
    folded.reserve(text.size());
    auto blank = [](wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; };
    for (size_t i = 0; i < text.size();) {
        if (blank(text[i])) {
            folded += text[i++];
            continue;
        }
        size_t end = i;
        while (end < text.size() && !blank(text[end])) ++end;
        // A long run breaks after a path's separator where there is one.
        while (end - i > kLongestRun) {
            size_t cut = kLongestRun;
            size_t separator = text.find_last_of(L"\\/", i + kLongestRun - 1);
            // A separator counts only if it lies at least 26 characters into the run, so no piece
            // is very short; otherwise the cut is at 80. A 200-character run without one becomes
            // 80, 80 and 40.
            if (separator != std::wstring::npos && separator >= i + kLongestRun / 3) cut = separator + 1 - i;
            folded.append(text, i, cut);
            folded += L"\r\n";
            i += cut;
        }
        folded.append(text, i, end - i);
        i = end;
    }
    return folded;
}

}  // namespace forms
