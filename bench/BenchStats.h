#ifndef BD_BENCH_BENCHSTATS_H
#define BD_BENCH_BENCHSTATS_H

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

//! The median of the values (0 for none).
inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0.0 : (n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]));
}

//! The machine's load averages over one and five minutes, to print beside the figures.
inline std::string loadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string one;
    std::string five;
    in >> one >> five;
    return one + " " + five;
}

//! A markdown table's cell: its bars escaped.
inline std::string escapeCell(std::string text)
{
    for (std::size_t at = text.find('|'); at != std::string::npos; at = text.find('|', at + 2))
        text.replace(at, 1, "\\|");
    return text;
}

#endif // BD_BENCH_BENCHSTATS_H
