/*
 * Converts between doubles and the text of numeric fields. format_number has scaled_digits round
 * the magnitude to a plain run of digits, then places sign, point and padding around it. parse_val
 * goes the other way: it scans the text once, gathering an integer mantissa and a count of
 * decimals, and divides short numbers directly while longer or exponent forms go to from_chars.
 * Both directions share the table of powers of ten, and both limit their index to its range.
 * Nothing is kept between calls.
 */
#include "xbase/numeric.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace xbase {

namespace {

// 1e22 is the largest power of ten a double holds exactly, so the table ends there. Indexes must
// stay within 0 to 22.
constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Decimal digits of round(|value| * 10^decimals), most significant first,
// without leading zeros ("0" for zero). Returns the digit count.
int scaled_digits(double a, int decimals, char* digits, int room) {
    if (decimals <= 15) {
        double scaled = a * kPow10[decimals];
        // Below this bound, just under 2^53, a double holds each whole number exactly, so floor
        // and fl + 1 lose nothing.
        if (scaled < 9.0e15) {
            double fl = std::floor(scaled);
            double frac = scaled - fl;
            // Away from a tie the binary value rounds the same as its decimal form.
            if (std::fabs(frac - 0.5) > 1e-6) {
                // For 1.234 with 2 decimals, scaled is about 123.4 and frac about 0.4, which gives
                // the digits 123.
                auto r = static_cast<std::uint64_t>(frac > 0.5 ? fl + 1 : fl);
                auto res = std::to_chars(digits, digits + room, r);
                return static_cast<int>(res.ptr - digits);
            }
        }
    }
    // Near a tie (or huge): round the shortest-ish decimal form, 15 significant digits.
    char sci[40];
    // 14 digits after the point make 15 significant ones, few enough to hide the binary error:
    // 2.675 becomes 2.67500000000000e+00.
    auto res = std::to_chars(sci, sci + sizeof sci, a, std::chars_format::scientific, 14);
    *res.ptr = '\0';
    char mant[16];
    int nm = 0;
    const char* p = sci;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') mant[nm++] = *p;
    int exp10 = (*p == 'e') ? std::atoi(p + 1) : 0;
    // value = 0.mant * 10^(exp10+1); keep k digits in front of the cut.
    int k = exp10 + 1 + decimals;
    // Here the scaled value is below 0.1 and rounds to zero. k == 0 goes on, since 0.5 with no
    // decimals must still round up to 1.
    if (k < 0) {
        digits[0] = '0';
        return 1;
    }
    // One place is kept free for a carry that lengthens the number.
    if (k + 1 > room) return -1;
    int n = 0;
    for (int i = 0; i < k; ++i) digits[n++] = i < nm ? mant[i] : '0';
    // 2.675 with 2 decimals has k = 3: the digits kept are 267, the next is 5, so the result is
    // 268.
    bool up = k < nm && mant[k] >= '5';
    if (up) {
        int i = n - 1;
        while (i >= 0 && digits[i] == '9') digits[i--] = '0';
        if (i >= 0) {
            ++digits[i];
        } else {
            // The carry ran through all the digits, as when 999 turned into 000; shifting and
            // putting a 1 in front gives 1000.
            std::memmove(digits + 1, digits, static_cast<std::size_t>(n));
            digits[0] = '1';
            ++n;
        }
    }
    int lead = 0;
    while (lead < n - 1 && digits[lead] == '0') ++lead;
    // Reached when k is 0 and nothing was rounded up, as for 0.3 with no decimals.
    if (n == 0) {
        digits[0] = '0';
        return 1;
    }
    std::memmove(digits, digits + lead, static_cast<std::size_t>(n - lead));
    return n - lead;
}

}  // namespace

