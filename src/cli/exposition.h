#pragma once
// Prometheus's text exposition format (version 0.0.4), as node_exporter's and
// windows_exporter's textfile collectors read it: each family's HELP and TYPE
// lines, then its series, one a line. Label values are names from outside
// (paths, units) and may hold any bytes: they are made valid UTF-8 and then
// escaped as the format asks.

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cli::exposition {

struct Family {
    std::string name; // [a-zA-Z_:][a-zA-Z0-9_:]*, as are the label names
    std::string help;
    std::string type; // "gauge", "counter", ...
    std::vector<std::string> labels;
    // Each series by its label values, in the order of labels; a map, so that
    // no label set is written twice and the order is the same every time.
    std::map<std::vector<std::string>, double> series;
};

// A label value as it stands between the quotes: valid UTF-8, with
// backslash, double quote and line feed escaped.
std::string LabelValue(std::string_view value);
// The families in the order given. A family without series still has its
// HELP and TYPE lines, so that a reader knows the answer is none.
std::string Write(std::span<const Family> families);

} // namespace cli::exposition
