/*
 * Works on the text alone, without converting it: the place of the first significant digit plus
 * the written exponent gives the decimal exponent, whose sign is the answer.
 */
#include "json_codec/lexis.h"

namespace quorvil::json::lexis {

bool magnitude_below_one(const char* p, const char* end) noexcept {
  if (*p == '-') ++p;
  long long point = 0;  // decimal exponent of the first significant digit
  bool seen = false;
  long long integer_digits = 0;
  const char* q = p;
  for (; q != end && *q >= '0' && *q <= '9'; ++q) {
    if (*q != '0' || seen) {
      seen = true;
      ++integer_digits;
    }
  }
  if (seen) {
    point = integer_digits - 1;
  } else if (q != end && *q == '.') {
    long long zeros = 0;
    for (++q; q != end && *q >= '0' && *q <= '9'; ++q) {
      if (*q != '0') {
        seen = true;
        break;
      }
      ++zeros;
    }
    point = -zeros - 1;
  }
  if (!seen) return true;  // zero never overflows
  while (q != end && *q != 'e' && *q != 'E') ++q;
  long long exponent = 0;
  if (q != end) {
    ++q;
    bool neg = false;
    if (*q == '+' || *q == '-') neg = *q++ == '-';
    for (; q != end; ++q) {
      // Stops accumulating once the value reaches a billion, so an exponent of any length cannot
      // overflow.
      if (exponent < 1'000'000'000) exponent = exponent * 10 + (*q - '0');
    }
    if (neg) exponent = -exponent;
  }
  // For 0.00123e2, point is -3 and the sum -1: 0.123, below one.
  return point + exponent < 0;
}

}  // namespace quorvil::json::lexis