bool format_number(double value, int width, int decimals, char* out) {
    if (width <= 0) return false;
    if (decimals < 0) decimals = 0;
    if (decimals > 22) decimals = 22;
    // The stars are laid down first, so the failing returns below need not write them.
    std::memset(out, '*', static_cast<std::size_t>(width));
    if (!std::isfinite(value)) return false;
    char digits[400];
    int nd = scaled_digits(std::fabs(value), decimals, digits, sizeof digits);
    if (nd <= 0) return false;
    bool zero = nd == 1 && digits[0] == '0';
    // A negative value that rounds to zero loses its sign: -0.004 with 2 decimals is written as
    // 0.00.
    bool neg = value < 0 && !zero;
    // Integer part and fraction.
    char text[440];
    int len = 0;
    if (neg) text[len++] = '-';
    // Zero or less when the value has no integer digits. For 0.05 with 2 decimals the digits are
    // just "5", so this is -1 and the loop below fills the missing place with a zero.
    int int_digits = nd - decimals;
    if (int_digits <= 0) {
        text[len++] = '0';
    } else {
        std::memcpy(text + len, digits, static_cast<std::size_t>(int_digits));
        len += int_digits;
    }
    if (decimals > 0) {
        text[len++] = '.';
        for (int i = 0; i < decimals; ++i) {
            int src = nd - decimals + i;
            text[len++] = src >= 0 ? digits[src] : '0';
        }
    }
    const char* t = text;
    // A leading "0" before the point is dropped when that is what makes it fit.
    if (len > width && decimals > 0 && int_digits <= 0) {
        // The sign stays in front: -0.50 in a width of 4 becomes -.50.
        int zero_at = neg ? 1 : 0;
        std::memmove(text + zero_at, text + zero_at + 1,
                     static_cast<std::size_t>(len - zero_at - 1));
        --len;
    }
    if (len > width) return false;
    std::memset(out, ' ', static_cast<std::size_t>(width - len));
    std::memcpy(out + (width - len), t, static_cast<std::size_t>(len));
    return true;
}

double parse_val(std::string_view s) {
    std::size_t i = 0, n = s.size();
    while (i < n && (s[i] == ' ' || s[i] == '\0' || s[i] == '\t')) ++i;
    std::size_t start = i;
    bool neg = false;
    if (i < n && (s[i] == '-' || s[i] == '+')) {
        neg = s[i] == '-';
        ++i;
    }
    std::uint64_t mant = 0;
    int digits = 0, frac = 0;
    bool point = false, any = false;
    for (; i < n; ++i) {
        char c = s[i];
        if (c >= '0' && c <= '9') {
            any = true;
            // Leading zeros do not count as significant digits but still count as decimals: 0.005
            // gives mant 5, digits 1, frac 3.
            if (mant == 0 && c == '0') {
                if (point) ++frac;
                continue;
            }
            // mant may wrap on very long input. That does no harm, as more than 15 digits send the
            // text to from_chars and mant goes unused.
            mant = mant * 10 + static_cast<unsigned>(c - '0');
            ++digits;
            if (point) ++frac;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!any) return 0.0;
    std::size_t end = i;
    bool has_exp = false;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t j = i + 1;
        // The exponent is taken only when a digit follows, so "12E" reads as 12.
        if (j < n && (s[j] == '-' || s[j] == '+')) ++j;
        if (j < n && s[j] >= '0' && s[j] <= '9') {
            while (j < n && s[j] >= '0' && s[j] <= '9') ++j;
            has_exp = true;
            end = j;
        }
    }
    // Up to 15 digits and a power up to 1e22 are both exact as doubles, so the single division
    // gives the correctly rounded result.
    if (!has_exp && digits <= 15 && frac <= 22) {
        double v = static_cast<double>(mant) / kPow10[frac];
        return neg ? -v : v;
    }
    // Long or exponent forms: exact conversion of the validated text.
    char buf[128];
    std::size_t len = 0;
    // Plus signs are left out because from_chars does not accept a leading one.
    for (std::size_t k = start; k < end && len + 1 < sizeof buf; ++k)
        if (s[k] != '+') buf[len++] = s[k];
    double v = 0;
    std::from_chars(buf, buf + len, v);
    return v;
}

}  // namespace xbase
