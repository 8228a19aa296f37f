/*
 * Hands out the fixed table of commands as a span; static storage keeps the span valid after
 * return.
 */
#include "cli/commands.h"

namespace cli {

std::span<const Command* const> Commands() {
    static constexpr const Command* kTable[] = {
        &commands::kProcesses, &commands::kModules, &commands::kWhoUses, &commands::kVersion,
        &commands::kStale,     &commands::kVerify,  &commands::kMetrics};
    return kTable;
}

} // namespace cli
